/*
 * Builds an indexed triangle mesh and transforms it. Each constructor hands the per-point lists to
 * the base and keeps only the corner indices here, unchecked. Transforming leaves those indices
 * valid because points move within their list; only the corner order may change.
 * TriangulatedFaceSetOpenGL::createFromFaceSet later resolves the indices and consumes the lists.
 */
#include "Generate/Draw/TriangulatedFaceSet.h"

#include <utility>

namespace zet::generate::draw {

namespace {
using Triangles = std::vector<std::array<std::uint64_t, 3>>;
} // namespace

// A named rvalue reference is an lvalue, so without the repeated std::move each list would be
// copied.
TriangulatedFaceSet::TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices_, Triangles&& triangles_)
    : TessellatedFaceSet(std::move(vertices_)), triangles(std::move(triangles_))
{}

TriangulatedFaceSet::TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                         std::vector<math::_3d::Vector>&& normals_, Triangles&& triangles_)
    : TessellatedFaceSet(std::move(vertices_), std::move(normals_)), triangles(std::move(triangles_))
{}

// The map redirects positions only; normals are still read at the point number. With the map {5,
// 5, 2}, points 0 and 1 share vertices[5] but keep normals[0] and normals[1].
TriangulatedFaceSet::TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                         std::vector<math::_3d::Vector>&& normals_, Triangles&& triangles_,
                                         std::vector<std::uint64_t>&& vertexIndexMap_)
    : TessellatedFaceSet(std::move(vertices_), std::move(normals_), std::move(vertexIndexMap_)),
      triangles(std::move(triangles_))
{}

// With no maps, the shortest non-empty list limits usable point numbers: given 4 vertices and 3
// normals, conversion drops a triangle naming point 3.
TriangulatedFaceSet::TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                         std::vector<math::_3d::Vector>&& normals_, std::vector<TexCoord>&& texCoords_,
                                         Triangles&& triangles_)
    : TessellatedFaceSet(std::move(vertices_), std::move(normals_), std::move(texCoords_)),
      triangles(std::move(triangles_))
{}

TriangulatedFaceSet::TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                         std::vector<math::_3d::Vector>&& normals_, std::vector<TexCoord>&& texCoords_,
                                         Triangles&& triangles_, std::vector<std::uint64_t>&& vertexIndexMap_)
    : TessellatedFaceSet(std::move(vertices_), std::move(normals_), std::move(texCoords_), std::move(vertexIndexMap_)),
      triangles(std::move(triangles_))
{}

TriangulatedFaceSet::TriangulatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                         std::vector<math::_3d::Vector>&& normals_, std::vector<TexCoord>&& texCoords_,
                                         Triangles&& triangles_, std::vector<std::uint64_t>&& vertexIndexMap_,
                                         std::vector<std::uint64_t>&& texCoordIndexMap_)
    : TessellatedFaceSet(std::move(vertices_), std::move(normals_), std::move(texCoords_), std::move(vertexIndexMap_),
                         std::move(texCoordIndexMap_)),
      triangles(std::move(triangles_))
{}

void TriangulatedFaceSet::transform(math::_3d::Matrix const& m)
{
    TessellatedFaceSet::transform(m);
    // A reflection turns every triangle inside out; reversing the winding turns it back.
    if (m.isMirror()) {
        for (auto& triangle : triangles) {
            // Corner 1 stays put: (4, 7, 9) becomes (9, 7, 4).
            std::swap(triangle[0], triangle[2]);
        }
    }
}

} // namespace zet::generate::draw
