#pragma once

#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Generate/Draw/PolygonFace.h"
#include "Generate/Draw/TexCoord.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace zet::generate::draw {

/// A renderer-ready polygon mesh: per-vertex lists and faces that are polygons with holes.
class ZETDRAW_EXPORT PolygonalFaceSetOpenGL {
public:
    /// Recomputes the texture coordinates of a set after it was transformed by the matrix.
    using TexCoordsTransformer =
        std::function<std::optional<std::vector<TexCoord>>(PolygonalFaceSetOpenGL const&, math::_3d::Matrix const&)>;

    /// The faces.
    std::vector<PolygonFace> faces;
    /// Positions; an entry's index is the vertex index.
    std::vector<math::_3d::Point> vertices;
    /// Empty, or one normal per vertex.
    std::vector<math::_3d::Vector> normals;
    /// When present, one texture coordinate per vertex.
    std::optional<std::vector<TexCoord>> texCoords;
    /// Selects the sharp-edge normal rule.
    bool sharpEdges = false;
    /// Carried with the set; nothing in this library reads or changes them.
    std::array<math::_3d::Vector, 2> referenceAxes{math::_3d::Vector{1, 0, 0}, math::_3d::Vector{0, 0, 1}};
    /// When present, `transform` calls it to bring the texture coordinates up to date.
    std::optional<TexCoordsTransformer> texCoordsTransformer;

    /// Maps vertices and normals, reverses every loop when m reflects, then runs the transformer:
    /// its present result replaces `texCoords`, an absent one removes them.
    void transform(math::_3d::Matrix const& m);
};

} // namespace zet::generate::draw
