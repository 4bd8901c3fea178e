#pragma once

#include <cstdint>

namespace zet::unit {

/// The unit a tagged value is measured in.
enum class Unit : std::int32_t {
    none = 0,  ///< a plain number
    radian = 1 ///< an angle
};

/// A 64-bit float tagged with its unit.
struct doubleUnit {
    double value = 0.0;     ///< the number
    Unit unit = Unit::none; ///< what it measures
};

} // namespace zet::unit
