/*
 * Builds the shared base of a mesh from lists the caller hands over, and moves it through space.
 * The constructors differ only in which lists they fill; a list not passed stays empty, which for
 * an index map means that a point number is used directly as the index. Lengths and indices are
 * not compared, so matching them is up to the caller.
 */
#include "Generate/Draw/TessellatedFaceSet.h"

#include "Generate/Draw/NormalTransformPrivate.h"

#include <utility>

namespace zet::generate::draw {

TessellatedFaceSet::TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices_) : vertices(std::move(vertices_)) {}

TessellatedFaceSet::TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                       std::vector<math::_3d::Vector>&& normals_)
    : vertices(std::move(vertices_)), normals(std::move(normals_))
{}

TessellatedFaceSet::TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                       std::vector<math::_3d::Vector>&& normals_,
                                       std::vector<std::uint64_t>&& vertexIndexMap_)
    : vertices(std::move(vertices_)), normals(std::move(normals_)), vertexIndexMap(std::move(vertexIndexMap_))
{}

// Both maps stay empty here, so point number p selects vertices[p], normals[p] and texCoords[p]
// alike.
TessellatedFaceSet::TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                       std::vector<math::_3d::Vector>&& normals_, std::vector<TexCoord>&& texCoords_)
    : vertices(std::move(vertices_)), normals(std::move(normals_)), texCoords(std::move(texCoords_))
{}

TessellatedFaceSet::TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                       std::vector<math::_3d::Vector>&& normals_, std::vector<TexCoord>&& texCoords_,
                                       std::vector<std::uint64_t>&& vertexIndexMap_)
    : vertices(std::move(vertices_)), normals(std::move(normals_)), texCoords(std::move(texCoords_)),
      vertexIndexMap(std::move(vertexIndexMap_))
{}

TessellatedFaceSet::TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices_,
                                       std::vector<math::_3d::Vector>&& normals_, std::vector<TexCoord>&& texCoords_,
                                       std::vector<std::uint64_t>&& vertexIndexMap_,
                                       std::vector<std::uint64_t>&& texCoordIndexMap_)
    : vertices(std::move(vertices_)), normals(std::move(normals_)), texCoords(std::move(texCoords_)),
      vertexIndexMap(std::move(vertexIndexMap_)), texCoordIndexMap(std::move(texCoordIndexMap_))
{}

// Texture coordinates and both index maps are left alone; they stay valid because every vertex and
// normal keeps its place.
void TessellatedFaceSet::transform(math::_3d::Matrix const& m)
{
    // A set without normals has nothing to map, so the work on the normal matrix is skipped.
    if (!normals.empty()) {
        transformNormals(normals, m);
    }
    // The point stands left of the matrix, so in a product a * b the matrix a takes effect first.
    for (math::_3d::Point& vertex : vertices) {
        vertex = vertex * m;
    }
}

} // namespace zet::generate::draw
