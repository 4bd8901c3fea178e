#pragma once

#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_3d {

/// A position in space: three 64-bit floats. Nothing here throws.
struct Point {
    double x = 0.0; ///< x coordinate
    double y = 0.0; ///< y coordinate
    double z = 0.0; ///< z coordinate

    /// Each coordinate within the coordinate tolerance of `other`'s; NaN differences are unequal.
    [[nodiscard]] ZETMATH_EXPORT bool isEqual(Point const& other) const;

    /// The offset from o to this point.
    constexpr Vector operator-(Point const& o) const { return {x - o.x, y - o.y, z - o.z}; }
    /// This point moved by v.
    constexpr Point operator+(Vector const& v) const { return {x + v.x, y + v.y, z + v.z}; }
    /// This point moved back by v.
    constexpr Point operator-(Vector const& v) const { return {x - v.x, y - v.y, z - v.z}; }
    /// The offset from the origin.
    [[nodiscard]] constexpr Vector asVector() const { return {x, y, z}; }
    /// Exact coordinate equality.
    constexpr bool operator==(Point const&) const = default;
};

} // namespace zet::math::_3d
