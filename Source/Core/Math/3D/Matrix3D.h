#pragma once

#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/ZetMathExport.h"

#include <array>
#include <cstddef>

namespace zet::math::_3d {

/// An affine map of space: rows R0 = (m0, m1, m2), R1 = (m3, m4, m5), R2 = (m6, m7, m8) and the
/// translation t = (m9, m10, m11). Points are row vectors: p * m = x·R0 + y·R1 + z·R2 + t. Non-finite values
/// go through the arithmetic as they are; nothing here throws.
class ZETMATH_EXPORT Matrix {
public:
    /// The twelve values in storage order.
    std::array<double, 12> values{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

    /// The identity.
    constexpr Matrix() = default;
    /// From the twelve values in storage order.
    constexpr explicit Matrix(std::array<double, 12> const& v) : values(v) {}
    /// A right-handed orthonormal frame at `origin`: R2 = z normalised, R0 = x made perpendicular to R2
    /// and normalised, R1 = R2 × R0. A z that cannot be normalised (zero, within the length tolerance, or not
    /// finite) gives R2 = (0, 0, 1); an x that is zero, parallel to z or not finite is replaced by the
    /// coordinate axis least aligned with R2.
    Matrix(Point const& origin, Vector const& x, Vector const& z);

    /// Value i in storage order.
    constexpr double& operator[](std::size_t i) { return values[i]; }
    /// Value i in storage order.
    constexpr double operator[](std::size_t i) const { return values[i]; }

    /// The map that applies this matrix first, then b.
    [[nodiscard]] Matrix operator*(Matrix const& b) const;
    /// The inverse map; a singular or non-finite matrix answers the zero matrix (all twelve values 0).
    [[nodiscard]] Matrix inverse() const;
    /// True exactly when the 3×3 part has a negative determinant (the map reflects).
    [[nodiscard]] bool isMirror() const;
    /// Determinant of the 3×3 part.
    [[nodiscard]] double determinant() const;

    /// Exact equality of all twelve values.
    bool operator==(Matrix const&) const = default;
};

/// p mapped as a point: x·R0 + y·R1 + z·R2 + t.
constexpr Point operator*(Point const& p, Matrix const& m)
{
    return {p.x * m[0] + p.y * m[3] + p.z * m[6] + m[9], p.x * m[1] + p.y * m[4] + p.z * m[7] + m[10],
            p.x * m[2] + p.y * m[5] + p.z * m[8] + m[11]};
}

/// v mapped as a direction: x·R0 + y·R1 + z·R2, without the translation.
constexpr Vector operator*(Vector const& v, Matrix const& m)
{
    return {v.x * m[0] + v.y * m[3] + v.z * m[6], v.x * m[1] + v.y * m[4] + v.z * m[7],
            v.x * m[2] + v.y * m[5] + v.z * m[8]};
}

} // namespace zet::math::_3d
