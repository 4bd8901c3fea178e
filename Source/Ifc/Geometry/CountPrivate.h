#pragma once

#include <cmath>
#include <cstddef>
#include <optional>

namespace zet::ifc::geometry {

/// A count of pieces (segments of an arc, samples along a curve, steps of a loop) from `wanted`, a number computed from
/// file values: rounded up and held in [low, high]. Nothing when `wanted` is NaN or infinite: such a number is no
/// count at all (an infinite sweep, a difference of huge parameters), and clamping would pass NaN through to a cast
/// whose result is undefined. Callers report the item and leave it out. `high` must fit the caller's integer type.
[[nodiscard]] inline std::optional<std::size_t> boundedCount(double wanted, std::size_t low, std::size_t high)
{
    if (!std::isfinite(wanted)) {
        return std::nullopt;
    }
    double const up = std::ceil(wanted);
    if (up <= static_cast<double>(low)) {
        return low;
    }
    if (up >= static_cast<double>(high)) {
        return high;
    }
    return static_cast<std::size_t>(up);
}

} // namespace zet::ifc::geometry
