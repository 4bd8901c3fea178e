#pragma once

#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Generate/Draw/TriangulatedFaceSet.h"
#include "Generate/Draw/VertexData.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zet::generate::draw {

/// A renderer-ready triangle mesh: per-vertex lists and triangles of 32-bit vertex indices.
class ZETDRAW_EXPORT TriangulatedFaceSetOpenGL {
public:
    /// Vertex indices of each triangle, in winding order.
    std::vector<std::array<std::uint32_t, 3>> triangles;
    /// Per-vertex positions, normals and texture coordinates.
    VertexData vertexData;
    /// Selects the sharp-edge normal rule.
    bool sharpEdges = false;
    /// Carried with the set; nothing in this library reads or changes them.
    std::array<math::_3d::Vector, 2> referenceAxes{math::_3d::Vector{1, 0, 0}, math::_3d::Vector{0, 0, 1}};

    /// Consumes an indexed set: one vertex per distinct point number, numbered in order of first use.
    /// A triangle that holds a point number or map entry out of range is dropped and reported once per call.
    static TriangulatedFaceSetOpenGL createFromFaceSet(TriangulatedFaceSet&& faceSet);

    /// Maps the vertices as points and present normals by the inverse transpose, renormalised; reverses
    /// every triangle when m reflects.
    void transform(math::_3d::Matrix const& m);
};

} // namespace zet::generate::draw
