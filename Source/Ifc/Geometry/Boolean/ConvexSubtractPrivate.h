#pragma once

#include "Ifc/Geometry/MeshPrivate.h"

#include <optional>
#include <span>

// The common case of openings without exact arithmetic: a convex solid less convex tools, cut plane by plane.
namespace zet::ifc::geometry {

/// `body` less every one of `tools` when `body` and every tool whose bounds meet it are closed convex solids of
/// planar faces (within a small share of their size): each tool's planes cut it in turn, and the pieces of each face
/// that end up in one plane are joined again into one face with its holes; faces on a smooth face of a tool come out
/// smooth. Faces of the body and of a tool in one plane are settled by which way they face, not by rounding: an
/// opening flush with the body's faces leaves no film. Nothing when any of them is outside this case (not closed,
/// not convex, a face with a hole or of no area) or when a cut does not come out as a closed surface: the caller
/// then takes the exact boolean. Tools that miss the body change nothing. A body or tool wound inward is taken as the
/// solid it bounds. Pure: the same input gives the same mesh; never throws but for memory.
[[nodiscard]] std::optional<Mesh> subtractConvex(Mesh const& body, std::span<Mesh const* const> tools);

} // namespace zet::ifc::geometry
