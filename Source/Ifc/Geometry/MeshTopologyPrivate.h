#pragma once

#include "Ifc/Geometry/MeshPrivate.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zet::ifc::geometry {

/// Newell's normal of the loop `loop` of `points`: perpendicular to its plane, pointing to where it winds
/// counter-clockwise, twice its area long (zero for a loop of no area). Indices must be in range.
[[nodiscard]] Vector3 newellNormal(std::span<Vector3 const> points, std::span<std::uint32_t const> loop);

/// True when the loops of `mesh` bound a closed oriented surface: every directed edge between two points occurs once
/// and its reverse once. False for a mesh of no loops.
[[nodiscard]] bool edgesPairUp(Mesh const& mesh);

/// Reverses every loop of `mesh`, turning its faces the other way.
void reverseLoops(Mesh& mesh);

} // namespace zet::ifc::geometry
