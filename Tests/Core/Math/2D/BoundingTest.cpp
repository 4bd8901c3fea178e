/*
 * Checks 2D and 3D boxes and the union of extents, together with the reports raised for reversed
 * corners. Constructors keep the corners as given even when they report them. An empty box is
 * stored with lowerLeft at the largest double and upperRight at its negative; it looks reversed
 * but must not be reported, and growing or uniting it gives just what was added.
 */
#include <gtest/gtest.h>

#include "Core/Math/2D/Bounding2D.h"
#include "Core/Math/3D/Bounding3D.h"
#include "Core/Math/3D/Extent3D.h"
#include "Support/ReportRecorder.h"
#include "Support/TestNames.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace _2d = zet::math::_2d;
namespace _3d = zet::math::_3d;
using zet::test::ReportRecorder;

namespace {
constexpr double largest = std::numeric_limits<double>::max();
std::string const left = "LowerLeft is not left of UpperRight";
std::string const lower = "LowerLeft is not lower than UpperRight";
std::string const nearer = "LowerLeft is not nearer than UpperRight";

// Bitwise, so that a stored NaN compares equal to itself.
bool same(_2d::Point const& a, _2d::Point const& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

struct Bounding2DCase {
    char const* name;
    _2d::Point lowerLeft;
    _2d::Point upperRight;
    std::vector<std::string> reports;
};

class Bounding2DReports : public testing::TestWithParam<Bounding2DCase> {};

TEST_P(Bounding2DReports, ChecksEachAxisAndKeepsTheCorners)
{
    ReportRecorder recorder;
    auto const& c = GetParam();
    _2d::Bounding const b(c.lowerLeft, c.upperRight);
    EXPECT_TRUE(same(b.lowerLeft, c.lowerLeft));
    EXPECT_TRUE(same(b.upperRight, c.upperRight));
    EXPECT_EQ(recorder.messages(), c.reports);
    for (auto const& r : recorder.reports) {
        EXPECT_EQ(r.function, "zet::math::_2d::Bounding::Bounding");
    }
}

// The check is strict and per axis: equal corners pass, x of 2 against 1 gives one message, and
// reversing both axes gives two, x first. NaN raises nothing, as ordered comparisons with NaN are
// false. The last case passes the empty box's corners explicitly, so it is their values that
// exempt them, not the default constructor.
INSTANTIATE_TEST_SUITE_P(Cases, Bounding2DReports,
                         testing::Values(Bounding2DCase{"Ordered", {0, 0}, {1, 1}, {}},
                                         Bounding2DCase{"EqualCorners", {1, 1}, {1, 1}, {}},
                                         Bounding2DCase{"ReversedInX", {2, 0}, {1, 1}, {left}},
                                         Bounding2DCase{"ReversedInXAndY", {2, 2}, {1, 1}, {left, lower}},
                                         Bounding2DCase{"NaNLowerLeft", {NAN, NAN}, {1, 1}, {}},
                                         Bounding2DCase{"Empty", {largest, largest}, {-largest, -largest}, {}}),
                         zet::test::ByName{});

TEST(Bounding2D, EmptyAndGrowth)
{
    ReportRecorder recorder;
    _2d::Bounding const empty;
    EXPECT_EQ(empty.lowerLeft, (_2d::Point{largest, largest}));
    EXPECT_EQ(empty.upperRight, (_2d::Point{-largest, -largest}));
    // From empty, (1, 2) sets both corners to that point. (NaN, -1) leaves x alone and lowers y to
    // -1, then (3, NaN) raises x to 3 and leaves y, so the box ends as (1, -1) to (3, 2).
    auto const grown = empty.grownBy({1, 2}).grownBy({NAN, -1}).grownBy({3, NAN});
    EXPECT_EQ(grown.lowerLeft, (_2d::Point{1, -1}));
    EXPECT_EQ(grown.upperRight, (_2d::Point{3, 2}));
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(Bounding3D, ChecksAllThreeAxes)
{
    ReportRecorder recorder;
    _3d::Bounding const b({5, 5, 5}, {1, 1, 1});
    EXPECT_EQ(recorder.messages(), (std::vector<std::string>{left, lower, nearer}));
    EXPECT_EQ(recorder.reports[0].function, "zet::math::_3d::Bounding::Bounding");
    EXPECT_EQ(b.lowerLeft, (_3d::Point{5, 5, 5}));
    // Default construction must not add to the three reports already recorded.
    _3d::Bounding const empty;
    EXPECT_EQ(recorder.reports.size(), 3u);
    EXPECT_EQ(empty.lowerLeft.z, largest);
}

TEST(Extent3D, UniteWith)
{
    ReportRecorder recorder;
    _3d::Extent a(_3d::Bounding({0, 0, 0}, {1, 1, 1}));
    // Each axis takes the smaller lower and the larger upper value: x gives min(0, -1) = -1 and
    // max(1, 0.5) = 1, y gives 0 and 3, z gives 0 and 1.
    a.uniteWith(_3d::Extent(_3d::Bounding({-1, 2, 0.5}, {0.5, 3, 0.7})));
    EXPECT_EQ(a.bounding.lowerLeft, (_3d::Point{-1, 0, 0}));
    EXPECT_EQ(a.bounding.upperRight, (_3d::Point{1, 3, 1}));

    _3d::Extent empty;
    // Two empty extents unite to an empty one, so the extreme corners must survive for the next
    // union to start from.
    empty.uniteWith(_3d::Extent{});
    EXPECT_EQ(empty.bounding.lowerLeft, (_3d::Point{largest, largest, largest}));
    empty.uniteWith(_3d::Extent(_3d::Bounding({0, 0, 0}, {1, 1, 1})));
    EXPECT_EQ(empty.bounding.upperRight, (_3d::Point{1, 1, 1}));
    EXPECT_TRUE(recorder.reports.empty());

    ReportRecorder inverted;
    _3d::Extent bad;
    bad.bounding = _3d::Bounding{};
    // Assigning the corners directly bypasses the constructor's check, so the messages below can
    // only come from uniteWith. There are three, not six, although both operands are reversed, and
    // min(5, 5) = 5 keeps the corner as it was.
    bad.bounding.lowerLeft = {5, 5, 5};
    bad.bounding.upperRight = {1, 1, 1};
    bad.uniteWith(bad);
    EXPECT_EQ(inverted.messages(), (std::vector<std::string>{left, lower, nearer}));
    EXPECT_EQ(bad.bounding.lowerLeft, (_3d::Point{5, 5, 5}));

    ReportRecorder silent(false);
    bad.uniteWith(bad);
    EXPECT_TRUE(silent.reports.empty());
}
