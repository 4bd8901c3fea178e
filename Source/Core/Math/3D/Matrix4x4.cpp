/*
 * Widens affine maps to sixteen values, and transposes and inverts general 4×4 matrices. The
 * widening constructor fills the last column with 0, 0, 0, 1, which keeps the row-vector
 * convention with the translation in the bottom row. Both operations build a new matrix and leave
 * their source unchanged.
 */
#include "Core/Math/3D/Matrix4x4.h"

#include <cmath>

namespace zet::math::_3d {

Matrix4x4::Matrix4x4(Matrix const& m)
    : values{m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1}
{
}

Matrix4x4 Matrix4x4::asTransposedMatrix() const
{
    Matrix4x4 t;
    for (std::size_t r = 0; r < 4; ++r) {
        for (std::size_t c = 0; c < 4; ++c) {
            // Row and column swap places in the index, so the value at 1 moves to 4.
            t.values[4 * c + r] = values[4 * r + c];
        }
    }
    return t;
}

Matrix4x4 Matrix4x4::asInversedMatrix() const
{
    // Cofactor expansion by 2×2 sub-determinants of the upper and lower row pairs.
    auto const& a = values;
    // s0 to s5 come from rows 0 and 1, c0 to c5 from rows 2 and 3, both over the column pairs 01,
    // 02, 03, 12, 13, 23.
    double const s0 = a[0] * a[5] - a[4] * a[1];
    double const s1 = a[0] * a[6] - a[4] * a[2];
    double const s2 = a[0] * a[7] - a[4] * a[3];
    double const s3 = a[1] * a[6] - a[5] * a[2];
    double const s4 = a[1] * a[7] - a[5] * a[3];
    double const s5 = a[2] * a[7] - a[6] * a[3];
    double const c5 = a[10] * a[15] - a[14] * a[11];
    double const c4 = a[9] * a[15] - a[13] * a[11];
    double const c3 = a[9] * a[14] - a[13] * a[10];
    double const c2 = a[8] * a[15] - a[12] * a[11];
    double const c1 = a[8] * a[14] - a[12] * a[10];
    double const c0 = a[8] * a[13] - a[12] * a[9];
    // Each s is paired with the c of the two remaining columns; for the identity only s0 * c5 = 1
    // is left.
    double const det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    double const k = 1.0 / det;
    if (det == 0.0 || !std::isfinite(det) || !std::isfinite(k)) {
        return Matrix4x4{std::array<double, 16>{}};
    }
    // These are the transposed cofactors divided by the determinant. With diagonal 2, 1, 1, 1 the
    // determinant is 2 and the first entry is 1 * 1 * 0.5 = 0.5.
    return Matrix4x4{std::array<double, 16>{
        (a[5] * c5 - a[6] * c4 + a[7] * c3) * k, (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
        (a[13] * s5 - a[14] * s4 + a[15] * s3) * k, (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
        (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k, (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
        (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k, (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
        (a[4] * c4 - a[5] * c2 + a[7] * c0) * k, (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
        (a[12] * s4 - a[13] * s2 + a[15] * s0) * k, (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
        (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k, (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
        (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k, (a[8] * s3 - a[9] * s1 + a[10] * s0) * k}};
}

} // namespace zet::math::_3d
