#pragma once

#include "Ifc/Geometry/MeshPrivate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Booleans of closed polygon meshes, through a mesh boolean library (CGAL's corefinement when ZetIfc is built with
// it). Pure functions of their inputs: no state, safe to call from several threads at once.
namespace zet::ifc::geometry {

/// Which boolean of two solids.
enum class BooleanOperation : std::uint8_t {
    difference,   ///< the first less the second
    unite,        ///< either
    intersection, ///< both
};

/// A boolean's answer: the mesh, or why there is none and which operand is at fault.
struct BooleanOutcome {
    /// The result; nothing when the boolean could not be done.
    std::optional<Mesh> mesh;
    /// On failure: 0 when the first operand (or the operation as a whole) is at fault, k for the k-th other operand
    /// (1-based: the second operand, or tools[k - 1] of subtract).
    std::size_t faultyOperand = 0;
    /// On failure: what went wrong, e.g. "the body is not closed".
    std::string fault;
};

/// A tool subtract could not take, left out while the others were cut.
struct RefusedTool {
    std::size_t tool = 0; ///< index in the tools
    std::string fault;    ///< why
};

/// What subtract gives: the body less the tools it could take, and the tools it refused.
struct SubtractOutcome {
    /// The body less every tool not refused; nothing when the body itself cannot be cut (see `fault`).
    std::optional<Mesh> mesh;
    /// Why the body cannot be cut (the body is refused, or the library fails on it whatever the tool).
    std::string fault;
    /// The tools refused, in order: their meshes are not closed solids, or the library fails on them.
    std::vector<RefusedTool> refused;
};

/// True when ZetIfc was built with a mesh boolean library; otherwise every boolean answers a fault.
[[nodiscard]] bool booleansAvailable();

/// The boolean `operation` of two closed meshes in the same coordinates (a difference of convex solids plane by plane,
/// as subtract). Each must bound a solid: closed (every edge shared by exactly two faces, coincident points merged),
/// manifold, not self-intersecting, of non-zero volume; an operand wound inward is turned outward. The result is closed
/// and outward, its faces polygons again (the pieces of each operand face merged, and flat pieces that continue each
/// other in one plane), each smooth when the face it came from was. Never throws: faults are answered.
[[nodiscard]] BooleanOutcome combine(BooleanOperation operation, Mesh const& first, Mesh const& second);

/// `body` less every one of `tools` (openings): when the body and the tools that meet it are convex, plane by plane
/// (subtractConvex); otherwise as subtractExactly.
[[nodiscard]] SubtractOutcome subtract(Mesh const& body, std::span<Mesh const* const> tools);

/// `body` less every one of `tools` by the boolean library alone, in one pass where they allow: tools that overlap
/// each other are united first, the rest subtracted together. A tool that is not a closed solid, or on which the
/// library fails, is refused and the others are still cut; tools that miss the body change nothing. Same rules and
/// guarantees as combine; never throws.
[[nodiscard]] SubtractOutcome subtractExactly(Mesh const& body, std::span<Mesh const* const> tools);

} // namespace zet::ifc::geometry
