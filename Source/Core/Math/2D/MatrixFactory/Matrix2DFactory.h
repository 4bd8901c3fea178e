#pragma once

#include "Core/Math/2D/Matrix2D.h"
#include "Core/Math/2D/Point2D.h"
#include "Core/Math/2D/Vector2D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_2d {

/// Builders of 2D matrices from plain numbers, a direction, factors or a translation. Values are used as
/// given, non-finite ones included; nothing here throws, except what a report handler throws.
class ZETMATH_EXPORT MatrixFactory {
public:
    /// The matrix (m0, m1, m2, m3, m4, m5) in the order given.
    static Matrix fromDoubles(double m0, double m1, double m2, double m3, double m4, double m5);
    /// A counter-clockwise rotation taking the x axis onto `vectorDirection`, which is used unchanged:
    /// (x, y, -y, x, 0, 0). When reporting is enabled, a direction whose length differs from 1 by more than
    /// the coordinate tolerance, or holds a NaN, is reported ("vectorDirection must be normalized.", from
    /// `zet::math::_2d::MatrixFactory::createRotate`); the matrix is built from it all the same, so a length
    /// k scales by k.
    static Matrix createRotate(Vector const& vectorDirection);
    /// Uniform scaling by s.
    static Matrix createScale(double s);
    /// Scaling by sx along x and sy along y.
    static Matrix createScale(double sx, double sy);
    /// Translation by the coordinates of p.
    static Matrix createTranslate(Point const& p);
    /// Translation by v.
    static Matrix createTranslate(Vector const& v);
};

} // namespace zet::math::_2d
