#pragma once

#include "Core/Math/3D/Point3D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_3d {

/// Axis-aligned bounds in space.
struct ZETMATH_EXPORT Bounding {
    /// Lower-left corner; (M, M, M) in the empty bounds, M the largest finite double.
    Point lowerLeft;
    /// Upper-right corner; (-M, -M, -M) in the empty bounds.
    Point upperRight;

    /// The empty bounds, the start value of a union; made without a report.
    Bounding();
    /// Stores both corners unchanged and reports each axis on which lowerLeft lies beyond upperRight.
    Bounding(Point const& lowerLeft, Point const& upperRight);
};

} // namespace zet::math::_3d
