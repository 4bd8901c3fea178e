#pragma once

#include "Core/Math/2D/Point2D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_2d {

/// Factories of 2D points.
class ZETMATH_EXPORT PointFactory {
public:
    /// The (x, y) of a point in space; never throws.
    static Point fromPoint(_3d::Point const& p);
};

} // namespace zet::math::_2d
