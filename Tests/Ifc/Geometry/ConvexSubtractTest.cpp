#include <gtest/gtest.h>

#include "Ifc/Geometry/Boolean/ConvexSubtractPrivate.h"
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Support/RegularPrism.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace zet::ifc::geometry {
namespace {

using Box = std::array<double, 6>; // x0, y0, z0, x1, y1, z1

Mesh box(Box const& b)
{
    Mesh m;
    for (int i = 0; i < 8; ++i) {
        m.addPoint({(i & 1) != 0 ? b[3] : b[0], (i & 2) != 0 ? b[4] : b[1], (i & 4) != 0 ? b[5] : b[2]});
    }
    m.addFace({0, 2, 3, 1});
    m.addFace({4, 5, 7, 6});
    m.addFace({0, 1, 5, 4});
    m.addFace({2, 6, 7, 3});
    m.addFace({0, 4, 6, 2});
    m.addFace({1, 3, 7, 5});
    return m;
}

std::vector<Mesh const*> pointersTo(std::vector<Mesh> const& meshes)
{
    std::vector<Mesh const*> pointers;
    for (Mesh const& m : meshes) {
        pointers.push_back(&m);
    }
    return pointers;
}

double area(Mesh const& m)
{
    double total = 0;
    for (std::size_t f = 0; f < m.faceCount(); ++f) {
        Vector3 const n = newellNormal(m.points, m.loop(f, 0));
        double const length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (std::size_t k = 0; k < m.loopCount(f); ++k) {
            Vector3 const l = newellNormal(m.points, m.loop(f, k));
            total += (l[0] * n[0] + l[1] * n[1] + l[2] * n[2]) / length / 2;
        }
    }
    return total;
}

// A wall 4000 long, 200 thick, 3000 high, and openings in it, each row with the volume the formula gives.
struct Case {
    std::string name;
    std::vector<Box> openings;
    double removed; // volume the openings take from the wall
    std::size_t faces;
};

Box const wall{0, 0, 0, 4000, 200, 3000};
double const wallVolume = 4000. * 200. * 3000.;

std::vector<Case> const cases = {
    {"through, flush with both faces", {{1000, 0, 900, 2000, 200, 2100}}, 1000. * 200 * 1200, 6 + 4},
    {"through, standing out of both faces", {{1000, -100, 900, 2000, 300, 2100}}, 1000. * 200 * 1200, 6 + 4},
    {"blind recess flush with the front", {{1000, 0, 900, 2000, 120, 2100}}, 1000. * 120 * 1200, 6 + 5},
    {"door from the floor", {{500, -10, -10, 1400, 210, 2100}}, 900. * 200 * 2100, 7 + 3},
    {"at the top corner", {{-100, -50, 2500, 600, 250, 3100}}, 600. * 200 * 500, 8},
    {"two overlapping",
     {{1000, 0, 900, 2000, 200, 2100}, {1500, -20, 1500, 2500, 220, 2700}},
     (2. * 1000 * 1200 - 500. * 600) * 200,
     6 + 8},
    {"wider than the wall: two pieces", {{-100, -100, 1000, 4100, 300, 2000}}, 4000. * 1000 * 200, 12},
    {"side by side, sharing a face",
     {{1000, 0, 900, 2000, 200, 2100}, {2000, 0, 900, 2600, 200, 2100}},
     1600. * 200 * 1200,
     6 + 4},
    {"a cavity inside", {{1000, 50, 900, 2000, 150, 2100}}, 1000. * 100 * 1200, 6 + 6},
    {"touching the back from outside", {{1000, 200, 900, 2000, 400, 2100}}, 0, 6},
    {"missing the wall", {{5000, 0, 0, 6000, 200, 3000}}, 0, 6},
};

// Turns a mesh about an axis off the coordinate axes and moves it: flush faces meet only up to rounding.
Mesh turned(Mesh m)
{
    double const a = 0.7;
    double const c = std::cos(a);
    double const s = std::sin(a);
    // About (1, 1, 1) / √3 (Rodrigues), then moved.
    double const k = 1 / std::sqrt(3.);
    double const t = 1 - c;
    double const d = t * k * k + c; // the diagonal
    double const p = t * k * k + s * k;
    double const q = t * k * k - s * k;
    Transform const rotation{d, p, q, q, d, p, p, q, d, 1234.5, -678.25, 91.125};
    m.transform(rotation);
    return m;
}

TEST(ConvexSubtract, GivesTheExactCutsSolidForEveryCaseAndTheSameTurned)
{
    // Turned, the faces meant flush meet only up to rounding: the exact cut then leaves films (seen here: a face the
    // size of the opening, and more faces), the cut by planes must not; so the turned result is checked against the
    // straight one, and the straight one against the exact cut.
    for (Case const& c : cases) {
        double straightArea = 0;
        for (bool const turn : {false, true}) {
            SCOPED_TRACE(c.name + (turn ? ", turned" : ""));
            Mesh const body = turn ? turned(box(wall)) : box(wall);
            std::vector<Mesh> tools;
            for (Box const& b : c.openings) {
                tools.push_back(turn ? turned(box(b)) : box(b));
            }
            std::vector<Mesh const*> const pointers = pointersTo(tools);
            std::optional<Mesh> const fast = subtractConvex(body, pointers);
            ASSERT_TRUE(fast.has_value());
            EXPECT_TRUE(fast->closed);
            EXPECT_TRUE(edgesPairUp(*fast));
            EXPECT_NEAR(signedVolume(*fast), wallVolume - c.removed, wallVolume * 1e-9);
            EXPECT_EQ(fast->faceCount(), c.faces);
            if (turn) {
                EXPECT_NEAR(area(*fast), straightArea, straightArea * 1e-9);
                continue;
            }
            straightArea = area(*fast);
            if (booleansAvailable()) {
                SubtractOutcome const exact = subtractExactly(body, pointers);
                ASSERT_TRUE(exact.mesh.has_value()) << exact.fault;
                EXPECT_NEAR(straightArea, area(*exact.mesh), straightArea * 1e-9);
                EXPECT_EQ(fast->faceCount(), exact.mesh->faceCount());
            }
        }
    }
}

TEST(ConvexSubtract, AWallOfManyWindowsIsCutInPiecesAndJoinedWhole)
{
    // Enough windows for the wall to be cut in pieces between them and joined again, one pair overlapping (no gap
    // between them), one window standing out of both faces: the exact cut's solid, the wall's faces whole.
    std::size_t const count = 12;
    Mesh const body = box({0, 0, 0, 1000. * count, 200, 3000});
    std::vector<Mesh> tools;
    for (std::size_t i = 0; i < count; ++i) {
        double const x = 1000. * static_cast<double>(i);
        tools.push_back(box({x + 200, i == 3 ? -50. : 0., 900, x + 800, i == 3 ? 250. : 200., 2100}));
    }
    tools.push_back(box({5600, 0, 1500, 6300, 200, 2400})); // joins the windows at 5200 and 6200
    std::vector<Mesh const*> const pointers = pointersTo(tools);
    std::optional<Mesh> const fast = subtractConvex(body, pointers);
    ASSERT_TRUE(fast.has_value());
    EXPECT_TRUE(edgesPairUp(*fast));
    double const removed = (static_cast<double>(count) * 600 * 1200 + 700 * 900 - 200 * 600 - 100 * 600) * 200;
    EXPECT_NEAR(signedVolume(*fast), 12000. * 200 * 3000 - removed, 1e-3);
    std::size_t holed = 0;
    for (std::size_t f = 0; f < fast->faceCount(); ++f) {
        holed += fast->loopCount(f) > 1 ? 1 : 0;
    }
    EXPECT_EQ(holed, 2u) << "front and back, one face each with every hole";
    if (booleansAvailable()) {
        SubtractOutcome const exact = subtractExactly(body, pointers);
        ASSERT_TRUE(exact.mesh.has_value()) << exact.fault;
        EXPECT_NEAR(area(*fast), area(*exact.mesh), area(*exact.mesh) * 1e-9);
        EXPECT_EQ(fast->faceCount(), exact.mesh->faceCount());
    }
}

TEST(ConvexSubtract, ASlabWhoseHolesOverlapAlongOneSideIsCutAcrossTheOther)
{
    // Rows of holes, each row shifted by half a hole: along x they leave no gap, along y they do.
    Mesh const slab = box({0, 0, 0, 10000, 10000, 200});
    std::vector<Mesh> tools;
    for (int row = 0; row < 4; ++row) {
        for (int i = 0; i < 8; ++i) {
            double const x = 1000. * i + 500. * (row % 2) + 100;
            double const y = 2000. * row + 500;
            tools.push_back(box({x, y, -100, x + 800, y + 1000, 300}));
        }
    }
    std::vector<Mesh const*> const pointers = pointersTo(tools);
    std::optional<Mesh> const fast = subtractConvex(slab, pointers);
    ASSERT_TRUE(fast.has_value());
    EXPECT_TRUE(edgesPairUp(*fast));
    EXPECT_NEAR(signedVolume(*fast), (1e8 - 32 * 800. * 1000.) * 200, 1e-3);
    EXPECT_EQ(fast->faceCount(), 6 + 4 * tools.size());
}

TEST(ConvexSubtract, RandomOpeningsOnAGridLeaveTheVolumeOfTheCellsNoneHolds)
{
    // Boxes on a grid of 100, so that faces coincide, touch and overlap in every way: the result's volume is that of
    // the wall's cells that no opening holds, and it is closed; a configuration the cut refuses goes to the exact cut.
    std::mt19937 random(7);
    auto const grid = [&](int low, int high) { return 100. * std::uniform_int_distribution<int>(low, high)(random); };
    std::size_t cut = 0;
    for (int round = 0; round < 500; ++round) {
        Mesh const body = box({0, 0, 0, 2000, 200, 1000});
        std::vector<Box> openings;
        for (int i = std::uniform_int_distribution<int>(1, 8)(random); i > 0; --i) {
            double const x = grid(-2, 19);
            double const y = grid(-1, 1);
            double const z = grid(-2, 9);
            openings.push_back({x, y, z, x + grid(1, 8), std::max(y + 100, grid(1, 3)), z + grid(1, 6)});
        }
        std::vector<Mesh> tools;
        for (Box const& b : openings) {
            tools.push_back(box(b));
        }
        std::vector<Mesh const*> const pointers = pointersTo(tools);
        std::optional<Mesh> const fast = subtractConvex(body, pointers);
        if (!fast) {
            continue;
        }
        ++cut;
        double cells = 0;
        for (int i = 0; i < 20 * 2 * 10; ++i) {
            std::array<double, 3> const centre{100. * (i % 20) + 50, 100. * (i / 20 % 2) + 50, 100. * (i / 40) + 50};
            bool const held = std::any_of(openings.begin(), openings.end(), [&](Box const& b) {
                return b[0] < centre[0] && centre[0] < b[3] && b[1] < centre[1] && centre[1] < b[4] &&
                       b[2] < centre[2] && centre[2] < b[5];
            });
            cells += held ? 0 : 1;
        }
        ASSERT_NEAR(signedVolume(*fast), cells * 1e6, 1e-3) << "round " << round;
        ASSERT_TRUE(edgesPairUp(*fast)) << "round " << round;
    }
    EXPECT_GT(cut, 400u) << "the common case takes the cut by planes";
}

TEST(ConvexSubtract, ARoundToolLeavesSmoothFacesAndOneFaceWithAHoleEachSide)
{
    // A 24-sided drill through a block: its facets come out smooth, the block's faces one each with the hole, and no
    // corner is left where a facet's plane crossed an edge of the block the drill does not reach.
    std::size_t const n = 24;
    Mesh const drill = testing::regularPrism(n, 3, 1, 0, -1, 6, true);
    Mesh const block = box({-10, -10, 0, 10, 10, 5});
    Mesh const* tools[] = {&drill};
    std::optional<Mesh> const m = subtractConvex(block, tools);
    ASSERT_TRUE(m.has_value());
    std::size_t smooth = 0;
    std::size_t holed = 0;
    for (std::size_t f = 0; f < m->faceCount(); ++f) {
        smooth += m->faceSmooth[f];
        holed += m->loopCount(f) == 2 ? 1 : 0;
    }
    EXPECT_EQ(smooth, n);
    EXPECT_EQ(holed, 2u);
    EXPECT_EQ(m->faceCount(), 6 + n);
    EXPECT_EQ(m->indices.size(), 2 * n + 4 * n + 6 * 4) << "hole loops, facets and the block's own corners";
    double const drillArea = 0.5 * static_cast<double>(n) * 9 * std::sin(2 * std::numbers::pi / static_cast<double>(n));
    EXPECT_NEAR(signedVolume(*m), 20. * 20. * 5. - drillArea * 5, 1e-9);
}

TEST(ConvexSubtract, LeavesWhatIsNotConvexToTheExactCut)
{
    // An L-shaped prism: a closed solid, not convex.
    std::vector<std::array<double, 2>> const outline{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    Mesh lShape;
    for (double const z : {0., 5.}) {
        for (auto const& c : outline) {
            lShape.addPoint({c[0], c[1], z});
        }
    }
    lShape.beginFace();
    lShape.addLoop(std::vector<std::uint32_t>{5, 4, 3, 2, 1, 0});
    lShape.beginFace();
    lShape.addLoop(std::vector<std::uint32_t>{6, 7, 8, 9, 10, 11});
    for (std::uint32_t i = 0; i < 6; ++i) {
        lShape.addFace({i, (i + 1) % 6, 6 + (i + 1) % 6, 6 + i});
    }
    ASSERT_TRUE(edgesPairUp(lShape));
    Mesh const hole = box({1, 1, -1, 2, 2, 6});
    Mesh open = box({1, 1, -1, 2, 2, 6});
    open.faceStarts.pop_back(); // a tube open on one side
    open.faceSmooth.pop_back();
    Mesh inward = hole;
    reverseLoops(inward);
    Mesh const body = box({0, 0, 0, 10, 10, 5});
    Mesh const* toL[] = {&lShape};
    Mesh const* toHole[] = {&hole};
    Mesh const* toOpen[] = {&open};
    Mesh const* toInward[] = {&inward};
    EXPECT_FALSE(subtractConvex(body, toL).has_value()) << "a tool that is not convex";
    EXPECT_FALSE(subtractConvex(lShape, toHole).has_value()) << "a body that is not convex";
    EXPECT_FALSE(subtractConvex(body, toOpen).has_value()) << "a tool that is not closed";
    std::optional<Mesh> const fromInward = subtractConvex(body, toInward);
    ASSERT_TRUE(fromInward.has_value()) << "a tool wound inward is the solid it bounds";
    EXPECT_NEAR(signedVolume(*fromInward), 500. - 5., 1e-9);
}

} // namespace
} // namespace zet::ifc::geometry
