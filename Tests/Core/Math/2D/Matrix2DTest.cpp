/*
 * Checks 2D matrices used as frames, inverses and scales, with points multiplied from the left,
 * and the conversion of a 3D point that drops z.
 */
#include <gtest/gtest.h>

#include "Core/Math/2D/Matrix2D.h"
#include "Core/Math/2D/PointFactory2D.h"

using zet::math::MatrixMultiplyOrder;
using zet::math::_2d::Matrix;
using zet::math::_2d::Point;
using zet::math::_2d::PointFactory;
using zet::math::_2d::Vector;

TEST(Matrix2D, FrameInverseAndScale)
{
    Matrix const frame(Point{1, 2}, Vector{0, 1}, Vector{-1, 0});
    EXPECT_EQ((Point{1, 0} * frame), (Point{1, 3}));
    Point const back = Point{1, 3} * frame.inverse();
    EXPECT_NEAR(back.x, 1.0, 1e-15);
    EXPECT_NEAR(back.y, 0.0, 1e-15);
    // The determinant is 1·4 - 2·2 = 0, and a singular matrix inverts to all zeros.
    EXPECT_EQ((Matrix{{1, 2, 2, 4, 0, 0}}.inverse()), (Matrix{{0, 0, 0, 0, 0, 0}}));

    Matrix appended = frame;
    // Append scales after the frame: (1, 3) becomes (2, 9). Prepend scales first: (2, 0) then maps
    // to (1, 2) + 2·(0, 1) = (1, 4).
    appended.scale(2, 3, MatrixMultiplyOrder::Append);
    EXPECT_EQ((Point{1, 0} * appended), (Point{2, 9}));
    Matrix prepended = frame;
    prepended.scale(2, 3, MatrixMultiplyOrder::Prepend);
    EXPECT_EQ((Point{1, 0} * prepended), (Point{1, 4}));
}

TEST(PointFactory2D, KeepsXAndY)
{
    EXPECT_EQ(PointFactory::fromPoint({1, 2, 3}), (Point{1, 2}));
}
