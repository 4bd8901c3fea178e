/*
 * Checks the per-thread tolerance record, the scopes that change it for a while, and the rule that
 * picks segment counts for circles. Epsilon::current() refers to the calling thread's record; a
 * Scope sets one field, chosen by member pointer, and restores the old value when destroyed, so
 * nested scopes unwind from the inside out.
 */
#include <gtest/gtest.h>

#include "Core/Math/CurveDiscretization.h"
#include "Core/Math/Epsilon.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <thread>

using zet::math::CurveDiscretization;
using zet::math::Epsilon;

TEST(Epsilon, LayoutAndDefaults)
{
    Epsilon const defaults;
    // These offsets are checked at compile time, so moving either field within the record stops
    // the build.
    static_assert(offsetof(Epsilon, length) == 0);
    static_assert(offsetof(Epsilon, coordinate) == 2 * sizeof(double));
    EXPECT_DOUBLE_EQ(defaults.length, 1e-9);
    EXPECT_DOUBLE_EQ(defaults.coordinate, 1e-6);
}

TEST(Epsilon, EachThreadHasItsOwnRecordStartingFromTheDefaults)
{
    Epsilon::Scope const mine(&Epsilon::coordinate, 0.5);
    double seenByOther = 0.0;
    std::thread other([&] {
        // The new thread must see the default 1e-6, not the 0.5 set by its creator, and the 7.0 it
        // writes must not show up in the creator's record.
        seenByOther = Epsilon::current().coordinate;
        Epsilon::current().coordinate = 7.0;
    });
    // Joining first makes it valid to read seenByOther, which is a plain double written by the
    // other thread.
    other.join();
    EXPECT_DOUBLE_EQ(seenByOther, Epsilon{}.coordinate);
    EXPECT_DOUBLE_EQ(Epsilon::current().coordinate, 0.5);
}

TEST(Epsilon, ScopeRestoresOnEveryWayOut)
{
    double const before = Epsilon::current().length;
    try {
        Epsilon::Scope const scope(&Epsilon::length, 0.25);
        EXPECT_DOUBLE_EQ(Epsilon::current().length, 0.25);
        throw std::runtime_error("leave");
    } catch (std::runtime_error const&) {
    }
    EXPECT_DOUBLE_EQ(Epsilon::current().length, before);
}

TEST(Epsilon, LoweredOnlyLowers)
{
    {
        Epsilon::Scope const wide(&Epsilon::coordinate, 0.01);
        {
            auto const lowered = Epsilon::Scope::lowered(&Epsilon::coordinate, 0.0001);
            EXPECT_DOUBLE_EQ(Epsilon::current().coordinate, 0.0001);
        }
        EXPECT_DOUBLE_EQ(Epsilon::current().coordinate, 0.01);
    }
    Epsilon::Scope const narrow(&Epsilon::coordinate, 1e-7);
    // The requested 0.0001 is wider than the 1e-7 in force, so the value stays; in the block above
    // it was narrower than 0.01 and took effect.
    auto const lowered = Epsilon::Scope::lowered(&Epsilon::coordinate, 0.0001);
    EXPECT_DOUBLE_EQ(Epsilon::current().coordinate, 1e-7);
}

TEST(Epsilon, LoweredOnAHeldRecord)
{
    Epsilon& record = Epsilon::current();
    Epsilon::Scope const wide(&Epsilon::coordinate, 0.5);
    {
        // This overload takes the record from the caller. Since `record` is this thread's own, the
        // change shows through current() as well.
        auto const lowered = Epsilon::Scope::lowered(record, &Epsilon::coordinate, 0.0001);
        EXPECT_DOUBLE_EQ(Epsilon::current().coordinate, 0.0001);
    }
    EXPECT_DOUBLE_EQ(record.coordinate, 0.5);
}

TEST(CurveDiscretization, FixedAndDefaultRule)
{
    // A fixed count ignores the radius and is not raised to the minimum of 8, so even 0 is
    // returned as given.
    EXPECT_EQ(CurveDiscretization::fixed(12).numberOfCircleSegments(1000.0), 12u);
    EXPECT_EQ(CurveDiscretization::fixed(0).numberOfCircleSegments(1.0), 0u);

    CurveDiscretization const rule;
    // Radius 0 and NaN fall back to the minimum of 8, a huge radius is capped at 256, and a
    // negative one counts by its magnitude.
    EXPECT_EQ(rule.numberOfCircleSegments(0.0), 8u);
    EXPECT_EQ(rule.numberOfCircleSegments(std::numeric_limits<double>::quiet_NaN()), 8u);
    EXPECT_EQ(rule.numberOfCircleSegments(1e12), 256u);
    EXPECT_EQ(rule.numberOfCircleSegments(-0.5), rule.numberOfCircleSegments(0.5));
    // Chord deviation of the chosen count stays within the bound; one segment fewer would not.
    double const r = 0.5;
    // For r = 0.5 the bound needs 1 - cos(π/n) ≤ 0.01, so n ≥ 22.2 and the count is 23. That
    // deviates by about 0.00466, while 22 would deviate by 0.00509.
    auto const n = static_cast<double>(rule.numberOfCircleSegments(r));
    EXPECT_LE(r * (1 - std::cos(std::numbers::pi / n)), 0.005);
    EXPECT_GT(r * (1 - std::cos(std::numbers::pi / (n - 1))), 0.005);
}
