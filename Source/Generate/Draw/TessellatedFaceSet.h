#pragma once

#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Generate/Draw/TexCoord.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <cstdint>
#include <vector>

namespace zet::generate::draw {

/// The indexed, IFC-style lists of a mesh. A corner's point number p selects normals[p], the position
/// vertices[vertexIndexMap[p]] (vertices[p] when the map is empty) and the texture coordinate
/// texCoords[texCoordIndexMap[p]] (texCoords[p] when that map is empty). Nothing is checked here, and
/// nothing here throws.
class ZETDRAW_EXPORT TessellatedFaceSet {
public:
    /// Positions.
    std::vector<math::_3d::Point> vertices;
    /// Empty, or one normal per point number.
    std::vector<math::_3d::Vector> normals;
    /// Empty, or the texture coordinates.
    std::vector<TexCoord> texCoords;
    /// Empty, or entry p is the index in `vertices` of point number p.
    std::vector<std::uint64_t> vertexIndexMap;
    /// Empty, or entry p is the index in `texCoords` of point number p.
    std::vector<std::uint64_t> texCoordIndexMap;

protected:
    /// All lists empty.
    TessellatedFaceSet() = default;
    /// Takes over the positions.
    explicit TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices);
    /// Takes over positions and normals.
    TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals);
    /// Takes over positions, normals and the position map.
    TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                       std::vector<std::uint64_t>&& vertexIndexMap);
    /// Takes over positions, normals and texture coordinates.
    TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                       std::vector<TexCoord>&& texCoords);
    /// Takes over positions, normals, texture coordinates and the position map.
    TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                       std::vector<TexCoord>&& texCoords, std::vector<std::uint64_t>&& vertexIndexMap);
    /// Takes over every list.
    TessellatedFaceSet(std::vector<math::_3d::Point>&& vertices, std::vector<math::_3d::Vector>&& normals,
                       std::vector<TexCoord>&& texCoords, std::vector<std::uint64_t>&& vertexIndexMap,
                       std::vector<std::uint64_t>&& texCoordIndexMap);

    /// Maps the vertices as points and the normals by the inverse transpose, renormalised; reorders nothing.
    /// A normal that cannot be normalised is stored as mapped (a singular or non-finite m gives (0, 0, 0));
    /// lists of any length pass through.
    void transform(math::_3d::Matrix const& m);
};

} // namespace zet::generate::draw
