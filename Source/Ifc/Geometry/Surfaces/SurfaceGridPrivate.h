#pragma once

#include "Ifc/Geometry/Surfaces/FaceTessellationPrivate.h"

#include <cstdint>
#include <span>
#include <vector>

// A grid of the parameter plane as fine as the chord rule asks of a surface, whose points inside a face seed its
// triangles, so that refinement has little left to split and the triangles come out near as few as the rule allows.
namespace zet::ifc::geometry {

/// Segments per full circle of `radius` under `tolerance`: the fewest whose chords stay within its deviation, within
/// the fewest and most segments its angles give.
[[nodiscard]] double segmentsPerCircle(SurfaceTolerance const& tolerance, double radius);

/// Parameters along `axis` (0: u, 1: v) of `surface` from `low[axis]` to `high[axis]`, both included and increasing,
/// that cut the box [low, high] into strips whose normal turns within `tolerance`'s chord rule: even steps on round
/// surfaces, the swept curve's corners on extrusions and revolutions; only the two ends along a direction the surface
/// is straight in, and on B-splines (whose curvature refinement finds). At most `most` strips. Into `out`.
void gridLines(Surface const& surface, SurfaceTolerance const& tolerance, int axis, Uv const& low, Uv const& high,
               std::size_t most, std::vector<double>& out);

/// The inner points (i, j) of the grid `us` x `vs` (0 < i < us.size() - 1, likewise j) that lie inside the loops
/// whose edges are `boundary` (edge keys of vertex indices into `uv`: the lower index in the high 32 bits), by the
/// even-odd rule, and farther than 0.4 of their grid cell from every edge, measured in the plane (u * uScale,
/// v * vScale); row by row, each row the other way from the one before (so that each point is near the last).
void gridPointsInside(std::span<Uv const> uv, std::span<std::uint64_t const> boundary, std::span<double const> us,
                      std::span<double const> vs, double uScale, double vScale,
                      std::vector<std::pair<std::uint32_t, std::uint32_t>>& out);

} // namespace zet::ifc::geometry
