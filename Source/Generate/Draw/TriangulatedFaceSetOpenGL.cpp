#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"

#include "Core/Assert/Report.h"
#include "Generate/Draw/NormalTransformPrivate.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace zet::generate::draw {

namespace {

// Marks a point number that has no output vertex yet. Output indices stay below 2^32, so the
// 64-bit slot never holds it as a real index.
constexpr std::uint64_t unassigned = std::numeric_limits<std::uint64_t>::max();
// Output indices are 32-bit, so a result can hold at most 2^32 vertices.
constexpr std::uint64_t maxVertexCount = std::uint64_t{1} << 32;

// Point numbers at or above this select no normal, no position or no texture coordinate.
std::size_t pointNumberBound(TriangulatedFaceSet const& s)
{
    std::size_t bound = s.vertexIndexMap.empty() ? s.vertices.size() : s.vertexIndexMap.size();
    if (!s.normals.empty()) {
        bound = std::min(bound, s.normals.size());
    }
    // Without texture coordinates the texture map is never read, so it bounds nothing.
    if (!s.texCoords.empty()) {
        bound = std::min(bound, s.texCoordIndexMap.empty() ? s.texCoords.size() : s.texCoordIndexMap.size());
    }
    return bound;
}

// The dense form of the ordered lookup from point number to output vertex: point numbers are bounded
// by the list lengths, so a remap vector gives the same numbering (order of first use) in linear time.
class Converter {
public:
    explicit Converter(TriangulatedFaceSet const& s)
        : s_(s), bound_(pointNumberBound(s)), remap_(bound_, unassigned), withNormals_(!s.normals.empty()),
          withTexCoords_(!s.texCoords.empty())
    {
        // One vertex per distinct point number: no more than the bound, three per triangle, or 2^32.
        // (Three times a triangle count cannot overflow: a triangle takes 24 bytes.)
        auto const expected = static_cast<std::size_t>(std::min<std::uint64_t>(
            {static_cast<std::uint64_t>(bound_), 3 * static_cast<std::uint64_t>(s.triangles.size()), maxVertexCount}));
        triangles.reserve(s.triangles.size());
        vertices.reserve(expected);
        if (withNormals_) {
            normals.reserve(expected);
        }
        if (withTexCoords_) {
            texCoords.reserve(expected);
        }
    }

    void run()
    {
        for (auto const& triangle : s_.triangles) {
            if (!accepts(triangle)) {
                skippedTriangle = true;
                continue;
            }
            std::array<std::uint32_t, 3> indices{};
            for (std::size_t corner = 0; corner < 3; ++corner) {
                indices[corner] = vertexOf(static_cast<std::size_t>(triangle[corner]));
            }
            triangles.push_back(indices);
        }
    }

    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<math::_3d::Point> vertices;
    std::vector<math::_3d::Vector> normals;
    std::vector<TexCoord> texCoords;
    bool skippedTriangle = false;

private:
    // Whether every corner selects existing entries and the new vertices still fit 32-bit indices.
    // Decided before any vertex is appended, so a dropped triangle leaves no trace in the output.
    [[nodiscard]] bool accepts(std::array<std::uint64_t, 3> const& triangle) const
    {
        std::uint64_t newVertices = 0;
        for (std::size_t corner = 0; corner < 3; ++corner) {
            std::uint64_t const p = triangle[corner];
            if (p >= static_cast<std::uint64_t>(bound_)) {
                return false;
            }
            auto const point = static_cast<std::size_t>(p);
            if (remap_[point] != unassigned) {
                continue;
            }
            if (!selectsExisting(point)) {
                return false;
            }
            // A point number repeated within the triangle makes one vertex.
            bool const repeated = (corner > 0 && triangle[0] == p) || (corner > 1 && triangle[1] == p);
            if (!repeated) {
                ++newVertices;
            }
        }
        return newVertices <= maxVertexCount - vertices.size();
    }

    // Whether the map entries of a point number below the bound point into their lists.
    [[nodiscard]] bool selectsExisting(std::size_t point) const
    {
        if (!s_.vertexIndexMap.empty() && s_.vertexIndexMap[point] >= s_.vertices.size()) {
            return false;
        }
        return !withTexCoords_ || s_.texCoordIndexMap.empty() || s_.texCoordIndexMap[point] < s_.texCoords.size();
    }

    std::uint32_t vertexOf(std::size_t point)
    {
        std::uint64_t& slot = remap_[point];
        if (slot == unassigned) {
            slot = vertices.size();
            vertices.push_back(
                s_.vertices[s_.vertexIndexMap.empty() ? point : static_cast<std::size_t>(s_.vertexIndexMap[point])]);
            if (withNormals_) {
                normals.push_back(s_.normals[point]);
            }
            if (withTexCoords_) {
                texCoords.push_back(
                    s_.texCoords[s_.texCoordIndexMap.empty() ? point
                                                             : static_cast<std::size_t>(s_.texCoordIndexMap[point])]);
            }
        }
        return static_cast<std::uint32_t>(slot);
    }

    TriangulatedFaceSet const& s_;
    std::size_t bound_;
    std::vector<std::uint64_t> remap_;
    bool withNormals_;
    bool withTexCoords_;
};

} // namespace

TriangulatedFaceSetOpenGL TriangulatedFaceSetOpenGL::createFromFaceSet(TriangulatedFaceSet&& faceSet)
{
    TriangulatedFaceSetOpenGL result;
    VertexData& data = result.vertexData;

    if (faceSet.triangles.empty() && faceSet.texCoordIndexMap.empty()) {
        // Nothing to resolve: the lists are taken over as they are.
        data.vertices = std::move(faceSet.vertices);
        if (!faceSet.normals.empty()) {
            data.normals = std::move(faceSet.normals);
        }
        if (!faceSet.texCoords.empty()) {
            data.texCoords = std::move(faceSet.texCoords);
        }
        return result;
    }

    Converter converter(faceSet);
    converter.run();
    if (converter.skippedTriangle) {
        ZET_REPORT("Triangle refers to a point, normal or texture coordinate that does not exist; triangle skipped",
                   "zet::generate::draw::TriangulatedFaceSetOpenGL::createFromFaceSet");
    }

    result.triangles = std::move(converter.triangles);
    data.vertices = std::move(converter.vertices);
    if (!converter.normals.empty()) {
        data.normals = std::move(converter.normals);
    }
    if (!converter.texCoords.empty()) {
        data.texCoords = std::move(converter.texCoords);
    }
    return result;
}

void TriangulatedFaceSetOpenGL::transform(math::_3d::Matrix const& m)
{
    if (vertexData.normals) {
        transformNormals(*vertexData.normals, m);
    }
    for (math::_3d::Point& vertex : vertexData.vertices) {
        vertex = vertex * m;
    }
    // A reflection turns every triangle inside out; reversing the winding turns it back.
    if (m.isMirror()) {
        for (auto& triangle : triangles) {
            std::swap(triangle[0], triangle[2]);
        }
    }
}

} // namespace zet::generate::draw
