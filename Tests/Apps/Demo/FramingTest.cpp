#include "Framing.h"

#include <gtest/gtest.h>

#include "CubeFixture.h"
#include "FeatureEdges.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zet::demo {
namespace {

PartBounds box(double x, double y, double z, double size = 1.0)
{
    return {{x, y, z}, {x + size, y + size, z + size}};
}

TEST(FramedParts, LeavesOutOnlyPartsFarFromAllTheRest)
{
    struct Case {
        char const* what;
        std::vector<PartBounds> parts;
        std::vector<bool> kept;
    };
    std::vector<Case> cases{
        {"a small part far off",
         {box(0, 0, 0), box(2, 0, 0), box(4, 0, 0), box(0, 2, 0), box(500, 800, 0, 0.3)},
         {true, true, true, true, false}},
        {"a part close by",
         {box(0, 0, 0), box(2, 0, 0), box(4, 0, 0), box(0, 2, 0), box(6, 0, 0, 0.5)},
         {true, true, true, true, true}},
        // Two halves alike: neither is an outlier.
        {"two clusters", {box(0, 0, 0), box(1, 0, 0), box(900, 0, 0), box(901, 0, 0)}, {true, true, true, true}},
        {"two parts", {box(0, 0, 0), box(1000, 0, 0, 0.1)}, {true, true}},
        // A terrain under a building weighs most: the building on it stays.
        {"a large part",
         {box(-500, -500, -1, 1000), box(0, 0, 0), box(3, 0, 0), box(6, 0, 0)},
         {true, true, true, true}},
        {"not finite", {box(0, 0, 0), box(1, 0, 0), box(2, 0, 0), {{NAN, 0, 0}, {1, 1, 1}}}, {true, true, true, false}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(framedParts(c.parts), c.kept) << c.what;
    }
}

TEST(LongAxis, FoundForALongModelOnlyAlongItsLength)
{
    std::vector<PartBounds> row;
    for (int i = 0; i < 50; ++i) {
        row.push_back(box(0.6 * 10 * i, 0.8 * 10 * i, 0, 2.0));
    }
    auto const axis = longAxisOf(row, {});
    ASSERT_TRUE(axis);
    EXPECT_NEAR(std::abs(axis->x * 0.6 + axis->y * 0.8), 1.0, 1e-6);

    // One long part on its own is long too; a square grid is not.
    EXPECT_TRUE(longAxisOf(std::vector<PartBounds>{{{0, 0, 0}, {1200, 4, 1}}}, {}));
    std::vector<PartBounds> grid;
    for (int i = 0; i < 100; ++i) {
        grid.push_back(box(i % 10, i / 10, 0, 0.5));
    }
    EXPECT_FALSE(longAxisOf(grid, {}));
    EXPECT_FALSE(longAxisOf({}, {}));

    // Seen across: the long axis lies along the picture's width, the eye above.
    ViewDirection const across = viewDirection(View::iso, axis);
    math::_3d::Vector const right = across.up.cross(across.back);
    EXPECT_NEAR(std::abs(right.dot(*axis)), 1.0, 1e-9);
    EXPECT_GT(across.back.z, 0.5);
}

TEST(FeatureEdges, KeepsCreasesAndBordersAndDropsFlatSeams)
{
    // The cube welded: eight corners, twelve edges, and six face diagonals that are flat seams.
    Mesh const cube = test::cube(1.0);
    std::vector<std::array<float, 3>> corners;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (auto const& t : cube.triangles) {
        std::array<std::uint32_t, 3> welded{};
        for (std::size_t k = 0; k < 3; ++k) {
            auto const& p = cube.positions[t[k]];
            auto const at = std::find(corners.begin(), corners.end(), p);
            welded[k] = static_cast<std::uint32_t>(at - corners.begin());
            if (at == corners.end()) {
                corners.push_back(p);
            }
        }
        triangles.push_back(welded);
    }
    ASSERT_EQ(corners.size(), 8u);
    EXPECT_EQ(featureEdges(corners, triangles).size(), 12u);

    // A flat square: its four borders; a fold of 20 degrees is no crease, one of 40 degrees is.
    std::vector<std::array<float, 3>> const square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<std::array<std::uint32_t, 3>> const two{{0, 1, 2}, {0, 2, 3}};
    EXPECT_EQ(featureEdges(square, two).size(), 4u);
    for (double const degrees : {20.0, 40.0}) {
        double const a = degrees * M_PI / 180;
        std::vector<std::array<float, 3>> fold{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        fold.push_back({1.0f + static_cast<float>(std::cos(a)), 0.5f, static_cast<float>(std::sin(a))});
        std::vector<std::array<std::uint32_t, 3>> const faces{{0, 1, 2}, {0, 2, 3}, {1, 4, 2}};
        EXPECT_EQ(featureEdges(fold, faces).size(), degrees < 30 ? 5u : 6u) << degrees;
    }
    // A T-junction: the left half's edge along x = 1 meets two edges of the right half; only the outline is sharp.
    std::vector<std::array<float, 3>> const halves{{0, 0, 0}, {1, 0, 0}, {1, 1, 0},   {0, 1, 0},
                                                   {2, 0, 0}, {2, 1, 0}, {1, 0.5f, 0}};
    std::vector<std::array<std::uint32_t, 3>> const split{{0, 1, 2}, {0, 2, 3}, {1, 4, 6}, {6, 4, 5}, {6, 5, 2}};
    EXPECT_EQ(featureEdges(halves, split).size(), 6u);

    // Out of range and zero-area triangles are passed over.
    EXPECT_TRUE(featureEdges(square, std::vector<std::array<std::uint32_t, 3>>{{0, 1, 9}, {0, 1, 1}}).empty());
}

} // namespace
} // namespace zet::demo
