/*
 * Rewrites a list of normals in place so that they stay perpendicular to a surface whose points
 * were multiplied by m, also under uneven scaling.
 */
#include "Core/Math/3D/Matrix4x4.h"
#include "Generate/Draw/NormalTransformPrivate.h"

namespace zet::generate::draw {

void transformNormals(std::vector<math::_3d::Vector>& normals, math::_3d::Matrix const& m)
{
    math::_3d::Matrix4x4 const n = math::_3d::Matrix4x4(m).asInversedMatrix().asTransposedMatrix();
    // Only the upper-left 3×3 block acts on a direction; read it out of the loop.
    double const n00 = n(0, 0), n01 = n(0, 1), n02 = n(0, 2);
    double const n10 = n(1, 0), n11 = n(1, 1), n12 = n(1, 2);
    double const n20 = n(2, 0), n21 = n(2, 1), n22 = n(2, 2);
    for (math::_3d::Vector& normal : normals) {
        // Row vector times matrix, so each component sums down a column of n. If m doubles x, (1,
        // 1, 0) maps to (0.5, 1, 0), not (2, 1, 0). The separate result matters because all three
        // sums read the old x, y and z.
        math::_3d::Vector const mapped{normal.x * n00 + normal.y * n10 + normal.z * n20,
                                       normal.x * n01 + normal.y * n11 + normal.z * n21,
                                       normal.x * n02 + normal.y * n12 + normal.z * n22};
        normal = mapped.normalized().value_or(mapped);
    }
}

} // namespace zet::generate::draw
