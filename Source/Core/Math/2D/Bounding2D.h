#pragma once

#include "Core/Math/2D/Point2D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_2d {

/// Axis-aligned bounds in the plane. Reversed corners are reported and kept, never swapped; nothing here
/// throws, except what a report handler throws.
struct ZETMATH_EXPORT Bounding {
    /// Lower-left corner; (M, M) in the empty bounds, M the largest finite double.
    Point lowerLeft;
    /// Upper-right corner; (-M, -M) in the empty bounds.
    Point upperRight;

    /// The empty bounds, the start value of a union; made without a report.
    Bounding();
    /// Stores both corners unchanged and reports each axis on which lowerLeft lies beyond upperRight, x first
    /// ("LowerLeft is not left of UpperRight", "LowerLeft is not lower than UpperRight", from
    /// `zet::math::_2d::Bounding::Bounding`). A NaN coordinate, or a lower-left coordinate at the largest
    /// double (an axis of the empty bounds), makes no report.
    Bounding(Point const& lowerLeft, Point const& upperRight);

    /// These bounds widened to take in p, built through the checking constructor; NaN coordinates do not move them.
    [[nodiscard]] Bounding grownBy(Point const& p) const;
};

} // namespace zet::math::_2d
