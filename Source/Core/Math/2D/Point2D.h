#pragma once

#include "Core/Math/2D/Vector2D.h"

namespace zet::math::_2d {

/// A position in the plane: two 64-bit floats.
struct Point {
    double x = 0.0; ///< x coordinate
    double y = 0.0; ///< y coordinate

    /// The offset from o to this point.
    constexpr Vector operator-(Point const& o) const { return {x - o.x, y - o.y}; }
    /// Exact coordinate equality.
    constexpr bool operator==(Point const&) const = default;
};

} // namespace zet::math::_2d
