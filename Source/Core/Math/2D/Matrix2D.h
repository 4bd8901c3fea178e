#pragma once

#include "Core/Math/2D/Point2D.h"
#include "Core/Math/2D/Vector2D.h"
#include "Core/Math/MatrixMultiplyOrder.h"
#include "Core/Math/ZetMathExport.h"

#include <array>
#include <cstddef>

namespace zet::math::_2d {

/// An affine map of the plane: (x, y) maps to (x·m0 + y·m2 + m4, x·m1 + y·m3 + m5). Non-finite values go
/// through the arithmetic as they are; nothing here throws.
class ZETMATH_EXPORT Matrix {
public:
    /// The six values in storage order.
    std::array<double, 6> values{1, 0, 0, 1, 0, 0};

    /// The identity.
    constexpr Matrix() = default;
    /// From the six values in storage order.
    constexpr explicit Matrix(std::array<double, 6> const& v) : values(v) {}
    /// The map (x, y) -> o + x·a + y·b.
    constexpr Matrix(Point const& o, Vector const& a, Vector const& b) : values{a.x, a.y, b.x, b.y, o.x, o.y} {}

    /// Value i in storage order.
    constexpr double& operator[](std::size_t i) { return values[i]; }
    /// Value i in storage order.
    constexpr double operator[](std::size_t i) const { return values[i]; }

    /// The inverse map; a singular or non-finite matrix answers the zero matrix (all six values 0).
    [[nodiscard]] Matrix inverse() const;
    /// Combines a scaling by (sx, sy) with this map: after it with Append, before it with Prepend.
    void scale(double sx, double sy, MatrixMultiplyOrder order);

    /// Exact equality of all six values.
    bool operator==(Matrix const&) const = default;
};

/// p mapped by m.
constexpr Point operator*(Point const& p, Matrix const& m)
{
    return {p.x * m[0] + p.y * m[2] + m[4], p.x * m[1] + p.y * m[3] + m[5]};
}

} // namespace zet::math::_2d
