#pragma once

#include "Scene/ZetSceneExport.h"

#include <Generate/Draw/ZetDraw.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace zet::scene {

/// A renderer-ready triangle set as the back ends take it: the library's own arrays, not yet checked.
struct MeshView {
    std::span<math::_3d::Point const> vertices;              ///< positions
    std::span<math::_3d::Vector const> normals;              ///< one per vertex, or empty
    std::span<generate::draw::TexCoord const> texCoords;     ///< one per vertex, or empty
    std::span<std::array<float, 4> const> colors;            ///< RGBA per vertex (replacing the base colour), or empty
    std::span<std::array<std::uint32_t, 3> const> triangles; ///< vertex indices, in winding order
};

/// The view of a library set's lists (absent lists give empty spans).
ZETSCENE_EXPORT MeshView viewOf(generate::draw::TriangulatedFaceSetOpenGL const& faceSet);

/// A triangle mesh as back ends keep, draw and write it: 32-bit floats in the mesh's own coordinates. Each list is
/// one contiguous array of floats (or 32-bit indices): positions and normals 3 floats a vertex, texture coordinates
/// 2, colours 4, triangles 3 indices, without padding, so that `reinterpret_cast<float const*>(positions.data())`
/// views 3 * positions.size() floats (a NumPy or typed array can take it as it is). Made by
/// `meshOf`, which guarantees: every index is below the vertex count, every vertex is used by a triangle, no
/// triangle has zero area, normals (when present) are unit vectors, one per vertex, and so are texture coordinates
/// and colours (each component in [0, 1]).
struct Mesh {
    std::vector<std::array<float, 3>> positions;         ///< vertex positions
    std::vector<std::array<float, 3>> normals;           ///< empty, or the unit normal of each vertex
    std::vector<generate::draw::TexCoord> texCoords;     ///< empty, or the texture coordinate of each vertex
    std::vector<std::array<float, 4>> colors;            ///< empty, or the RGBA colour of each vertex
    std::vector<std::array<std::uint32_t, 3>> triangles; ///< vertex indices, counter-clockwise seen from the front
    std::array<float, 3> low{};                          ///< least x, y, z of the positions (0 when empty)
    std::array<float, 3> high{};                         ///< greatest x, y, z of the positions (0 when empty)

    /// Bytes of the lists.
    [[nodiscard]] std::size_t byteSize() const
    {
        return positions.size() * sizeof(positions[0]) + normals.size() * sizeof(normals[0]) +
               texCoords.size() * sizeof(generate::draw::TexCoord) + colors.size() * sizeof(colors[0]) +
               triangles.size() * sizeof(triangles[0]);
    }
    /// True when a vertex colour is not opaque.
    [[nodiscard]] ZETSCENE_EXPORT bool translucentColors() const;
};

/// The least and the greatest x, y, z of `points` (both 0 when there are none).
ZETSCENE_EXPORT std::pair<std::array<float, 3>, std::array<float, 3>> boundsOf(std::span<std::array<float, 3> const> points);

/// What `meshOf` left out of a set.
struct MeshStats {
    std::size_t droppedTriangles = 0;    ///< triangles with an index out of range
    std::size_t degenerateTriangles = 0; ///< triangles of zero area, or with a corner whose normal has no direction
    std::size_t nonFiniteTriangles = 0;  ///< triangles with a corner beyond the range of 32-bit floats (1e39 or more)
    bool droppedNormals = false;         ///< the normal list was left out for not having one entry per vertex
    bool droppedTexCoords = false;       ///< the texture-coordinate list was left out likewise
    bool droppedColors = false;          ///< the colour list was left out likewise
};

/// `view` as a checked mesh with positions relative to `origin` (subtracted in double precision before rounding to
/// float, so that a set far from its coordinate origin keeps its detail). A normal, texture-coordinate or colour list
/// of another length than the vertices is left out, and so is a texture-coordinate list with a value that is not
/// finite; colour components outside [0, 1] are clamped (a NaN becomes 1); a triangle is left out when an index is out
/// of range, when a corner is not finite as a float (nonFiniteTriangles), when its area is zero as far as the floats
/// tell (the sine of its angle at the first corner below 1e-7, or not a number), or when a corner's normal is zero or
/// not finite; vertices no triangle uses are left out, the others keep their order. Normals are made unit length.
/// Everything left out is counted in `stats`: every number of the mesh is finite. The lists hold no room beyond their
/// entries (a scene keeps its meshes as long as it lives).
ZETSCENE_EXPORT Mesh meshOf(MeshView const& view, math::_3d::Point const& origin, MeshStats& stats);

/// True when `m` mirrors: the determinant of its 3×3 part is negative.
ZETSCENE_EXPORT bool mirrors(math::_3d::Matrix const& m);

/// True when `m` is finite and invertible: its 3×3 part's determinant is not zero relative to the lengths of its
/// rows (an instance placed by a singular map would have no normals).
ZETSCENE_EXPORT bool isPlaceable(math::_3d::Matrix const& m);

/// True when `m` is a translation, a rotation (or mirror) and a scale along its own axes: its rows are at right
/// angles to within 1e-6. glTF node matrices must be such; a shear (a non-uniform scale applied across a rotation)
/// is not.
ZETSCENE_EXPORT bool isTranslationRotationScale(math::_3d::Matrix const& m);

/// `mesh` placed by `m` (a placeable matrix): positions mapped as points (in double precision, then rounded),
/// normals by the inverse transpose of the 3×3 part and made unit again, triangles reversed when `m` mirrors so
/// that they stay counter-clockwise seen from outside; texture coordinates and colours as they are. A strong squeeze
/// can leave a triangle of zero area in float: such triangles are left out as `meshOf` leaves them out, and counted in
/// `stats`.
ZETSCENE_EXPORT Mesh placed(Mesh const& mesh, math::_3d::Matrix const& m, MeshStats& stats);

} // namespace zet::scene

namespace zet::scene {
static_assert(sizeof(std::array<float, 3>) == 3 * sizeof(float) && sizeof(std::array<float, 4>) == 4 * sizeof(float) &&
                  sizeof(generate::draw::TexCoord) == 2 * sizeof(float) &&
                  sizeof(std::array<std::uint32_t, 3>) == 3 * sizeof(std::uint32_t),
              "the mesh lists are flat arrays of floats and indices");
} // namespace zet::scene
