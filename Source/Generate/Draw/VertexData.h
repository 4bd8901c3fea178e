#pragma once

#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Generate/Draw/TexCoord.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <optional>
#include <vector>

namespace zet::generate::draw {

/// Per-vertex arrays of a renderer-ready triangle set, all addressed by the same vertex index.
/// A present normals or texture-coordinate list is meant to hold one entry per vertex: the setters store
/// only lists that do, but keep an earlier list, and the constructor stores what it is given, so that rule
/// holds only as far as the caller keeps it. Copying a list may throw std::bad_alloc; nothing else is thrown.
class ZETDRAW_EXPORT VertexData {
public:
    /// Vertex positions; an entry's index is the vertex index.
    std::vector<math::_3d::Point> vertices;
    /// When present, entry i is the normal of vertex i.
    std::optional<std::vector<math::_3d::Vector>> normals;
    /// When present, entry i is the texture coordinate of vertex i.
    std::optional<std::vector<TexCoord>> texCoords;

    /// No vertices; normals and texture coordinates absent.
    VertexData() = default;
    /// Stores the three lists with their presence unchanged; no length test, no report. Takes over the first
    /// two.
    VertexData(std::vector<math::_3d::Point>&& vertices, std::optional<std::vector<math::_3d::Vector>>&& normals,
               std::optional<std::vector<TexCoord>> const& texCoords);

    /// Replaces the vertices; stores present normals and texture coordinates only when they have one
    /// entry per new vertex. A non-empty list of another length is reported ("Normals and vertices must be
    /// same length", "Normals and texture coordinates must be same length", from
    /// `zet::generate::draw::VertexData::setVertexData`) and an empty one ignored silently; either way the
    /// old list stays, as does an old list when the argument is absent, even if it no longer fits the new
    /// vertices.
    void setVertexData(std::vector<math::_3d::Point>&& vertices,
                       std::optional<std::vector<math::_3d::Vector>>&& normals,
                       std::optional<std::vector<TexCoord>> const& texCoords);
    /// Stores a copy of `texCoords` when it has one entry per vertex; otherwise, an empty list included,
    /// reports "Texture coordinates should be the same size as vertices" (from
    /// `zet::generate::draw::VertexData::setTexCoords`) and keeps the old list.
    void setTexCoords(std::vector<TexCoord> const& texCoords);
};

} // namespace zet::generate::draw
