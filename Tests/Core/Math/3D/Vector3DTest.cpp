/*
 * Checks 3D vectors and points where plain arithmetic would give NaN, infinity or a rounding
 * error. Normalizing returns an optional, division by zero reports and yields the zero vector, and
 * isEqual compares coordinates within the calling thread's Epsilon::coordinate.
 */
#include <gtest/gtest.h>

#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/Epsilon.h"
#include "Support/ReportRecorder.h"

#include <limits>
#include <numbers>

using zet::math::Epsilon;
using zet::math::_3d::Point;
using zet::math::_3d::Vector;
using zet::test::ReportRecorder;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST(Vector3D, NormalizedFailsOnZeroAndNonFiniteLengths)
{
    // The last vector is not zero, but its length of 1e-10 is below the default Epsilon::length of
    // 1e-9, so it counts as having no direction.
    for (Vector const v : {Vector{0, 0, 0}, Vector{notANumber, 0, 0}, Vector{inf, 0, 0}, Vector{1e-10, 0, 0}}) {
        EXPECT_FALSE(v.normalized().has_value()) << v.x;
    }
    auto const n = Vector{3, 0, 4}.normalized();
    ASSERT_TRUE(n);
    EXPECT_DOUBLE_EQ(n->x, 0.6);
    EXPECT_DOUBLE_EQ(n->z, 0.8);
}

TEST(Vector3D, TolerantEquality)
{
    Epsilon::Scope const tolerance(&Epsilon::coordinate, 0.01);
    // Differences of 0.005 lie within 0.01, while the 0.02 below does not. NaN is equal to
    // nothing, not even to itself.
    EXPECT_TRUE((Vector{1, 2, 3}.isEqual({1.005, 1.995, 3})));
    EXPECT_FALSE((Vector{1, 2, 3}.isEqual({1.02, 2, 3})));
    EXPECT_FALSE((Vector{notANumber, 0, 0}.isEqual({notANumber, 0, 0})));
    EXPECT_TRUE((Point{1, 2, 3}.isEqual({1, 2, 3.005})));
    EXPECT_FALSE((Point{1, 2, 3}.isEqual({1, 2, notANumber})));
}

TEST(Vector3D, DivisionByZeroReportsAndYieldsZero)
{
    ReportRecorder recorder;
    EXPECT_EQ((Vector{1, 2, 3} / 0.0), (Vector{0, 0, 0}));
    EXPECT_EQ((Vector{1, 2, 3} / 2.0), (Vector{0.5, 1, 1.5}));
    // Exactly one report shows that dividing by 2.0 raised none.
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message, "Division by zero");
    EXPECT_EQ(recorder.reports[0].function, "zet::math::_3d::Vector::operator /");
    EXPECT_EQ(recorder.reports[0].file, "Source/Core/Math/3D/Vector3D.cpp");

    ReportRecorder silent(false);
    // The zero result must not depend on whether reporting is on.
    EXPECT_EQ((Vector{1, 2, 3} / 0.0), (Vector{0, 0, 0}));
    EXPECT_TRUE(silent.reports.empty());
}

TEST(Vector3D, InnerAngle)
{
    EXPECT_DOUBLE_EQ((Vector{1, 0, 0}.innerAngle({0, 1, 0}).value), std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ((Vector{1, 0, 0}.innerAngle({-2, 0, 0}).value), std::numbers::pi);
    // A zero vector has no direction, so the angle is defined as 0 where dividing by its length
    // would give NaN.
    EXPECT_EQ((Vector{0, 0, 0}.innerAngle({1, 0, 0}).value), 0.0);
    // √2·√2 rounds to slightly more than 2, so a plain acos of the dot product over the lengths
    // would give about 2e-8 here, not exactly 0.
    EXPECT_EQ((Vector{1, 1, 0}.innerAngle({1, 1, 0}).value), 0.0);
    EXPECT_EQ((Vector{1, 0, 0}.innerAngle({1, 0, 0}).unit), zet::unit::Unit::radian);
}
