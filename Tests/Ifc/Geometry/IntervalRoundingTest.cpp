/*
 * Compares addUp(), multiplyUp() and divideUp() with exact rational arithmetic, and nextUp() with
 * std::nextafter. Both operand tests hand their pairs to expectUpward(), which works out the
 * double and the exact result from the same operands and asks for an upper bound everywhere, and
 * for the tightest one away from the ends of the range. Chosen pairs cover ties, cancellation and
 * overflow; random ones sweep the exponents.
 */
#include <gtest/gtest.h>

#include "Ifc/Geometry/Boolean/IntervalRounding.h"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace zet::ifc::geometry::rounding {
namespace {

using Exact = boost::multiprecision::cpp_rational;

enum class Operation { add, multiply, divide };

Exact exactOf(double a, double b, Operation operation)
{
    // Finite doubles convert to rationals without loss, so no rounding enters here. A zero divisor
    // would throw, so callers keep it out.
    switch (operation) {
    case Operation::add:
        return Exact(a) + Exact(b);
    case Operation::multiply:
        return Exact(a) * Exact(b);
    case Operation::divide:
        return Exact(a) / Exact(b);
    }
    return 0;
}

double roundedUp(double a, double b, Operation operation)
{
    switch (operation) {
    case Operation::add:
        return addUp(a, b);
    case Operation::multiply:
        return multiplyUp(a, b);
    case Operation::divide:
        return divideUp(a, b);
    }
    return 0;
}

/// The result bounds the exact value from above; where the value is a finite double's neighbourhood away from the
/// ends of the range, it is the least such double (so exact results stay exact).
void expectUpward(double a, double b, Operation operation)
{
    double const r = roundedUp(a, b, operation);
    Exact const exact = exactOf(a, b, operation);
    SCOPED_TRACE(testing::Message() << std::hexfloat << a << " op" << static_cast<int>(operation) << " " << b
                                    << " = " << r);
    ASSERT_FALSE(std::isnan(r));
    // Positive infinity bounds everything but has no rational value, so it must be dealt with
    // before the conversion below.
    if (std::isinf(r)) {
        EXPECT_GT(r, 0);
        return;
    }
    EXPECT_GE(Exact(r), exact);
    double const below = std::nextafter(r, -std::numeric_limits<double>::infinity());
    auto const inside = [](double x) { return x == 0 || (std::fabs(x) > 0x1p-960 && std::fabs(x) < 0x1p990); };
    // Near underflow and overflow only the bound is required. A zero result for a nonzero exact
    // value is such an underflow.
    if (inside(a) && inside(b) && inside(r) && std::isfinite(below) && (r != 0 || exact == 0)) {
        // For 1 + 2 the result 3 passes, since its lower neighbour 3 - 2^-51 is below the exact
        // sum; one step higher, that neighbour would be 3 itself and fail.
        EXPECT_LT(Exact(below), exact) << "wider than upward rounding";
    }
}

TEST(IntervalRounding, ExactResultsStayExactAndInexactOnesRoundUp)
{
    double const tiny = std::numeric_limits<double>::denorm_min();
    double const huge = std::numeric_limits<double>::max();
    struct Case {
        double a;
        double b;
    };
    // At 1e16 doubles are 2 apart, so 1e16 + 1 must give 1e16 + 2, while 1e16 - 1 must give 1e16.
    std::vector<Case> const cases{
        {1, 2}, {0.1, 0.2}, {-0.1, -0.2}, {0.1, -0.1}, {1e16, 1}, {1e16, -1}, {1, 0x1p-60}, {-1, 0x1p-60},
        {1.1, 10.1}, {-1.1, 10.1}, {3, 1.0 / 3}, {800.0, 0}, {0, -5}, {2000.0, 800.0}, {1, 3}, {-1, 3}, {2, -3},
        {6, 3}, {1e300, 1e10}, {1e-300, 1e-10}, {tiny, 0.5}, {tiny, 3}, {huge, 2}, {huge, huge}, {-huge, -huge},
        {0x1p-1000, 0x1p-30}, {1e-200, 1e200}, {0.7, 1e-310},
    };
    for (Case const& c : cases) {
        for (Operation const operation : {Operation::add, Operation::multiply, Operation::divide}) {
            if (operation == Operation::divide && c.b == 0) {
                continue;
            }
            expectUpward(c.a, c.b, operation);
        }
    }
    // What CGAL's own widening got wrong for the filters: exact differences and products are not widened.
    EXPECT_EQ(addUp(800.0, -800.0), 0.0);
    EXPECT_EQ(multiplyUp(0.0, 123.456), 0.0);
    EXPECT_EQ(multiplyUp(0.25, 12.0), 3.0);
    EXPECT_EQ(divideUp(-6.0, 3.0), -2.0);
}

TEST(IntervalRounding, RandomOperandsOverTheRangeBoundTheExactValue)
{
    std::mt19937_64 random(25);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-1070, 1020);
    std::uniform_int_distribution<int> nearby(-60, 60);
    for (int i = 0; i < 20000; ++i) {
        double const a = std::ldexp(mantissa(random), exponent(random));
        // Half the pairs of similar magnitude, where cancellation and exact results happen.
        double const b = i % 2 == 0 ? std::ldexp(mantissa(random), exponent(random))
                                    : std::ldexp(mantissa(random), std::min(std::ilogb(a == 0 ? 1 : a) + nearby(random), 1020));
        expectUpward(a, b, Operation::add);
        expectUpward(a, b, Operation::multiply);
        // Scaling can underflow b to zero.
        if (b != 0) {
            expectUpward(a, b, Operation::divide);
        }
        if (HasFailure()) {
            return;
        }
    }
}

TEST(IntervalRounding, NextUpStepsToTheNeighbourAbove)
{
    double const inf = std::numeric_limits<double>::infinity();
    // Both zeros must step to the smallest subnormal, the largest double to infinity, and
    // -infinity to the lowest finite double.
    for (double const x : {0.0, -0.0, 1.0, -1.0, 1e-310, -1e-310, std::numeric_limits<double>::max(), -inf}) {
        EXPECT_EQ(nextUp(x), std::nextafter(x, inf)) << x;
    }
    EXPECT_EQ(nextUp(inf), inf);
    EXPECT_TRUE(std::isnan(nextUp(std::nan(""))));
}

} // namespace
} // namespace zet::ifc::geometry::rounding
