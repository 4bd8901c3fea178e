#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zet::ifc::geometry {

/// A point of a profile's plane.
using Point2 = std::array<double, 2>;

/// A closed loop of a profile: its corners in order, the last joined back to the first, and per edge whether it
/// approximates a curve (an arc, a circle, an ellipse, a fillet), so that the sides of a solid built on it are
/// round there and flat elsewhere.
struct Loop2 {
    /// Corners, without the first repeated at the end.
    std::vector<Point2> points;
    /// curved[i] is 1 when the edge points[i] → points[(i + 1) % n] is a piece of a curve; same size as `points`.
    std::vector<std::uint8_t> curved;
};

/// One connected area of a profile: its outer boundary counter-clockwise, its holes clockwise.
struct ProfileArea {
    Loop2 outer;              ///< outer boundary, counter-clockwise
    std::vector<Loop2> holes; ///< holes, clockwise
};

/// A closed profile (IfcProfileDef of type AREA) in its own plane, its Position applied: one area for most, several
/// for IfcCompositeProfileDef.
struct Profile {
    std::vector<ProfileArea> areas; ///< the areas
};

/// Signed area of a loop (positive when counter-clockwise).
[[nodiscard]] double signedArea(Loop2 const& loop);
/// Area of a profile: its outer loops less its holes.
[[nodiscard]] double area(Profile const& profile);
/// True when every loop of `profile` (outer and holes) has three distinct corners at least and an area.
[[nodiscard]] bool holdsItsShape(Profile const& profile);
/// Reverses `loop` when its orientation is not the one asked for; answers false for a loop of no area.
bool orient(Loop2& loop, bool counterClockwise);

} // namespace zet::ifc::geometry
