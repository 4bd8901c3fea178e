#pragma once

#include "Core/Math/3D/Point3D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_3d {

/// Axis-aligned bounds in space. Reversed corners are reported and kept, never swapped; nothing here throws,
/// except what a report handler throws.
struct ZETMATH_EXPORT Bounding {
    /// Lower-left corner; (M, M, M) in the empty bounds, M the largest finite double.
    Point lowerLeft;
    /// Upper-right corner; (-M, -M, -M) in the empty bounds.
    Point upperRight;

    /// The empty bounds, the start value of a union; made without a report.
    Bounding();
    /// Stores both corners unchanged and reports each axis on which lowerLeft lies beyond upperRight, in the
    /// order x, y, z ("LowerLeft is not left of UpperRight", "LowerLeft is not lower than UpperRight",
    /// "LowerLeft is not nearer than UpperRight", from `zet::math::_3d::Bounding::Bounding`). A NaN
    /// coordinate, or a lower-left coordinate at the largest double (an axis of the empty bounds), makes no
    /// report.
    Bounding(Point const& lowerLeft, Point const& upperRight);
};

} // namespace zet::math::_3d
