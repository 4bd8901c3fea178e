/*
 * Compares the matrices built by the 2D factory with exact entries and mapped points. The six
 * values are two axis rows followed by the translation. createRotate takes a direction, not an
 * angle; when its length is not 1 within Epsilon::coordinate, it reports that but still returns a
 * matrix, which then scales as well as rotates.
 */
#include <gtest/gtest.h>

#include "Core/Math/2D/MatrixFactory/Matrix2DFactory.h"
#include "Core/Math/Epsilon.h"
#include "Support/ReportRecorder.h"

#include <cmath>

using zet::math::Epsilon;
using zet::math::_2d::Matrix;
using zet::math::_2d::MatrixFactory;
using zet::math::_2d::Point;
using zet::math::_2d::Vector;
using zet::test::ReportRecorder;

TEST(Matrix2DFactory, BuildsTheDocumentedValues)
{
    EXPECT_EQ(MatrixFactory::fromDoubles(1, 2, 3, 4, 5, 6).values, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(MatrixFactory::fromDoubles(1, 0, 0, 1, 0, 0), Matrix{});
    EXPECT_EQ(MatrixFactory::createScale(3), MatrixFactory::createScale(3, 3));
    EXPECT_EQ(MatrixFactory::createScale(2, 5).values, (std::array<double, 6>{2, 0, 0, 5, 0, 0}));
    EXPECT_EQ(MatrixFactory::createTranslate(Point{4, 5}), MatrixFactory::createTranslate(Vector{4, 5}));
    EXPECT_EQ((Point{1, 1} * MatrixFactory::createTranslate(Point{4, 5})), (Point{5, 6}));
}

TEST(Matrix2DFactory, RotateIsCounterClockwise)
{
    ReportRecorder recorder;
    Matrix const identity = MatrixFactory::createRotate({1, 0});
    EXPECT_EQ((Point{3, 4} * identity), (Point{3, 4}));
    // Entry 2 is the negated y of the direction, so y = 0 gives -0.0. That equals 0.0 in a
    // comparison, and only the sign bit tells them apart.
    EXPECT_TRUE(std::signbit(identity[2]));
    Matrix const quarter = MatrixFactory::createRotate({0, 1});
    EXPECT_EQ((Point{1, 0} * quarter), (Point{0, 1}));
    EXPECT_EQ((Point{0, 1} * quarter), (Point{-1, 0}));
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(Matrix2DFactory, RotateReportsADirectionThatIsNotUnit)
{
    {
        ReportRecorder recorder;
        Matrix const doubled = MatrixFactory::createRotate({2, 0});
        EXPECT_EQ(doubled.values, (std::array<double, 6>{2, 0, -0.0, 2, 0, 0}));
        EXPECT_EQ((Point{1, 1} * doubled), (Point{2, 2}));
        ASSERT_EQ(recorder.reports.size(), 1u);
        EXPECT_EQ(recorder.reports[0].message, "vectorDirection must be normalized.");
        EXPECT_EQ(recorder.reports[0].function, "zet::math::_2d::MatrixFactory::createRotate");
        EXPECT_EQ(recorder.reports[0].file, "Source/Core/Math/2D/MatrixFactory/Matrix2DFactory.cpp");

        // A NaN direction must count as not normalized, which a plain "differs by more than the
        // tolerance" test would miss because it is false for NaN.
        MatrixFactory::createRotate({NAN, 0});
        EXPECT_EQ(recorder.reports.size(), 2u);
        Epsilon::Scope const tolerance(&Epsilon::coordinate, 1e-3);
        // The length 1.0005 is 0.0005 away from 1, inside the tolerance of 0.001, so the count
        // stays at 2. Its square, 1.00100025, would fall just outside.
        MatrixFactory::createRotate({1.0005, 0});
        EXPECT_EQ(recorder.reports.size(), 2u);
    }
    ReportRecorder silent(false);
    MatrixFactory::createRotate({2, 0});
    EXPECT_TRUE(silent.reports.empty());
}
