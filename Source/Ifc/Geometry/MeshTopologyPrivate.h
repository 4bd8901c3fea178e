#pragma once

#include "Ifc/Geometry/MeshPrivate.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zet::ifc::geometry {

/// Newell's normal of the loop `loop` of `points`: perpendicular to its plane, pointing to where it winds
/// counter-clockwise, twice its area long (zero for a loop of no area). Indices must be in range.
[[nodiscard]] Vector3 newellNormal(std::span<Vector3 const> points, std::span<std::uint32_t const> loop);

/// True when the loops of `mesh` bound a closed oriented surface: every directed edge between two points occurs once
/// and its reverse once. False for a mesh of no loops.
[[nodiscard]] bool edgesPairUp(Mesh const& mesh);

/// Reverses every loop of `mesh`, turning its faces the other way.
void reverseLoops(Mesh& mesh);

/// Finds points by their exact coordinates (-0 and +0 alike): an open-addressing table of indices into a point list,
/// so that merging the points of a large mesh allocates once.
class PointIndex {
public:
    /// Forgets every point and makes room for `count` of them without growing.
    void reset(std::size_t count);
    /// The index in `points` of the point equal to `p` among those given here, appending `p` when there is none.
    std::uint32_t findOrAdd(Vector3 const& p, std::vector<Vector3>& points);

private:
    void grow(std::vector<Vector3> const& points);
    std::vector<std::uint32_t> table_;
    std::size_t count_ = 0;
};

/// Merges the points of `points` that have equal coordinates, keeping the first of each in order; answers where each
/// old index went, or nothing when no two were equal (the list is then left as it was).
[[nodiscard]] std::vector<std::uint32_t> mergeEqualPoints(std::vector<Vector3>& points);
/// Merges the points of `mesh` that have equal coordinates, so that faces meeting there share one index; points no
/// loop uses are kept.
void mergeEqualPoints(Mesh& mesh);

} // namespace zet::ifc::geometry
