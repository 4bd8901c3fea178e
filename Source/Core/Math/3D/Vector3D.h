#pragma once

#include "Core/Math/Unit.h"
#include "Core/Math/ZetMathExport.h"

#include <cmath>
#include <optional>

namespace zet::math::_3d {

/// A direction or offset in space: three 64-bit floats. Non-finite components go through the arithmetic as
/// they are; nothing here throws, except what a report handler throws from the division.
struct Vector {
    double x = 0.0; ///< x component
    double y = 0.0; ///< y component
    double z = 0.0; ///< z component

    /// Euclidean length.
    [[nodiscard]] double length() const { return std::sqrt(x * x + y * y + z * z); }
    /// Dot product.
    [[nodiscard]] constexpr double dot(Vector const& o) const { return x * o.x + y * o.y + z * o.z; }
    /// Cross product, this × o.
    [[nodiscard]] constexpr Vector cross(Vector const& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    /// Unsigned angle to `other` in radians, within [0, pi]; 0 when either vector is zero.
    [[nodiscard]] unit::doubleUnit innerAngle(Vector const& other) const
    {
        // atan2 of |a×b| and a·b is accurate near 0 and pi and gives 0 for a zero vector.
        return {std::atan2(cross(other).length(), dot(other)), unit::Unit::radian};
    }

    /// The unit vector; absent when the length is not finite or within the length tolerance.
    [[nodiscard]] ZETMATH_EXPORT std::optional<Vector> normalized() const;
    /// Each component within the coordinate tolerance of `other`'s; NaN differences are unequal.
    [[nodiscard]] ZETMATH_EXPORT bool isEqual(Vector const& other) const;
    /// Component-wise division. A divisor whose magnitude is within the length tolerance reports "Division by
    /// zero" (from `zet::math::_3d::Vector::operator /`) and yields (0, 0, 0); a NaN divisor divides.
    [[nodiscard]] ZETMATH_EXPORT Vector operator/(double divisor) const;

    /// Component-wise sum.
    constexpr Vector operator+(Vector const& o) const { return {x + o.x, y + o.y, z + o.z}; }
    /// Component-wise difference.
    constexpr Vector operator-(Vector const& o) const { return {x - o.x, y - o.y, z - o.z}; }
    /// The opposite direction.
    constexpr Vector operator-() const { return {-x, -y, -z}; }
    /// Scaled by s.
    constexpr Vector operator*(double s) const { return {x * s, y * s, z * s}; }
    /// Adds o in place.
    constexpr Vector& operator+=(Vector const& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    /// Exact component equality.
    constexpr bool operator==(Vector const&) const = default;
};

} // namespace zet::math::_3d
