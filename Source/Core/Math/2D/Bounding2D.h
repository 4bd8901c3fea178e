#pragma once

#include "Core/Math/2D/Point2D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_2d {

/// Axis-aligned bounds in the plane.
struct ZETMATH_EXPORT Bounding {
    /// Lower-left corner; (M, M) in the empty bounds, M the largest finite double.
    Point lowerLeft;
    /// Upper-right corner; (-M, -M) in the empty bounds.
    Point upperRight;

    /// The empty bounds, the start value of a union; made without a report.
    Bounding();
    /// Stores both corners unchanged and reports each axis on which lowerLeft lies beyond upperRight.
    Bounding(Point const& lowerLeft, Point const& upperRight);

    /// These bounds widened to take in p, built through the checking constructor; NaN coordinates do not move them.
    [[nodiscard]] Bounding grownBy(Point const& p) const;
};

} // namespace zet::math::_2d
