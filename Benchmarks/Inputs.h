#pragma once

// Generated inputs shared by the benchmarks: grids with shared corners and polygonal sets.

#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/TriangulatedFaceSet.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace zet::bench {

namespace draw = generate::draw;
namespace _3d = math::_3d;

/// Side length k of a grid of about `triangles` triangles (2k² of them).
inline std::uint32_t gridSide(std::int64_t triangles)
{
    return static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(triangles) / 2.0)));
}

/// A gently curved k×k grid of squares, two triangles each, sharing their corners (flat when not
/// `curved`). With `maps`, point numbers run per triangle corner (as IFC PnIndex lists do) and reach
/// positions and texture coordinates through the two index maps.
inline draw::TriangulatedFaceSet grid(std::int64_t triangleCount, bool maps, bool curved = true)
{
    std::uint32_t const k = gridSide(triangleCount);
    std::uint32_t const side = k + 1;
    std::vector<_3d::Point> vertices;
    std::vector<draw::TexCoord> texCoords;
    vertices.reserve(std::size_t{side} * side);
    texCoords.reserve(std::size_t{side} * side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            double const fx = x;
            double const fy = y;
            vertices.push_back({fx, fy, curved ? 0.1 * std::sin(fx * 0.1) * std::cos(fy * 0.1) : 0.0});
            texCoords.push_back({static_cast<float>(fx / k), static_cast<float>(fy / k)});
        }
    }
    std::vector<std::array<std::uint64_t, 3>> triangles;
    triangles.reserve(std::size_t{2} * k * k);
    for (std::uint32_t y = 0; y < k; ++y) {
        for (std::uint32_t x = 0; x < k; ++x) {
            std::uint64_t const a = std::uint64_t{y} * side + x;
            triangles.push_back({a, a + 1, a + side + 1});
            triangles.push_back({a, a + side + 1, a + side});
        }
    }
    std::size_t const pointCount = maps ? triangles.size() * 3 : vertices.size();
    std::vector<_3d::Vector> normals(pointCount, _3d::Vector{0, 0, 1});
    if (!maps) {
        return draw::TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(texCoords),
                                         std::move(triangles));
    }
    std::vector<std::uint64_t> vertexIndexMap;
    vertexIndexMap.reserve(pointCount);
    for (auto& t : triangles) {
        for (auto& corner : t) {
            vertexIndexMap.push_back(corner);
            corner = vertexIndexMap.size() - 1;
        }
    }
    std::vector<std::uint64_t> texCoordIndexMap = vertexIndexMap;
    return draw::TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(texCoords),
                                     std::move(triangles), std::move(vertexIndexMap), std::move(texCoordIndexMap));
}

/// A copy of an indexed set (its lists are public; the type itself is only movable by constructor).
inline draw::TriangulatedFaceSet copyOf(draw::TriangulatedFaceSet const& s)
{
    auto vertices = s.vertices;
    auto normals = s.normals;
    auto texCoords = s.texCoords;
    auto triangles = s.triangles;
    auto vertexIndexMap = s.vertexIndexMap;
    auto texCoordIndexMap = s.texCoordIndexMap;
    return draw::TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(texCoords),
                                     std::move(triangles), std::move(vertexIndexMap), std::move(texCoordIndexMap));
}

/// The renderer-ready grid of about `triangleCount` triangles, without normals or texture coordinates.
inline draw::TriangulatedFaceSetOpenGL renderGrid(std::int64_t triangleCount, bool curved = true)
{
    auto s = grid(triangleCount, false, curved);
    draw::TriangulatedFaceSetOpenGL result;
    result.vertexData.vertices = std::move(s.vertices);
    result.triangles.reserve(s.triangles.size());
    for (auto const& t : s.triangles) {
        result.triangles.push_back({static_cast<std::uint32_t>(t[0]), static_cast<std::uint32_t>(t[1]),
                                    static_cast<std::uint32_t>(t[2])});
    }
    return result;
}

/// Kinds of polygonal faces.
enum class FaceKind { Quadrilateral, Pentagon, SquareWithHole };

/// A flat k×k grid of about `faceCount` square faces sharing their corners, as polygonal sets from
/// models share them.
inline draw::PolygonalFaceSetOpenGL quadGrid(std::int64_t faceCount)
{
    auto const k = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(faceCount))));
    std::uint32_t const side = k + 1;
    draw::PolygonalFaceSetOpenGL set;
    set.vertices.reserve(std::size_t{side} * side);
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; ++x) {
            set.vertices.push_back({static_cast<double>(x), static_cast<double>(y), 0});
        }
    }
    set.faces.reserve(std::size_t{k} * k);
    for (std::uint32_t y = 0; y < k; ++y) {
        for (std::uint32_t x = 0; x < k; ++x) {
            std::uint32_t const a = y * side + x;
            set.faces.emplace_back(std::vector<std::uint32_t>{a, a + 1, a + side + 1, a + side});
        }
    }
    return set;
}

/// `faceCount` separate faces of one kind laid out in a row, each with its own vertices.
inline draw::PolygonalFaceSetOpenGL polygons(std::int64_t faceCount, FaceKind kind)
{
    draw::PolygonalFaceSetOpenGL set;
    auto const n = static_cast<std::size_t>(faceCount);
    std::size_t const perFace = kind == FaceKind::Quadrilateral ? 4 : kind == FaceKind::Pentagon ? 5 : 8;
    set.vertices.reserve(n * perFace);
    set.faces.reserve(n);
    for (std::size_t f = 0; f < n; ++f) {
        double const x0 = 3.0 * static_cast<double>(f);
        auto const base = static_cast<std::uint32_t>(set.vertices.size());
        draw::PolygonFace face;
        if (kind == FaceKind::Pentagon) {
            for (int i = 0; i < 5; ++i) {
                double const a = 2.0 * 3.141592653589793 * i / 5.0;
                set.vertices.push_back({x0 + std::cos(a), std::sin(a), 0});
            }
            face.outerLoop = {base, base + 1, base + 2, base + 3, base + 4};
        } else {
            set.vertices.insert(set.vertices.end(), {{x0, 0, 0}, {x0 + 2, 0, 0}, {x0 + 2, 2, 0}, {x0, 2, 0}});
            face.outerLoop = {base, base + 1, base + 2, base + 3};
            if (kind == FaceKind::SquareWithHole) {
                set.vertices.insert(set.vertices.end(),
                                    {{x0 + 0.5, 0.5, 0}, {x0 + 0.5, 1.5, 0}, {x0 + 1.5, 1.5, 0}, {x0 + 1.5, 0.5, 0}});
                face.innerLoops = {{base + 4, base + 5, base + 6, base + 7}};
            }
        }
        set.faces.push_back(std::move(face));
    }
    return set;
}

/// Total count of loop entries of a polygonal set.
inline std::int64_t loopEntries(draw::PolygonalFaceSetOpenGL const& set)
{
    std::int64_t count = 0;
    for (auto const& f : set.faces) {
        count += static_cast<std::int64_t>(f.outerLoop.size());
        for (auto const& l : f.innerLoops) {
            count += static_cast<std::int64_t>(l.size());
        }
    }
    return count;
}

} // namespace zet::bench
