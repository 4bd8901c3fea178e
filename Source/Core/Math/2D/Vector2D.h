#pragma once

namespace zet::math::_2d {

/// A direction or offset in the plane: two 64-bit floats.
struct Vector {
    double x = 0.0; ///< x component
    double y = 0.0; ///< y component

    /// Exact component equality.
    constexpr bool operator==(Vector const&) const = default;
};

} // namespace zet::math::_2d
