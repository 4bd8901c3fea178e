#pragma once

#include "Ifc/Geometry/MeshPrivate.h"
#include "Ifc/Geometry/ProfilePrivate.h"

#include <cstddef>
#include <span>

namespace zet::ifc::geometry {

/// Where a profile sits along a sweep: profile point (u, v) lands on origin + u·x + v·y.
struct SweepRing {
    Vector3 origin{0, 0, 0}; ///< the profile's origin
    Vector3 x{1, 0, 0};      ///< the profile's x axis
    Vector3 y{0, 1, 0};      ///< the profile's y axis
};

/// Splits the closed `loop` into runs of edges whose side faces share points: each straight edge alone, consecutive
/// curved edges together, so that the corners between runs stay sharp and a curve's facets meet smoothly. Calls
/// `run(first, corners, wraps)` once per run, in loop order: its corners are first, first + 1, ... (modulo the loop's
/// size), `corners` of them, at least 2; `wraps` is true for a loop that is all curved, whose one run ends on its
/// first corner again (the consumer shares that corner's points rather than making a seam).
template <class Run> void forEachEdgeRun(Loop2 const& loop, Run&& run)
{
    std::size_t const count = loop.points.size();
    if (count < 2) {
        return;
    }
    // Start after a straight edge, so that no run wraps past the start; a loop all curved has no such edge.
    std::size_t offset = 0;
    while (offset < count && loop.curved[(offset + count - 1) % count] != 0) {
        ++offset;
    }
    bool const allCurved = offset == count;
    offset %= count;
    for (std::size_t i = 0; i < count;) {
        std::size_t j = i + 1;
        while (j < count && loop.curved[(offset + j - 1) % count] != 0 && loop.curved[(offset + j) % count] != 0) {
            ++j;
        }
        run((offset + i) % count, j - i + 1, allCurved);
        i = j;
    }
}

/// The solid swept by profiles through `rings`: `profiles` holds one profile for every ring, or one for all; ruled
/// between consecutive rings, capped at both ends, outward whichever way the profile faces. Profiles of different
/// rings must have the same areas, loops and corners; nothing is answered otherwise, nor for fewer than two rings.
/// The sides are smooth along the sweep and keep the profile's corners sharp: each run of curved profile edges, and
/// each straight edge, has points of its own.
[[nodiscard]] std::optional<Mesh> sweepProfiles(std::span<SweepRing const> rings,
                                                std::span<Profile const* const> profiles);

} // namespace zet::ifc::geometry
