/*
 * Checks polygon tessellation on three levels: the GLU callbacks of the recorder driven by hand,
 * single runs of contours through GLU, and whole polygonal face sets. Since GLU chooses the
 * triangles, most runs through it are judged by the vertex indices used and the area covered,
 * while splits made without GLU are compared triangle by triangle. The tests touch state that lies
 * outside their own objects, namely the report handler, the switch for reports and the current
 * tolerances, so each change is held by a scope object or put back by hand. One tesselator often
 * serves several runs in a row, which also shows that a failed run does not spoil the next.
 */
#include "Generate/Draw/Tesselator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Core/Assert/Assert.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/OpenGLTesselatorPrivate.h"
#include "Support/ReportRecorder.h"
#include "Support/TestNames.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace zet::generate::draw {
namespace {

using math::Epsilon;
using math::_3d::Point;
using math::_3d::Vector;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Triangle = std::array<std::uint32_t, 3>;
using Contours = std::vector<std::vector<Point>>;

// Both texts are compared with reported messages, so they have to match the tesselator's wording
// to the letter. The first is only a beginning: GLU's own explanation, such as "a coordinate is
// too large", follows it.
constexpr char const* gluErrorPrefix = "ZetOpenGLVisitor::vError: OpenGL tesselation error: ";
constexpr char const* failedToTesselate = "Failed to tesselate polygon";

double triangleArea(Point const& a, Point const& b, Point const& c)
{
    // The length has no sign, so a triangle wound the wrong way still counts as positive; winding
    // is checked only where triangles are compared index by index. Corners (0,0,0), (2,0,0),
    // (0,2,0) give a cross product of length 4 and an area of 2.
    return 0.5 * (b - a).cross(c - a).length();
}

// Area of a planar loop, whatever its plane: half the length of Newell's normal.
double loopArea(std::vector<Point> const& loop)
{
    Vector n;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        Point const& p = loop[i];
        // The remainder pairs the last point with the first and so closes the loop. An empty loop
        // never gets here, so there is no division by zero.
        Point const& q = loop[(i + 1) % loop.size()];
        // For the unit square (0,0), (1,0), (1,1), (0,1) only the edge from (1,1) to (0,1) adds to
        // z, by (1 - 0) * (1 + 1) = 2, which halves to the area 1.
        n += Vector{(p.y - q.y) * (p.z + q.z), (p.z - q.z) * (p.x + q.x), (p.x - q.x) * (p.y + q.y)};
    }
    // The result is positive for either direction of the loop, which is why callers subtract a
    // hole's area whichever way the hole runs.
    return 0.5 * n.length();
}

// Areas are added without sign, so an overlap raises the sum and a gap lowers it; a match with the
// expected area therefore speaks for a proper cover. The indices are not checked and must lie
// within points.
double totalArea(std::vector<Triangle> const& triangles, std::vector<Point> const& points)
{
    double area = 0.0;
    for (auto const& t : triangles) {
        area += triangleArea(points[t[0]], points[t[1]], points[t[2]]);
    }
    return area;
}

std::set<std::uint32_t> usedIndices(std::vector<Triangle> const& triangles)
{
    // The ordered set drops the repeats of shared corners and keeps the largest index at its end,
    // which the crossing test reads through rbegin.
    std::set<std::uint32_t> used;
    for (auto const& t : triangles) {
        used.insert(t.begin(), t.end());
    }
    return used;
}

// The points a run's triangles refer to: its contours in order, then the points it created.
std::vector<Point> runPoints(Tesselator::Params const& params)
{
    std::vector<Point> points;
    for (auto const& contour : params.contours) {
        points.insert(points.end(), contour.begin(), contour.end());
    }
    // New points are present only if a run created some. With 8 input points and 2 new ones the
    // latter take the places 8 and 9, matching the numbers that combine hands out. Call this after
    // the run, or only the contours are returned.
    if (params.newPoints) {
        points.insert(points.end(), params.newPoints->begin(), params.newPoints->end());
    }
    return points;
}

// A host whose report handler throws: nothing of it may pass through GLU.
class ThrowingReports {
public:
    // The members are initialised in the order they are declared: the old switch is read first,
    // then the handler is exchanged and the old one kept for the destructor.
    ThrowingReports()
        : wasEnabled_(assert::Assert::isEnabled()),
          previous_(assert::Assert::setHandler([](assert::AssertInfo const&) { throw std::runtime_error("host"); }))
    {
        // Reports are switched on whatever the state before, since the test depends on the handler
        // being called.
        assert::Assert::setEnabled(true);
    }
    ~ThrowingReports()
    {
        assert::Assert::setHandler(previous_);
        assert::Assert::setEnabled(wasEnabled_);
    }
    // A copy would put the old handler back a second time, possibly over one installed in between.
    ThrowingReports(ThrowingReports const&) = delete;
    ThrowingReports& operator=(ThrowingReports const&) = delete;

private:
    bool wasEnabled_;
    assert::Assert::Handler previous_;
};

// ---------------------------------------------------------------------------------------------------------------
// Unrolling of GLU's primitives, driven directly: GLU alone decides which primitives it hands out.

struct UnrollCase {
    char const* name;
    std::uint32_t primitive;
    std::vector<std::uint32_t> vertices;
    // Triangles in the exact order and with the exact first corner expected, so a change of
    // winding shows as well as a wrong vertex.
    std::vector<Triangle> expected;
};

class Unrolling : public ::testing::TestWithParam<UnrollCase> {};

TEST_P(Unrolling, EmitsTheTrianglesOfThePrimitive)
{
    // Params refers to its contours rather than copying them, so even an empty list needs a name
    // and must outlive the params.
    Contours const none;
    Tesselator::Params params{none};
    OpenGLTesselator record;
    // The recorder writes its triangles into these params, so they have to be set before the first
    // primitive begins.
    record.params = &params;
    record.begin(GetParam().primitive);
    for (std::uint32_t v : GetParam().vertices) {
        record.vertex(v);
    }
    record.end();
    // In a strip every second triangle has its last two corners swapped to keep the winding: 10,
    // 11, 12, 13 gives (10, 11, 12) and then (11, 13, 12). A fan keeps 10 as the first corner
    // throughout. Vertices that do not complete a triangle are dropped, as 16 is in the first
    // case.
    EXPECT_EQ(params.triangles, GetParam().expected);
}

// P, Q, R, S, T, U = 10, 11, 12, 13, 14, 15.
INSTANTIATE_TEST_SUITE_P(
    Tesselator, Unrolling,
    ::testing::Values(
        UnrollCase{"Triangles", glPrimitive::triangles, {10, 11, 12, 13, 14, 15, 16}, {{10, 11, 12}, {13, 14, 15}}},
        UnrollCase{"Strip",
                   glPrimitive::triangleStrip,
                   {10, 11, 12, 13, 14, 15},
                   {{10, 11, 12}, {11, 13, 12}, {12, 13, 14}, {13, 15, 14}}},
        UnrollCase{"Fan", glPrimitive::triangleFan, {10, 11, 12, 13, 14}, {{10, 11, 12}, {10, 12, 13}, {10, 13, 14}}},
        UnrollCase{"TooShort", glPrimitive::triangleStrip, {10, 11}, {}}),
    test::ByName{});

TEST(TesselatorUnrolling, EachBeginStartsAfresh)
{
    Contours const none;
    Tesselator::Params params{none};
    OpenGLTesselator record;
    record.params = &params;
    record.begin(glPrimitive::triangles);
    record.vertex(1);
    record.vertex(2); // left incomplete
    // No end is called in between, so begin itself has to forget 1 and 2. Otherwise the next
    // vertex would complete a triangle (1, 2, 3).
    record.begin(glPrimitive::triangleStrip);
    for (std::uint32_t v : {3, 4, 5, 6}) {
        record.vertex(v);
    }
    record.begin(glPrimitive::triangleStrip); // a second strip counts its parity from the start again
    // Vertices 5 and 6 of the first strip must not be carried over either: the first triangle here
    // is (7, 8, 9), not one that starts with older vertices.
    for (std::uint32_t v : {7, 8, 9, 10}) {
        record.vertex(v);
    }
    EXPECT_THAT(params.triangles,
                ElementsAre(Triangle{3, 4, 5}, Triangle{4, 6, 5}, Triangle{7, 8, 9}, Triangle{8, 10, 9}));
}

TEST(TesselatorUnrolling, CombineNumbersNewPointsAfterTheInput)
{
    OpenGLTesselator record;
    // The index returned is the input count plus the number of points created so far: 7 + 0 for
    // the first call and 7 + 1 for the second.
    record.inputPointCount = 7;
    EXPECT_EQ(record.combine({1, 2, 3}), 7u);
    EXPECT_EQ(record.combine({4, 5, 6}), 8u);
    EXPECT_THAT(record.newPoints, ElementsAre(Point{1, 2, 3}, Point{4, 5, 6}));
}

// ---------------------------------------------------------------------------------------------------------------
// Runs through GLU.

TEST(TesselatorRun, PointsInsideAStraightRunKeepTheirNumberButAreNotPassed)
{
    // The point (1,0,0) is entered and left in the same direction, so it is dropped before GLU
    // sees it. The points after it are not renumbered: the square is made of 0, 2, 3 and 4.
    Contours const contours{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}};
    Tesselator tesselator;
    Tesselator::Params params{contours};
    ASSERT_TRUE(tesselator.tesselate(params));
    EXPECT_EQ(usedIndices(params.triangles), (std::set<std::uint32_t>{0, 2, 3, 4}));
    // Without crossings the optional stays empty rather than holding an empty list.
    EXPECT_FALSE(params.newPoints.has_value());
    EXPECT_NEAR(totalArea(params.triangles, runPoints(params)), 4.0, 1e-12);
}

TEST(TesselatorRun, CoarseToleranceIsCappedForTheFilterAndRestoredAfterwards)
{
    // In and out directions at (1, 0.0005) differ by 0.001 in y: a bend under 0.0001, straight under 0.01.
    Contours const contours{{{0, 0, 0}, {1, 0.0005, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}};
    // The host's tolerance is coarse enough to call the bend straight. If the filter used it as it
    // stands, point 1 would vanish from the triangles.
    Epsilon::Scope const coarse(&Epsilon::coordinate, 0.01);
    Tesselator tesselator;
    Tesselator::Params params{contours};
    ASSERT_TRUE(tesselator.tesselate(params));
    EXPECT_TRUE(usedIndices(params.triangles).contains(1));
    // The bend cuts a triangle of base 2 and height 0.0005, hence area 0.0005, off the square of
    // area 4. The bound of 1e-12 is tight enough to notice its loss.
    EXPECT_NEAR(totalArea(params.triangles, runPoints(params)), 4.0 - 0.0005, 1e-12);
    // Compared exactly, because the old value has to be put back as it was and not computed anew.
    EXPECT_EQ(Epsilon::current().coordinate, 0.01);
}

TEST(TesselatorRun, HostSeesItsOwnToleranceWhenGluReportsDuringTheFilter)
{
    // The coordinate 1e200 is beyond what GLU accepts and so provokes a report during the run.
    Contours const contours{{{0, 0, 0}, {1, 0, 0}, {1e200, 1, 0}, {0, 1, 0}}};
    Epsilon::Scope const coarse(&Epsilon::coordinate, 0.01);
    std::vector<double> seen;
    // The handler reads the tolerance at the moment of the report, which is the only time a
    // lowered value could leak out to the host.
    auto const previous = assert::Assert::setHandler(
        [&seen](assert::AssertInfo const&) { seen.push_back(Epsilon::current().coordinate); });
    bool const wasEnabled = assert::Assert::isEnabled();
    assert::Assert::setEnabled(true);
    Tesselator tesselator;
    Tesselator::Params params{contours};
    bool const succeeded = tesselator.tesselate(params);
    // Handler and switch go back before any check, since a failing ASSERT leaves the test at once
    // and the handler would then refer to the vanished list.
    assert::Assert::setHandler(previous);
    assert::Assert::setEnabled(wasEnabled);

    EXPECT_FALSE(succeeded);
    ASSERT_EQ(seen.size(), 1u);
    // The host finds its own 0.01 here, not the 0.0001 that the filter works with.
    EXPECT_EQ(seen[0], 0.01);
}

TEST(TesselatorRun, CrossingContoursCreatePointsNumberedAfterTheInput)
{
    // Two overlapping squares; under the odd rule their overlap is a hole.
    Contours const contours{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}};
    Tesselator tesselator;
    Tesselator::Params params{contours};
    // Each square has area 4 and the overlap has area 1. The odd rule leaves out the overlap from
    // both, so 4 + 4 - 2 * 1 = 6 is the area expected below.
    ASSERT_TRUE(tesselator.tesselate(params));
    ASSERT_TRUE(params.newPoints.has_value());
    ASSERT_EQ(params.newPoints->size(), 2u);
    // The outlines cross at (2,1) and (1,2). They are compared as a set because the order in which
    // GLU creates them is not part of the contract.
    EXPECT_EQ((std::set<std::pair<double, double>>{{(*params.newPoints)[0].x, (*params.newPoints)[0].y},
                                                   {(*params.newPoints)[1].x, (*params.newPoints)[1].y}}),
              (std::set<std::pair<double, double>>{{2, 1}, {1, 2}}));
    auto const used = usedIndices(params.triangles);
    EXPECT_TRUE(used.contains(8));
    EXPECT_TRUE(used.contains(9));
    // With 8 input points and 2 new ones, 9 is the highest index a triangle may use.
    EXPECT_EQ(*used.rbegin(), 9u);
    EXPECT_NEAR(totalArea(params.triangles, runPoints(params)), 6.0, 1e-12);
}

TEST(TesselatorRun, ASecondRunOnTheSameParamsAppendsAndKeepsEarlierNewPoints)
{
    Contours contours{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}};
    Tesselator tesselator;
    Tesselator::Params params{contours};
    ASSERT_TRUE(tesselator.tesselate(params));
    // Copies are needed because the second run appends to the same list. The triangles of the
    // first run still index the first contours, so they no longer fit the points of params after
    // the contours change.
    auto const firstTriangles = params.triangles;
    auto const firstNewPoints = params.newPoints;

    // Assigning to the same object is enough to give params new contours, because it refers to
    // them.
    contours = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    ASSERT_TRUE(tesselator.tesselate(params));
    ASSERT_EQ(params.triangles.size(), firstTriangles.size() + 1);
    EXPECT_TRUE(std::equal(firstTriangles.begin(), firstTriangles.end(), params.triangles.begin()));
    auto last = params.triangles.back();
    // GLU may start the triangle at any corner, so the indices are sorted before the comparison.
    std::sort(last.begin(), last.end());
    EXPECT_EQ(last, (Triangle{0, 1, 2}));
    EXPECT_EQ(params.newPoints, firstNewPoints);
}

TEST(TesselatorRun, DegenerateContoursGiveNoTriangles)
{
    Tesselator tesselator;
    // The cases are no contour, an empty contour, one point, two points and three points in a
    // line. None of them encloses an area, and that counts as success with nothing to add, not as
    // a failure.
    for (Contours const& contours : {Contours{}, Contours{{}}, Contours{{{1, 1, 1}}}, Contours{{{0, 0, 0}, {1, 0, 0}}},
                                     Contours{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}}}) {
        Tesselator::Params params{contours};
        EXPECT_TRUE(tesselator.tesselate(params));
        EXPECT_THAT(params.triangles, IsEmpty());
    }
}

TEST(TesselatorRun, HugeAndInfiniteCoordinatesAreReportedByGlu)
{
    double const inf = std::numeric_limits<double>::infinity();
    // The bad values cover x, y and z and both signs. GLU accepts magnitudes up to 1e150, so 1e151
    // lies only a little beyond the limit.
    for (Point const bad : {Point{1e200, 1, 0}, Point{-inf, 1, 0}, Point{1, inf, 0}, Point{1, 1, 1e151}}) {
        Contours const contours{{{0, 0, 0}, {1, 0, 0}, bad, {0, 1, 0}}};
        test::ReportRecorder reports;
        Tesselator tesselator;
        Tesselator::Params params{contours};
        EXPECT_FALSE(tesselator.tesselate(params));
        // Exactly one report is expected for each run. The check must stop the test on a mismatch,
        // as the next lines read the first report.
        ASSERT_EQ(reports.reports.size(), 1u);
        EXPECT_EQ(reports.reports[0].message, std::string(gluErrorPrefix) + "a coordinate is too large");
        EXPECT_EQ(reports.reports[0].function, "zet::generate::draw::OpenGLTesselator::error");
    }
}

TEST(TesselatorRun, NaNNeverReachesGluAndFailsWithoutAReport)
{
    // NaN compares false with every limit, so a test for values above or below a range does not
    // notice it. It has to be looked for separately before the points are passed on.
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Point> const square{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    Tesselator tesselator;
    for (std::size_t at = 0; at < 5; ++at) {
        Contours contours{square, {{1, 1, 0}, {1, 2, 0}, {2, 2, 0}, {2, 1, 0}}};
        // Positions 0..3 spoil the outer loop, position 4 the hole.
        (at < 4 ? contours[0][at].y : contours[1][2].z) = nan;
        test::ReportRecorder reports;
        Tesselator::Params params{contours};
        // The caller learns of the failure from the return value alone. The checks below also make
        // sure that no triangles or new points of a half finished run remain in params.
        EXPECT_FALSE(tesselator.tesselate(params)) << at;
        EXPECT_THAT(reports.reports, IsEmpty());
        EXPECT_THAT(params.triangles, IsEmpty());
        EXPECT_FALSE(params.newPoints.has_value());
    }
    // A failed run leaves no trace in the next.
    Contours const good{square};
    Tesselator::Params params{good};
    EXPECT_TRUE(tesselator.tesselate(params));
    // The same tesselator is used on purpose, after five failures. A square left over from them or
    // a wrong state would change the count of two triangles.
    EXPECT_EQ(params.triangles.size(), 2u);
}

TEST(TesselatorRun, ExceptionRaisedInsideACallbackStaysThereAndFailsTheRun)
{
    Contours const bad{{{0, 0, 0}, {1, 0, 0}, {1e200, 1, 0}, {0, 1, 0}}};
    Contours const good{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    Tesselator tesselator;
    {
        // The block ends the life of the throwing handler before the good run starts.
        ThrowingReports const throwing;
        Tesselator::Params params{bad};
        // It starts as true, so the check below also fails if the call never assigns a result. GLU
        // is a C library, and an exception must not unwind through its frames.
        bool succeeded = true;
        EXPECT_NO_THROW(succeeded = tesselator.tesselate(params));
        EXPECT_FALSE(succeeded);
        // The rest of the run is ignored once a callback faulted.
        EXPECT_THAT(params.triangles, IsEmpty());
    }
    Tesselator::Params params{good};
    EXPECT_TRUE(tesselator.tesselate(params));
    EXPECT_EQ(params.triangles.size(), 1u);
}

TEST(TesselatorRun, MovedTesselatorsKeepWorking)
{
    Contours const contours{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    Tesselator first;
    Tesselator::Params warmUp{contours};
    // The first run makes sure that what is moved afterwards has already been used, not merely
    // constructed.
    ASSERT_TRUE(first.tesselate(warmUp));
    Tesselator second(std::move(first));
    Tesselator third;
    // This covers assignment onto a tesselator that already holds a state of its own.
    third = std::move(second);
    // The two moved-from objects are included: they have to remain fully usable, not just
    // destructible.
    for (Tesselator* t : {&first, &second, &third}) {
        Tesselator::Params params{contours};
        EXPECT_TRUE(t->tesselate(params));
        EXPECT_EQ(params.triangles.size(), 1u);
    }
}

TEST(TesselatorRun, IntoAFaceSetAppendsTrianglesAndNewPositions)
{
    Contours const contours{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}};
    TriangulatedFaceSetOpenGL faceSet;
    // The face set must already hold the contour points in contour order, because the triangles
    // refer to them by number. The new points then follow at 8 and 9.
    faceSet.vertexData.vertices = runPoints(Tesselator::Params{contours});
    Tesselator tesselator;
    Tesselator::Params params{contours};
    params.triangles.push_back({0, 1, 2}); // held before the run: taken over too
    ASSERT_TRUE(tesselator.tesselate(params, faceSet));
    EXPECT_EQ(faceSet.triangles, params.triangles);
    ASSERT_EQ(faceSet.vertexData.vertices.size(), 10u);
    // The first 8 places belong to the input, so the created points have to start there and keep
    // their order.
    EXPECT_TRUE(
        std::equal(params.newPoints->begin(), params.newPoints->end(), faceSet.vertexData.vertices.begin() + 8));
    EXPECT_FALSE(faceSet.vertexData.normals.has_value());
    EXPECT_FALSE(faceSet.vertexData.texCoords.has_value());
}

TEST(TesselatorRun, IntoAFaceSetReportsAFailureAndLeavesTheSetAlone)
{
    Contours const contours{{{0, 0, 0}, {1e200, 0, 0}, {0, 1, 0}}};
    TriangulatedFaceSetOpenGL faceSet;
    faceSet.triangles = {{0, 1, 2}};
    faceSet.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    test::ReportRecorder reports;
    Tesselator tesselator;
    Tesselator::Params params{contours};
    EXPECT_FALSE(tesselator.tesselate(params, faceSet));
    // Two reports come in a fixed order: first GLU's own, raised inside the callback, then the
    // tesselator's once the run has ended.
    EXPECT_THAT(reports.messages(), ElementsAre(StartsWith(gluErrorPrefix), failedToTesselate));
    EXPECT_EQ(reports.reports[1].function, "zet::generate::draw::Tesselator::tesselate");
    // Triangles and vertices are only taken over after success, so the earlier contents must be
    // untouched.
    EXPECT_THAT(faceSet.triangles, ElementsAre(Triangle{0, 1, 2}));
    EXPECT_EQ(faceSet.vertexData.vertices.size(), 3u);
}

// ---------------------------------------------------------------------------------------------------------------
// Whole polygonal face sets.

PolygonalFaceSetOpenGL setOf(std::vector<Point> vertices, std::vector<PolygonFace> faces)
{
    // Members not given here keep their defaults, so a set built this way has no normals and no
    // texture coordinates.
    PolygonalFaceSetOpenGL set;
    set.vertices = std::move(vertices);
    set.faces = std::move(faces);
    return set;
}

struct ShortcutCase {
    char const* name;
    std::vector<Point> vertices;
    std::vector<std::uint32_t> face;
    std::vector<Triangle> expected;
};

class Shortcuts : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(Shortcuts, SplitWithoutGlu)
{
    test::ReportRecorder reports;
    Tesselator tesselator;
    // Faces with up to four corners and no holes are split directly. The three collinear corners
    // show it: here they give a triangle without area, while a run through GLU gives none.
    auto const result = tesselator.tesselate(setOf(GetParam().vertices, {PolygonFace(GetParam().face)}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->triangles, GetParam().expected);
    EXPECT_EQ(result->vertexData.vertices, GetParam().vertices);
    EXPECT_THAT(reports.reports, IsEmpty());
}

// The cases use the corners 4, 5 and 6 rather than 0, 1 and 2, so a position within the face
// mistaken for a vertex index would show.
std::vector<Point> const line7{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
// The last point lies inside the triangle of the other three. With a to d in this order,
// (b-a)x(c-a) has z = 4 and (c-a)x(d-a) has z = -2. The halves along a-c face opposite ways, so
// the split runs along b-d: (1, 2, 3) and (1, 3, 0).
std::vector<Point> const concave{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1.5, 0.5, 0}};

// In the last case all corners coincide and both normals are zero. A zero vector equals its own
// negative, so the rule for opposite halves applies and the split runs along b-d.
INSTANTIATE_TEST_SUITE_P(
    Tesselator, Shortcuts,
    ::testing::Values(ShortcutCase{"CollinearTriangle", line7, {4, 5, 6}, {{4, 5, 6}}},
                      ShortcutCase{"TwoCorners", line7, {4, 5}, {}}, ShortcutCase{"NoCorners", line7, {}, {}},
                      ShortcutCase{
                          "Square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 3}, {{0, 1, 2}, {2, 3, 0}}},
                      ShortcutCase{"ReflexLastCorner", concave, {0, 1, 2, 3}, {{1, 2, 3}, {1, 3, 0}}},
                      // The same concave quadrilateral entered at each corner: only a reflex second or last corner
                      // moves the split to b-d.
                      ShortcutCase{"ReflexFirstCorner", concave, {3, 0, 1, 2}, {{3, 0, 1}, {1, 2, 3}}},
                      ShortcutCase{"ReflexSecondCorner", concave, {2, 3, 0, 1}, {{3, 0, 1}, {3, 1, 2}}},
                      ShortcutCase{"ReflexThirdCorner", concave, {1, 2, 3, 0}, {{1, 2, 3}, {3, 0, 1}}},
                      ShortcutCase{"DegenerateQuadrilateral",
                                   {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                   {0, 1, 2, 3},
                                   {{1, 2, 3}, {1, 3, 0}}}),
    test::ByName{});

TEST(TesselatorFaceSet, WithoutFacesCopiesTheVertexDataAndNothingElse)
{
    PolygonalFaceSetOpenGL set = setOf({{0, 0, 0}, {1, 0, 0}}, {});
    set.normals = {{0, 0, 1}, {0, 0, 1}};
    set.texCoords = std::vector<TexCoord>{{0.5f, 0.5f}, {1, 1}};
    // The edge flag and the axes are not carried over: the result is expected to hold false and
    // the axes of a default constructed set.
    set.sharpEdges = true;
    set.referenceAxes = {Vector{0, 1, 0}, Vector{1, 0, 0}};
    Tesselator tesselator;
    auto const result = tesselator.tesselate(set);
    ASSERT_TRUE(result.has_value());
    EXPECT_THAT(result->triangles, IsEmpty());
    EXPECT_EQ(result->vertexData.vertices, set.vertices);
    EXPECT_EQ(result->vertexData.normals, set.normals);
    EXPECT_EQ(result->vertexData.texCoords, set.texCoords);
    EXPECT_FALSE(result->sharpEdges);
    EXPECT_EQ(result->referenceAxes, (TriangulatedFaceSetOpenGL{}.referenceAxes));
}

TEST(TesselatorFaceSet, EmptyNormalsGiveNoNormals)
{
    Tesselator tesselator;
    // The input holds its normals in a plain list and the result in an optional one, so an empty
    // list has to become no value rather than an empty list.
    auto const result = tesselator.tesselate(setOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {PolygonFace({0, 1, 2})}));
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->vertexData.normals.has_value());
    EXPECT_FALSE(result->vertexData.texCoords.has_value());
}

TEST(TesselatorFaceSet, QuadrilateralRuleUsesTheCappedToleranceAndRestoresIt)
{
    // The halves along a-c face opposite ways but for 0.001: within 0.01, not within 0.0001.
    double const h = 0.001;
    Epsilon::Scope const coarse(&Epsilon::coordinate, 0.01);
    Tesselator tesselator;
    auto const result =
        tesselator.tesselate(setOf({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1.5, 0.5, h}}, {PolygonFace({0, 1, 2, 3})}));
    ASSERT_TRUE(result.has_value());
    EXPECT_THAT(result->triangles, ElementsAre(Triangle{0, 1, 2}, Triangle{2, 3, 0}));
    EXPECT_EQ(Epsilon::current().coordinate, 0.01);
}

// Star-shaped outer loops with up to three small holes, in a random plane, with their vertices shuffled in
// the set so that tessellation indices and vertex indices differ.
struct RandomFaces {
    PolygonalFaceSetOpenGL set;
    // Areas and index sets run parallel to the faces of the set: entry f belongs to face f.
    std::vector<double> areas;
    std::vector<std::set<std::uint32_t>> ownIndices;
};

RandomFaces randomStarFaces(std::mt19937& rng, std::size_t faceCount)
{
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    double const tau = 2.0 * std::numbers::pi;
    RandomFaces out;
    std::vector<std::vector<std::vector<Point>>> faces;
    for (std::size_t f = 0; f < faceCount; ++f) {
        double const a = tau * unit(rng);
        double const b = tau * unit(rng);
        Point const origin{10 * unit(rng), 10 * unit(rng), 10 * unit(rng)};
        // Turning and shifting keep lengths and areas, so a loop can be designed flat around the
        // origin and still lie in any plane.
        auto const place = [&](double x, double y) {
            // Rotate (x, y, 0) about x by a, then about z by b.
            double const y1 = y * std::cos(a);
            double const z1 = y * std::sin(a);
            return Point{origin.x + x * std::cos(b) - y1 * std::sin(b), origin.y + x * std::sin(b) + y1 * std::cos(b),
                         origin.z + z1};
        };
        std::vector<std::vector<Point>> loops(1);
        // This gives 5 to 44 corners, so no outer loop is small enough for the direct split of
        // triangles and quadrilaterals.
        auto const corners = 5 + static_cast<std::size_t>(unit(rng) * 40);
        for (std::size_t i = 0; i < corners; ++i) {
            double const angle = tau * static_cast<double>(i) / static_cast<double>(corners);
            // Radii lie between 2 and 4. Even with five corners at radius 2 the edges stay about 2
            // * cos(36 degrees) = 1.62 away from the centre.
            double const r = 2.0 + 2.0 * unit(rng);
            loops[0].push_back(place(r * std::cos(angle), r * std::sin(angle)));
        }
        double area = loopArea(loops[0]);
        auto const holes = static_cast<std::size_t>(unit(rng) * 4);
        for (std::size_t h = 0; h < holes; ++h) {
            // Each hole gets its own third of the circle and moves within the first tenth of a
            // turn there. Centres at distance 1 with radii below 0.25 therefore neither meet each
            // other nor reach beyond 1.25, inside the nearest outer edge.
            double const at = tau * (static_cast<double>(h) + 0.3 * unit(rng)) / 3.0;
            double const cx = std::cos(at);
            double const cy = std::sin(at);
            auto const holeCorners = 3 + static_cast<std::size_t>(unit(rng) * 8);
            // Holes run in either direction, since the odd rule does not depend on it.
            bool const clockwise = unit(rng) < 0.5;
            std::vector<Point> hole;
            for (std::size_t i = 0; i < holeCorners; ++i) {
                double const angle =
                    (clockwise ? -tau : tau) * static_cast<double>(i) / static_cast<double>(holeCorners);
                double const r = 0.1 + 0.15 * unit(rng);
                hole.push_back(place(cx + r * std::cos(angle), cy + r * std::sin(angle)));
            }
            // Subtracting the full area is right only because the holes lie inside the outer loop
            // and do not overlap. It must happen before the loop is moved away.
            area -= loopArea(hole);
            loops.push_back(std::move(hole));
        }
        out.areas.push_back(area);
        faces.push_back(std::move(loops));
    }
    // Number the points, then shuffle the numbering.
    std::vector<Point> points;
    for (auto const& loops : faces) {
        for (auto const& loop : loops) {
            points.insert(points.end(), loop.begin(), loop.end());
        }
    }
    // slot[k] is the place in the set of the k-th point, counted face by face and loop by loop.
    std::vector<std::uint32_t> slot(points.size());
    for (std::uint32_t i = 0; i < slot.size(); ++i) {
        slot[i] = i;
    }
    std::shuffle(slot.begin(), slot.end(), rng);
    out.set.vertices.resize(points.size());
    // The counter runs on through all faces and visits the points in the order in which they were
    // collected, so it gets a different slot for each point and no two faces share an index.
    std::uint32_t next = 0;
    for (auto const& loops : faces) {
        PolygonFace face;
        std::set<std::uint32_t> own;
        for (std::size_t l = 0; l < loops.size(); ++l) {
            std::vector<std::uint32_t> indices;
            for (Point const& p : loops[l]) {
                out.set.vertices[slot[next]] = p;
                indices.push_back(slot[next]);
                own.insert(slot[next]);
                ++next;
            }
            if (l == 0) {
                face.outerLoop = std::move(indices);
            } else {
                face.innerLoops.push_back(std::move(indices));
            }
        }
        out.set.faces.push_back(std::move(face));
        out.ownIndices.push_back(std::move(own));
    }
    return out;
}

TEST(TesselatorFaceSet, FacesThroughGluCoverTheirAreaWithTheirOwnVertices)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 rng(20240611);
    Tesselator tesselator;
    for (int round = 0; round < 20; ++round) {
        RandomFaces const random = randomStarFaces(rng, 12);
        test::ReportRecorder reports;
        auto const result = tesselator.tesselate(random.set);
        ASSERT_TRUE(result.has_value());
        EXPECT_THAT(reports.reports, IsEmpty());
        // Loops that do not cross need no new points, so the vertices must come back unchanged.
        EXPECT_EQ(result->vertexData.vertices, random.set.vertices);
        // Faces are tessellated in order, so the triangles come face by face; split them by ownership.
        std::size_t t = 0;
        for (std::size_t f = 0; f < random.set.faces.size(); ++f) {
            std::vector<Triangle> mine;
            // The first corner alone decides which face a triangle belongs to; the loop below then
            // checks the other corners. This works because the index sets of the faces are
            // disjoint.
            while (t < result->triangles.size() && random.ownIndices[f].contains(result->triangles[t][0])) {
                mine.push_back(result->triangles[t++]);
            }
            for (auto const& tri : mine) {
                for (std::uint32_t i : tri) {
                    EXPECT_TRUE(random.ownIndices[f].contains(i));
                }
            }
            // The tolerance is relative, as the faces differ in size.
            EXPECT_NEAR(totalArea(mine, result->vertexData.vertices), random.areas[f], 1e-9 * random.areas[f])
                << "round " << round << " face " << f;
        }
        // A triangle out of order or with a foreign first corner stops the scan early, and the
        // count then falls short here.
        EXPECT_EQ(t, result->triangles.size());
    }
}

TEST(TesselatorFaceSet, PentagonAndHoledTriangleUseVertexIndices)
{
    // Vertices 0..2 are unrelated, so any tessellation index leaking through would show.
    PolygonalFaceSetOpenGL set = setOf({{9, 9, 9},
                                        {9, 9, 9},
                                        {9, 9, 9},
                                        {0, 0, 0},
                                        {4, 0, 0},
                                        {5, 3, 0},
                                        {2, 5, 0},
                                        {-1, 3, 0},
                                        {1, 1, 0},
                                        {2, 1, 0},
                                        {1, 2, 0}},
                                       {PolygonFace({3, 4, 5, 6, 7}), PolygonFace({3, 4, 6}, {{{8, 10, 9}}})});
    Tesselator tesselator;
    auto const result = tesselator.tesselate(set);
    ASSERT_TRUE(result.has_value());
    auto const& v = result->vertexData.vertices;
    std::vector<Triangle> pentagon;
    std::vector<Triangle> holed;
    for (auto const& tri : result->triangles) {
        // Every triangle of the holed face touches the hole, whose vertices are 8 to 10.
        bool const inPentagon = std::ranges::all_of(tri, [](std::uint32_t i) { return i >= 3 && i <= 7; });
        (inPentagon ? pentagon : holed).push_back(tri);
    }
    // A convex loop of n corners gives n - 2 triangles, here 5 - 2 = 3.
    EXPECT_EQ(pentagon.size(), 3u);
    EXPECT_EQ(usedIndices(pentagon), (std::set<std::uint32_t>{3, 4, 5, 6, 7}));
    EXPECT_NEAR(totalArea(pentagon, v), loopArea({v[3], v[4], v[5], v[6], v[7]}), 1e-12);
    EXPECT_EQ(usedIndices(holed), (std::set<std::uint32_t>{3, 4, 6, 8, 9, 10}));
    // The outer triangle has area 10 and the hole, with two legs of length 1, has area 0.5, which
    // leaves 9.5.
    EXPECT_NEAR(totalArea(holed, v), loopArea({v[3], v[4], v[6]}) - 0.5, 1e-12);
}

// Bow ties: the edges (0,0)-(2,2) and (2,0)-(0,2) cross at (1,1); the point (2,1) lies on a straight run.
std::vector<Point> bowTie(double dx)
{
    // The crossing leaves two triangles of area 1 each, left and right of (1,1). Five corners keep
    // the face away from the direct split of quadrilaterals, although the filter drops the point
    // at index 2.
    return {{dx, 0, 0}, {dx + 2, 2, 0}, {dx + 2, 1, 0}, {dx + 2, 0, 0}, {dx, 2, 0}};
}

PolygonalFaceSetOpenGL twoBowTies()
{
    std::vector<Point> vertices = bowTie(0);
    auto const second = bowTie(10);
    vertices.insert(vertices.end(), second.begin(), second.end());
    // The second bow tie refers to the vertices 5 to 9, behind the five of the first.
    return setOf(vertices, {PolygonFace({0, 1, 2, 3, 4}), PolygonFace({5, 6, 7, 8, 9})});
}

TEST(TesselatorFaceSet, CrossingPointsBecomeNewVerticesWithNormalAndTexCoord)
{
    PolygonalFaceSetOpenGL set = twoBowTies();
    // The normals of the first face differ and those of the second are longer than 1, so both the
    // summing and the normalising of a new point's normal can be seen.
    set.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0},
                   {0, 0, 2}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
    set.texCoords = std::vector<TexCoord>(10, TexCoord{0.5f, 0.25f});
    test::ReportRecorder reports;
    Tesselator tesselator;
    auto const result = tesselator.tesselate(set);
    ASSERT_TRUE(result.has_value());

    auto const& data = result->vertexData;
    ASSERT_EQ(data.vertices.size(), 12u);
    // The ten given vertices keep their places, and the crossing of each face is appended in face
    // order.
    EXPECT_EQ(data.vertices[10], (Point{1, 1, 0}));
    EXPECT_EQ(data.vertices[11], (Point{11, 1, 0}));
    ASSERT_TRUE(data.normals && data.texCoords);
    ASSERT_EQ(data.normals->size(), 12u);
    ASSERT_EQ(data.texCoords->size(), 12u);
    // The five normals of the first face add up to (1, 1, 3), whose length is the root of 11. The
    // dropped point at index 2 takes part: without it the sum would be (1, 1, 2).
    double const s = std::sqrt(11.0);
    EXPECT_TRUE((*data.normals)[10].isEqual(Vector{1 / s, 1 / s, 3 / s}));
    EXPECT_EQ((*data.normals)[11], (Vector{0, 0, 1}));
    // Texture coordinates are not derived from the corners: the given ones are all (0.5, 0.25),
    // yet a new point gets (0, 0).
    EXPECT_EQ((*data.texCoords)[10], (TexCoord{0, 0}));
    EXPECT_EQ((*data.texCoords)[11], (TexCoord{0, 0}));

    std::vector<Triangle> first;
    std::vector<Triangle> second;
    for (auto const& tri : result->triangles) {
        (std::ranges::all_of(tri, [](std::uint32_t i) { return i < 5 || i == 10; }) ? first : second).push_back(tri);
    }
    // Index 2, and 7 in the second face, are missing because these points lie on a straight run.
    // The new points 10 and 11 each serve only the face that created them.
    EXPECT_EQ(usedIndices(first), (std::set<std::uint32_t>{0, 1, 3, 4, 10}));
    EXPECT_EQ(usedIndices(second), (std::set<std::uint32_t>{5, 6, 8, 9, 11}));
    EXPECT_NEAR(totalArea(first, data.vertices), 2.0, 1e-12);
    EXPECT_NEAR(totalArea(second, data.vertices), 2.0, 1e-12);

    auto const texCoordReport = "Texture coordinates not generated for new points (0, 0) will be used";
    EXPECT_THAT(reports.messages(), ElementsAre(texCoordReport, texCoordReport));
    EXPECT_EQ(reports.reports[0].function, "zet::generate::draw::Tesselator::tesselate");
}

TEST(TesselatorFaceSet, NewVerticesWithoutTexCoordsAreNotReported)
{
    test::ReportRecorder reports;
    Tesselator tesselator;
    // The same crossings are created as in the test before, but with no texture coordinates to
    // fill in there is nothing to report.
    auto const result = tesselator.tesselate(twoBowTies());
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->vertexData.vertices.size(), 12u);
    EXPECT_FALSE(result->vertexData.normals.has_value());
    EXPECT_FALSE(result->vertexData.texCoords.has_value());
    EXPECT_THAT(reports.reports, IsEmpty());
}

TEST(TesselatorFaceSet, OneFaceGluRejectsEmptiesTheResult)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Point> vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 1.5, 0}, {1e200, 0, 0}, {nan, 0, 0}};
    // One face for each way of working: a triangle, a quadrilateral split directly and a pentagon
    // that goes through GLU.
    std::vector<PolygonFace> const good{PolygonFace({0, 1, 2}), PolygonFace({0, 1, 2, 3}),
                                        PolygonFace({0, 1, 2, 4, 3})};

    struct Case {
        char const* name;
        PolygonFace bad;
        std::vector<std::string> reports;
    };
    // The hole in the last case contains the huge vertex 5 as well as the NaN vertex 6. Only the
    // general message is expected, so the NaN is found before GLU gets to complain about the other
    // point.
    for (Case const& c : {Case{"Huge",
                               PolygonFace({0, 5, 2, 4, 3}),
                               {std::string(gluErrorPrefix) + "a coordinate is too large", failedToTesselate}},
                          Case{"NaN", PolygonFace({0, 6, 2, 4, 3}), {failedToTesselate}},
                          Case{"NaNInHole", PolygonFace({0, 1, 2, 3}, {{{6, 4, 5}}}), {failedToTesselate}}}) {
        std::vector<PolygonFace> faces = good;
        // The bad face goes in front of the last good one, so finished triangles already exist
        // when it fails. They have to be given up too, since the result is all or nothing.
        faces.insert(faces.begin() + 2, c.bad);
        test::ReportRecorder reports;
        Tesselator tesselator;
        EXPECT_FALSE(tesselator.tesselate(setOf(vertices, faces)).has_value()) << c.name;
        EXPECT_EQ(reports.messages(), c.reports) << c.name;
    }
}

TEST(TesselatorFaceSet, FacesReferringToMissingVerticesAreSkippedAndReported)
{
    std::vector<Point> const vertices{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 1.5, 0}};
    // The bad index appears in a triangle, in quadrilaterals, in a pentagon and in a hole.
    // 0xffffffff is the largest index the type can hold, where adding one would wrap round to 0.
    PolygonalFaceSetOpenGL set = setOf(vertices, {PolygonFace({0, 1, 5}), PolygonFace({0, 1, 2}),
                                                  PolygonFace({0, 9, 2, 3}), PolygonFace({0, 1, 2, 4, 0xffffffffu}),
                                                  PolygonFace({0, 1, 2, 3}, {{{1, 2, 7}}}), PolygonFace({0, 1, 5, 4})});
    set.normals = std::vector<Vector>(5, Vector{0, 0, 1});
    test::ReportRecorder reports;
    Tesselator tesselator;
    auto const result = tesselator.tesselate(set);
    // A missing vertex costs only the face that refers to it, unlike a coordinate that cannot be
    // tessellated, which empties the whole result. Of six faces five are reported and one remains.
    ASSERT_TRUE(result.has_value());
    EXPECT_THAT(result->triangles, ElementsAre(Triangle{0, 1, 2}));
    EXPECT_EQ(reports.reports.size(), 5u);
    for (auto const& r : reports.reports) {
        EXPECT_EQ(r.message, "Face refers to a vertex that does not exist; face skipped");
        EXPECT_EQ(r.function, "zet::generate::draw::Tesselator::tesselate");
    }
}

TEST(TesselatorFaceSet, NormalsOfAnotherLengthAreDroppedAndNotRead)
{
    // The result holds no normals, so the short list is never indexed for new points.
    PolygonalFaceSetOpenGL set = twoBowTies();
    // One normal stands against ten vertices, while both faces create points whose normals would
    // otherwise be formed from those of their corners.
    set.normals = {{0, 0, 1}};
    test::ReportRecorder reports;
    Tesselator tesselator;
    auto const result = tesselator.tesselate(set);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->vertexData.normals.has_value());
    EXPECT_EQ(result->vertexData.vertices.size(), 12u);
    EXPECT_THAT(reports.messages(), ElementsAre("Normals and vertices must be same length"));
}

// Random polygons, many of them crossing themselves, salted with NaN, infinite and huge coordinates and
// indices past the end: nothing may crash, and a result must be consistent.
PolygonalFaceSetOpenGL randomHostileSet(std::mt19937& rng)
{
    std::uniform_real_distribution<double> coordinate(-5.0, 5.0);
    std::uniform_int_distribution<int> pick(0, 99);
    double const oddValues[] = {std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                1e200,
                                -1e300,
                                0.0};
    PolygonalFaceSetOpenGL set;
    // Between 3 and 102 vertices.
    auto const vertexCount = static_cast<std::uint32_t>(3 + pick(rng));
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        // About seven in ten points lie in the plane z = 0. The values in braces are evaluated
        // from left to right, so the sequence of random numbers is well defined.
        Point p{coordinate(rng), coordinate(rng), pick(rng) < 70 ? 0.0 : coordinate(rng)};
        // Only about three in a hundred points are spoiled, so that many sets still give a result
        // to check.
        if (pick(rng) < 3) {
            (pick(rng) < 50 ? p.x : p.z) = oddValues[pick(rng) % 6];
        }
        set.vertices.push_back(p);
    }
    auto const index = [&] {
        // About one index in fifty points past the end, by up to 99 places.
        return pick(rng) < 2 ? vertexCount + static_cast<std::uint32_t>(pick(rng))
                             : static_cast<std::uint32_t>(pick(rng)) % vertexCount;
    };
    auto const loop = [&](int maxSize) {
        // The size runs from 0 to maxSize - 1, so empty loops and loops with too few corners occur
        // as well.
        std::vector<std::uint32_t> l(static_cast<std::size_t>(pick(rng) % maxSize));
        std::generate(l.begin(), l.end(), index);
        return l;
    };
    for (int f = pick(rng) % 12; f > 0; --f) {
        PolygonFace face(loop(12));
        for (int h = pick(rng) < 70 ? 0 : pick(rng) % 3; h > 0; --h) {
            face.innerLoops.push_back(loop(6));
        }
        set.faces.push_back(std::move(face));
    }
    // Normals and texture coordinates are each present in about half of the sets, independently of
    // one another, so all four combinations turn up.
    if (pick(rng) < 50) {
        set.normals.assign(vertexCount, Vector{0, 0, 1});
    }
    if (pick(rng) < 50) {
        set.texCoords = std::vector<TexCoord>(vertexCount);
    }
    return set;
}

TEST(TesselatorFaceSet, HostileInputNeverCrashesAndGivesConsistentResults)
{
    std::mt19937 rng(7);
    test::ReportRecorder reports;
    // One tesselator serves all rounds, so good sets also follow failed ones.
    Tesselator tesselator;
    for (int round = 0; round < 400; ++round) {
        PolygonalFaceSetOpenGL const set = randomHostileSet(rng);
        auto const result = tesselator.tesselate(set);
        // A failure is a permitted outcome here; only results that are delivered have to be
        // consistent.
        if (!result) {
            continue;
        }
        auto const& data = result->vertexData;
        for (auto const& tri : result->triangles) {
            for (std::uint32_t i : tri) {
                // New vertices count too: the bound is the size of the resulting list, not of the
                // input.
                ASSERT_LT(i, data.vertices.size()) << "round " << round;
            }
        }
        if (data.normals) {
            EXPECT_EQ(data.normals->size(), data.vertices.size());
        }
        if (data.texCoords) {
            EXPECT_EQ(data.texCoords->size(), data.vertices.size());
        }
    }
}

// The split of a quadrilateral and the straight-run filter decide most cases without normalising; the
// decisions must stay those of the plain rule: compare the normalised vectors, the coordinate tolerance
// capped at 0.0001. Random shapes at scales from tiny to huge, under unusual tolerances, against the rule
// written out.
TEST(TesselatorFaceSet, DecisionsMatchThePlainRuleOnRandomShapes)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    double const scales[] = {1e-12, 1e-6, 1e-4, 0.01, 1.0, 3.0, 1e6};
    double const lengthTolerances[] = {1e-9, 1e-3, 0.5, 2.0, 1e4};
    double const coordinateTolerances[] = {1e-6, 1e-4, 0.01, 1.0};
    // A vector for which normalising gives no value is compared as it stands.
    auto const comparable = [](Vector const& v) { return v.normalized().value_or(v); };
    auto const sameDirection = [](Vector const& a, Vector const& b) {
        // The cap only lowers: 0.01 and 1.0 become 0.0001, while 1e-6 stays as it is. It is
        // dropped again when the comparison returns, so the tesselator itself still runs under the
        // host's value.
        auto const lowered = Epsilon::Scope::lowered(&Epsilon::coordinate, 0.0001);
        return a.isEqual(b);
    };
    Tesselator tesselator;
    for (int round = 0; round < 200; ++round) {
        // The three indices turn like the wheels of a counter: 5 * 4 * 7 = 140 rounds meet every
        // combination once, and the other 60 repeat some with new shapes. Both scopes last for the
        // whole round, so the expected result and the tesselator work under the same tolerances.
        Epsilon::Scope const length(&Epsilon::length, lengthTolerances[round % 5]);
        Epsilon::Scope const coordinate(&Epsilon::coordinate, coordinateTolerances[(round / 5) % 4]);
        double const scale = scales[(round / 20) % 7];
        PolygonalFaceSetOpenGL set;
        std::vector<Triangle> expected;
        for (std::uint32_t q = 0; q < 50; ++q) {
            std::uint32_t const o = 4 * q;
            // Mostly near-squares, some pinched into concave or bow-tie shapes, some nearly flat.
            double const pinch = (q % 3 == 0) ? 1.2 * unit(rng) : 0.2 * unit(rng);
            std::array<Point, 4> corners{Point{0, 0, 0}, Point{1, 0, 0}, Point{1 + pinch, 1, 0}, Point{0, 1, 0}};
            for (Point& c : corners) {
                c = Point{scale * (c.x + 0.1 * unit(rng)), scale * (c.y + 0.1 * unit(rng)),
                          scale * (q % 4 == 0 ? 1e-7 * unit(rng) : 0.2 * unit(rng))};
                set.vertices.push_back(c);
            }
            set.faces.emplace_back(std::vector<std::uint32_t>{o, o + 1, o + 2, o + 3});
            auto const& [a, b, c, d] = corners;
            // These are the normals of the halves a-b-c and a-c-d. If they are opposite, the split
            // runs along b-d, otherwise along a-c.
            Vector const s = comparable((b - a).cross(c - a));
            Vector const t = comparable((c - a).cross(d - a));
            if (sameDirection(s, -t)) {
                expected.insert(expected.end(), {Triangle{o + 1, o + 2, o + 3}, Triangle{o + 1, o + 3, o}});
            } else {
                expected.insert(expected.end(), {Triangle{o, o + 1, o + 2}, Triangle{o + 2, o + 3, o}});
            }
        }
        auto const result = tesselator.tesselate(set);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->triangles, expected) << "round " << round;

        // The straight-run filter: a contour's points that the plain rule leaves out are used by no triangle.
        Contours contour(1);
        for (int i = 0; i < 12; ++i) {
            // The steps are about 0.52 apart and may shift by up to 0.3 each, so neighbours can
            // change places and the contour can cross itself. Every fourth point stays on its
            // exact angle.
            double const a = 2.0 * std::numbers::pi * i / 12.0 + (i % 4 == 1 ? 0.0 : 0.3 * unit(rng));
            contour[0].push_back({scale * std::cos(a), scale * std::sin(a), 0.0});
        }
        // Points on a straight edge, some of them nudged off it by less than the capped tolerance.
        contour[0].insert(contour[0].begin() + 3, Point{contour[0][2].x + 1e-6 * scale, contour[0][2].y, 0.0});
        std::set<std::uint32_t> left;
        // The first and the last point are left out, so nothing is claimed about them. Each of the
        // others is judged by its direct neighbours in the contour, whether or not those are
        // dropped themselves.
        for (std::size_t i = 1; i + 1 < contour[0].size(); ++i) {
            if (sameDirection(comparable(contour[0][i] - contour[0][i - 1]),
                              comparable(contour[0][i + 1] - contour[0][i]))) {
                left.insert(static_cast<std::uint32_t>(i));
            }
        }
        Tesselator::Params params{contour};
        // A run that fails proves nothing about the filter and is passed over.
        if (tesselator.tesselate(params)) {
            for (auto const& tri : params.triangles) {
                for (std::uint32_t i : tri) {
                    // Points created at crossings have numbers from 13 upwards and so can never be
                    // in the set.
                    EXPECT_EQ(left.count(i), 0u) << "round " << round << " index " << i;
                }
            }
        }
    }
}

} // namespace
} // namespace zet::generate::draw
