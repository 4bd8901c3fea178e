#pragma once

#include "Generate/Draw/TessellatedFaceSet.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zet::generate::draw {

/// The host's indexed triangle mesh, as an IFC triangulated face set holds it. Every constructor takes
/// its lists by transfer and leaves the members it is not given empty; nothing is validated, and nothing
/// here throws: `TriangulatedFaceSetOpenGL::createFromFaceSet` says what becomes of bad indices.
class ZETDRAW_EXPORT TriangulatedFaceSet : public TessellatedFaceSet {
public:
    /// Each triangle's corners as point numbers, in winding order.
    std::vector<std::array<std::uint64_t, 3>> triangles;

    /// All lists empty.
    TriangulatedFaceSet() = default;
    /// Positions and triangles.
    TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<std::array<std::uint64_t, 3>>&& triangles);
    /// Positions, normals and triangles.
    TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                        std::vector<std::array<std::uint64_t, 3>>&& triangles);
    /// Positions, normals, triangles and the position map.
    TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                        std::vector<std::array<std::uint64_t, 3>>&& triangles, std::vector<std::uint64_t>&& vertexIndexMap);
    /// Positions, normals, texture coordinates and triangles.
    TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                        std::vector<TexCoord>&& texCoords, std::vector<std::array<std::uint64_t, 3>>&& triangles);
    /// Positions, normals, texture coordinates, triangles and the position map.
    TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                        std::vector<TexCoord>&& texCoords, std::vector<std::array<std::uint64_t, 3>>&& triangles,
                        std::vector<std::uint64_t>&& vertexIndexMap);
    /// Every list.
    TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                        std::vector<TexCoord>&& texCoords, std::vector<std::array<std::uint64_t, 3>>&& triangles,
                        std::vector<std::uint64_t>&& vertexIndexMap, std::vector<std::uint64_t>&& texCoordIndexMap);

    /// The base transform, then every triangle (a, b, c) becomes (c, b, a) when m reflects; indices are not
    /// checked.
    void transform(math::_3d::Matrix const& m);
};

} // namespace zet::generate::draw
