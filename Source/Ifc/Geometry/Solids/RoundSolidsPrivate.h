#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <cstdint>
#include <numbers>

namespace zet::ifc::geometry {

/// Segments of a full circle of `radius` as the reader's discretisation gives them, at least 3 so that a ring of
/// them bounds an area (a fixed policy may ask for fewer).
[[nodiscard]] inline std::uint32_t circleSegments(GeometryReader const& reader, double radius)
{
    std::uint64_t const n = reader.discretization().numberOfCircleSegments(radius);
    return static_cast<std::uint32_t>(n < 3 ? 3 : (n > (1u << 20) ? (1u << 20) : n));
}

/// Angle of corner i of a ring of n around a full turn.
[[nodiscard]] inline double ringAngle(std::uint32_t i, std::uint32_t n)
{
    return 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
}

} // namespace zet::ifc::geometry
