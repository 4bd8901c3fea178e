#pragma once

#include "Generate/Draw/TriangulatedFaceSet.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace zet::test {

/// The conversion of an indexed set written down as plainly as possible, with an ordered map from point
/// number to output vertex: what the fast conversion is compared with. Valid input only (every corner in
/// range); a corner out of range throws std::out_of_range.
inline generate::draw::TriangulatedFaceSetOpenGL referenceConversion(generate::draw::TriangulatedFaceSet const& s)
{
    generate::draw::TriangulatedFaceSetOpenGL r;
    if (s.triangles.empty() && s.texCoordIndexMap.empty()) {
        r.vertexData.vertices = s.vertices;
        if (!s.normals.empty()) {
            r.vertexData.normals = s.normals;
        }
        if (!s.texCoords.empty()) {
            r.vertexData.texCoords = s.texCoords;
        }
        return r;
    }
    std::vector<math::_3d::Point> vertices;
    std::vector<math::_3d::Vector> normals;
    std::vector<generate::draw::TexCoord> texCoords;
    std::map<std::uint64_t, std::uint32_t> lookup;
    for (auto const& triangle : s.triangles) {
        std::array<std::uint32_t, 3> out{};
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint64_t const p = triangle[c];
            auto const found = lookup.find(p);
            if (found != lookup.end()) {
                out[c] = found->second;
                continue;
            }
            out[c] = static_cast<std::uint32_t>(vertices.size());
            lookup.emplace(p, out[c]);
            vertices.push_back(s.vertices.at(s.vertexIndexMap.empty() ? p : s.vertexIndexMap.at(p)));
            if (!s.normals.empty()) {
                normals.push_back(s.normals.at(p));
            }
            if (!s.texCoords.empty()) {
                texCoords.push_back(s.texCoords.at(s.texCoordIndexMap.empty() ? p : s.texCoordIndexMap.at(p)));
            }
        }
        r.triangles.push_back(out);
    }
    r.vertexData.vertices = std::move(vertices);
    if (!normals.empty()) {
        r.vertexData.normals = std::move(normals);
    }
    if (!texCoords.empty()) {
        r.vertexData.texCoords = std::move(texCoords);
    }
    return r;
}

} // namespace zet::test
