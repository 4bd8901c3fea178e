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

/// A renderer-ready polygon mesh: per-vertex lists and faces that are polygons with holes. Nothing is checked
/// when it is filled: the operations that read a set say what they do with indices out of range and lists of
/// other lengths.
class ZETDRAW_EXPORT PolygonalFaceSetOpenGL {
public:
    /// Recomputes the texture coordinates of a set after it was transformed by the matrix. What it throws
    /// leaves `transform`.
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

    /// Maps the vertices as points and the normals (when the list is not empty) by the inverse transpose of
    /// m, renormalised; reverses every loop when m reflects (the holes keep their order); then runs the
    /// transformer: its present result replaces `texCoords`, an absent one removes them. A normal that cannot
    /// be normalised is stored as mapped, so a singular or non-finite m turns every normal into (0, 0, 0).
    /// Indices and list lengths are not checked: they pass through.
    ///
    /// Throws what the transformer throws, vertices, normals and loops being transformed by then and the
    /// texture coordinates left as they were: `transformCylindricalTextureCoordinates` (the transformer of
    /// generated cylinders) throws std::out_of_range ("invalid vector subscript") when the set has more
    /// normals than texture coordinates; a present but empty transformer throws std::bad_function_call.
    /// Besides, std::bad_alloc.
    void transform(math::_3d::Matrix const& m);
};

} // namespace zet::generate::draw
