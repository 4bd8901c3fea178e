/*
 * Writes the arguments straight into the six values of an affine map, without normalizing or
 * rejecting them. Only the rotation examines its input, and then just to report it.
 */
#include "Core/Math/2D/MatrixFactory/Matrix2DFactory.h"

#include "Core/Assert/Report.h"
#include "Core/Math/Epsilon.h"

#include <cmath>

namespace zet::math::_2d {

Matrix MatrixFactory::fromDoubles(double m0, double m1, double m2, double m3, double m4, double m5)
{
    return Matrix{{m0, m1, m2, m3, m4, m5}};
}

Matrix MatrixFactory::createRotate(Vector const& vectorDirection)
{
    double const x = vectorDirection.x;
    double const y = vectorDirection.y;
    if (assert::Assert::isEnabled()) {
        double const length = std::sqrt(x * x + y * y);
        // Phrased so that a NaN length fails the test and is reported.
        if (!(Epsilon::current().coordinate >= std::abs(length - 1.0))) {
            ZET_REPORT("vectorDirection must be normalized.", "zet::math::_2d::MatrixFactory::createRotate");
        }
    }
    // The x axis goes to (x, y) and the y axis to (-y, x): direction (0, 1) gives {0, 1, -1, 0, 0,
    // 0}, which takes (1, 0) to (0, 1).
    return Matrix{{x, y, -y, x, 0.0, 0.0}};
}

Matrix MatrixFactory::createScale(double s)
{
    return createScale(s, s);
}

Matrix MatrixFactory::createScale(double sx, double sy)
{
    return Matrix{{sx, 0.0, 0.0, sy, 0.0, 0.0}};
}

Matrix MatrixFactory::createTranslate(Point const& p)
{
    return Matrix{{1.0, 0.0, 0.0, 1.0, p.x, p.y}};
}

Matrix MatrixFactory::createTranslate(Vector const& v)
{
    return Matrix{{1.0, 0.0, 0.0, 1.0, v.x, v.y}};
}

} // namespace zet::math::_2d
