#pragma once

#include "Ifc/Geometry/MeshPrivate.h"
#include "Ifc/Geometry/ProfilePrivate.h"

#include <span>

namespace zet::ifc::geometry {

/// Where a profile sits along a sweep: profile point (u, v) lands on origin + u·x + v·y.
struct SweepRing {
    Vector3 origin{0, 0, 0}; ///< the profile's origin
    Vector3 x{1, 0, 0};      ///< the profile's x axis
    Vector3 y{0, 1, 0};      ///< the profile's y axis
};

/// The solid swept by profiles through `rings`: `profiles` holds one profile for every ring, or one for all; ruled
/// between consecutive rings, capped at both ends, outward whichever way the profile faces. Profiles of different
/// rings must have the same areas, loops and corners; nothing is answered otherwise, nor for fewer than two rings.
/// The sides are smooth along the sweep and keep the profile's corners sharp: each run of curved profile edges, and
/// each straight edge, has points of its own.
[[nodiscard]] std::optional<Mesh> sweepProfiles(std::span<SweepRing const> rings,
                                                std::span<Profile const* const> profiles);

} // namespace zet::ifc::geometry
