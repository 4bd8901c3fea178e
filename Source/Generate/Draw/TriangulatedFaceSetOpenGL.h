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

    /// Consumes an indexed set: one vertex per distinct point number, numbered in order of first use, with
    /// the position, normal (when the set has normals) and texture coordinate (when it has texture
    /// coordinates) that the point number selects through the maps. The result's indices are in range and
    /// its present lists have one entry per vertex.
    ///
    /// A triangle is dropped whole, before any of its corners makes a vertex, when a point number is at or
    /// beyond the number of points (the position map's length when there is one, else the positions'), of
    /// normals (when there are any) or of texture coordinates or their map (when there are texture
    /// coordinates), when a map entry points past its list, or when it would need a vertex index beyond
    /// 2^32 - 2; the drops are reported once per call ("Triangle refers to a point, normal or texture
    /// coordinate that does not exist; triangle skipped"). The other triangles convert as with good input.
    ///
    /// Pass-through: a set with no triangles and no texture map has its lists taken over unchanged (the
    /// position map is ignored), lengths and all, so that result is only as consistent as the lists were.
    /// Throws only std::bad_alloc.
    static TriangulatedFaceSetOpenGL createFromFaceSet(TriangulatedFaceSet&& faceSet);

    /// Maps the vertices as points and present normals by the inverse transpose, renormalised; reverses
    /// every triangle when m reflects. A normal that cannot be normalised is stored as mapped, so a singular
    /// or non-finite m turns every normal into (0, 0, 0). Indices and list lengths are not checked: they
    /// pass through. Never throws.
    void transform(math::_3d::Matrix const& m);
};

} // namespace zet::generate::draw
