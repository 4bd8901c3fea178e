/*
 * Stores the per-vertex lists of a triangle set, moving positions and normals in and copying
 * texture coordinates. The constructor takes its arguments untested, while the setters measure
 * each optional list against the vertices held at that moment.
 */
#include "Generate/Draw/VertexData.h"

#include "Core/Assert/Report.h"

#include <utility>

namespace zet::generate::draw {

VertexData::VertexData(std::vector<math::_3d::Point>&& vertices_,
                       std::optional<std::vector<math::_3d::Vector>>&& normals_,
                       std::optional<std::vector<TexCoord>> const& texCoords_)
    : vertices(std::move(vertices_)), normals(std::move(normals_)), texCoords(texCoords_)
{}

void VertexData::setVertexData(std::vector<math::_3d::Point>&& vertices_,
                               std::optional<std::vector<math::_3d::Vector>>&& normals_,
                               std::optional<std::vector<TexCoord>> const& texCoords_)
{
    // Replaced before the length tests below, so that normals and texture coordinates are measured
    // against the new vertices. With 4 new vertices, 4 normals are stored, while 3 are reported
    // and leave the earlier list in place.
    vertices = std::move(vertices_);
    if (normals_) {
        if (normals_->size() == vertices.size()) {
            normals = std::move(normals_);
        } else if (!normals_->empty()) {
            ZET_REPORT("Normals and vertices must be same length", "zet::generate::draw::VertexData::setVertexData");
        }
    }
    if (texCoords_) {
        if (texCoords_->size() == vertices.size()) {
            texCoords = texCoords_;
        } else if (!texCoords_->empty()) {
            ZET_REPORT("Texture coordinates and vertices must be same length",
                       "zet::generate::draw::VertexData::setVertexData");
        }
    }
}

void VertexData::setTexCoords(std::vector<TexCoord> const& texCoords_)
{
    // The vertices have to be set first: while there are none, a non-empty list is refused here.
    if (texCoords_.size() != vertices.size()) {
        ZET_REPORT("Texture coordinates should be the same size as vertices",
                   "zet::generate::draw::VertexData::setTexCoords");
        return;
    }
    texCoords = texCoords_;
}

} // namespace zet::generate::draw
