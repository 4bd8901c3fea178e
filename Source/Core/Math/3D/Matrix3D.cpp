/*
 * Builds orthonormal frames, and composes, inverts and classifies affine maps stored as three
 * linear rows followed by a translation. The frame constructor normalises through a tolerance
 * check and swaps in a coordinate axis when x gives no direction. Inversion and the mirror test
 * both rest on the determinant.
 */
#include "Core/Math/3D/Matrix3D.h"

#include "Core/Math/Epsilon.h"

#include <cmath>
#include <optional>

namespace zet::math::_3d {
namespace {

std::optional<Vector> unit(Vector const& v)
{
    double const l = v.length();
    // An infinite length is refused too, because dividing finite components by it would give a
    // zero vector.
    if (!std::isfinite(l) || !(l > Epsilon::current().length)) {
        return std::nullopt;
    }
    return Vector{v.x / l, v.y / l, v.z / l};
}

Vector leastAlignedAxis(Vector const& d)
{
    double const ax = std::abs(d.x);
    double const ay = std::abs(d.y);
    double const az = std::abs(d.z);
    if (ax <= ay && ax <= az) {
        return {1, 0, 0};
    }
    return ay <= az ? Vector{0, 1, 0} : Vector{0, 0, 1};
}

} // namespace

Matrix::Matrix(Point const& origin, Vector const& x, Vector const& z)
{
    Vector const r2 = unit(z).value_or(Vector{0, 0, 1});
    // Removing the part of x along r2 leaves the perpendicular rest: x = (1, 0, 1) with r2 = (0,
    // 0, 1) leaves (1, 0, 0).
    auto r0 = unit(x - r2 * x.dot(r2));
    if (!r0) {
        Vector const axis = leastAlignedAxis(r2);
        r0 = unit(axis - r2 * axis.dot(r2));
    }
    // Both operands are unit and perpendicular, so the product needs no normalising; this operand
    // order makes the frame right-handed.
    Vector const r1 = r2.cross(*r0);
    values = {r0->x, r0->y, r0->z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z, origin.x, origin.y, origin.z};
}

Matrix Matrix::operator*(Matrix const& b) const
{
    Matrix r;
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t col = 0; col < 3; ++col) {
            double v = values[row * 3] * b[col] + values[row * 3 + 1] * b[3 + col] + values[row * 3 + 2] * b[6 + col];
            // Only the last row is a translation, so only it picks up b's translation.
            if (row == 3) {
                v += b[9 + col];
            }
            r[row * 3 + col] = v;
        }
    }
    return r;
}

double Matrix::determinant() const
{
    auto const& m = values;
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

bool Matrix::isMirror() const
{
    return determinant() < 0.0;
}

Matrix Matrix::inverse() const
{
    auto const& m = values;
    double const det = determinant();
    double const inv = 1.0 / det;
    // A determinant as small as 1e-320 is non-zero, yet its reciprocal overflows to infinity, so
    // both are tested.
    if (det == 0.0 || !std::isfinite(inv) || !std::isfinite(det)) {
        return Matrix{std::array<double, 12>{}};
    }
    Matrix r;
    r[0] = (m[4] * m[8] - m[5] * m[7]) * inv;
    r[1] = (m[2] * m[7] - m[1] * m[8]) * inv;
    r[2] = (m[1] * m[5] - m[2] * m[4]) * inv;
    r[3] = (m[5] * m[6] - m[3] * m[8]) * inv;
    r[4] = (m[0] * m[8] - m[2] * m[6]) * inv;
    r[5] = (m[2] * m[3] - m[0] * m[5]) * inv;
    r[6] = (m[3] * m[7] - m[4] * m[6]) * inv;
    r[7] = (m[1] * m[6] - m[0] * m[7]) * inv;
    r[8] = (m[0] * m[4] - m[1] * m[3]) * inv;
    // t' = -t * A^-1
    Vector const t = Vector{m[9], m[10], m[11]} * r;
    r[9] = -t.x;
    r[10] = -t.y;
    r[11] = -t.z;
    return r;
}

} // namespace zet::math::_3d
