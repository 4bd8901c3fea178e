/*
 * Checks polygon orientation, vertex normals, cylinder generation and face-set merging by building
 * small meshes and comparing the results with hand-worked values or with geometric rules. Fixture
 * functions build the meshes, the calls under test rewrite them in place or return new ones, and
 * shared helpers then check normals, positions and index loops. Because sharp normals rewrite
 * indices and append vertices, such tests keep a copy of the faces from before the call and
 * compare through it. Where errors are expected, a recorder is set up before the call and its
 * reports are compared in order. Seeded random meshes and axes extend the fixed cases by checking
 * properties instead of exact output.
 */
#include "Generate/Draw/DrawHelperFunctions.h"

#include <gtest/gtest.h>

#include "Core/Math/CurveDiscretization.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/TextureCoordsCalculateHelper.h"
#include "Support/ReportRecorder.h"
#include "Support/TestNames.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace zet::generate::draw {
namespace {

using math::_2d::Point;
using P3 = math::_3d::Point;
using V3 = math::_3d::Vector;
using Loop = std::vector<std::uint32_t>;
using test::ByName;
using test::ReportRecorder;

// Absolute, not relative, so it suits the unit-sized values of the fixed cases. Checks on random
// data pass a wider bound.
constexpr double tolerance = 1e-12;

// Compares each component separately, so a failure shows which coordinate is off. The difference
// vector may therefore be slightly longer than eps.
void expectNear(V3 const& actual, V3 const& expected, double eps = tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

// Needs a vector of non-zero length: for zero the factor is infinite and the components become
// NaN. It lets expected normals be written as plain sums, such as {2, -1, -1}.
V3 unit(V3 v)
{
    return v * (1.0 / v.length());
}

// A vertex that no usable face touches keeps an exactly zero normal, so zero is compared without
// tolerance while the unit length is allowed rounding.
bool isUnitOrZero(V3 const& v)
{
    return v == V3{} || std::abs(v.length() - 1.0) < 1e-9;
}

// The cross product is left unscaled: its length is twice the triangle's area and its direction
// follows the right-hand rule. Repeated or collinear corners give zero, which callers detect by
// normalizing the result.
V3 rawFaceNormal(std::vector<P3> const& vertices, std::uint32_t i0, std::uint32_t i1, std::uint32_t i2)
{
    return (vertices[i1] - vertices[i0]).cross(vertices[i2] - vertices[i0]);
}

// ---------------------------------------------------------------------------------------------
// Orientation

struct OrientationCase {
    // Labels the case; the test body never reads it. GoogleTest needs the generated names to be
    // unique and free of spaces and punctuation.
    std::string name;
    std::vector<Point> points;
    // The two answers are stored separately because one is not simply the negation of the other:
    // lists with fewer than three points answer false to both.
    bool counterClockwise;
    bool clockwise;
};

class OrientationTest : public testing::TestWithParam<OrientationCase> {};

// Expects no report for any of the table's polygons, so zero area and NaN coordinates count as
// ordinary input here and only too short a list is an error.
TEST_P(OrientationTest, AnswersBySignOfArea)
{
    ReportRecorder recorder;
    EXPECT_EQ(isCounterClockwisePolygon(GetParam().points), GetParam().counterClockwise);
    EXPECT_EQ(isClockwisePolygon(GetParam().points), GetParam().clockwise);
    EXPECT_TRUE(recorder.reports.empty());
}

// The sign of the shoelace sum decides. The unit square sums to +2, and repeating the first point
// at the end adds nothing. Zero area and NaN both answer counter-clockwise, so only a sum truly
// below zero is clockwise. For FigureOfEight the four cross products are 0, -8, 0 and 2, giving -6
// and an area of -3.
INSTANTIATE_TEST_SUITE_P(
    Polygons, OrientationTest,
    testing::Values(OrientationCase{"SquareCounterClockwise", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, false},
                    OrientationCase{"SquareClockwise", {{0, 1}, {1, 1}, {1, 0}, {0, 0}}, false, true},
                    OrientationCase{"SquareClosed", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, true, false},
                    OrientationCase{"SquareClockwiseClosed", {{0, 1}, {1, 1}, {1, 0}, {0, 0}, {0, 1}}, false, true},
                    OrientationCase{"SquareAwayFromOrigin", {{10, 10}, {10, 11}, {11, 11}, {11, 10}}, false, true},
                    OrientationCase{"Collinear", {{0, 0}, {1, 1}, {2, 2}}, true, false},
                    OrientationCase{"Coincident", {{3, 3}, {3, 3}, {3, 3}}, true, false},
                    OrientationCase{"NotANumber", {{0, 0}, {NAN, 0}, {1, 1}}, true, false},
                    // A figure of eight whose clockwise lobe is the larger one, and the same traversed backwards.
                    OrientationCase{"FigureOfEight", {{-1, -1}, {2, 2}, {2, -2}, {-1, 1}}, false, true},
                    OrientationCase{"FigureOfEightReversed", {{-1, 1}, {2, -2}, {2, 2}, {-1, -1}}, true, false}),
    ByName{});

// Covers zero, one and two points. Both questions answer false, and each call reports for itself.
TEST(Orientation, FewerThanThreePointsAnswerFalseWithOneReportPerCall)
{
    for (std::vector<Point> const& points :
         {std::vector<Point>{}, std::vector<Point>{{1, 1}}, std::vector<Point>{{0, 0}, {1, 0}}}) {
        // A fresh recorder for each list keeps the count at the two calls made below.
        ReportRecorder recorder;
        EXPECT_FALSE(isCounterClockwisePolygon(points));
        EXPECT_FALSE(isClockwisePolygon(points));
        // Asserted rather than expected, so the loop below never runs on a wrong number of
        // reports.
        ASSERT_EQ(recorder.reports.size(), 2u);
        for (auto const& report : recorder.reports) {
            EXPECT_EQ(report.message, "We need at least three points!");
            // Both public functions report under the same name, that of the helper they share.
            EXPECT_EQ(report.function, "zet::generate::draw::tryPointListPolygonHasOrientation");
            EXPECT_EQ(report.file, "Source/Generate/Draw/DrawHelperFunctions.cpp");
        }
    }
}

// The answer must not depend on whether reports are collected: two points still give false
// although the recorder stays empty.
TEST(Orientation, ReportingOffStillAnswersFalse)
{
    ReportRecorder recorder(false);
    EXPECT_FALSE(isCounterClockwisePolygon({{0, 0}, {1, 0}}));
    EXPECT_TRUE(recorder.reports.empty());
}

// ---------------------------------------------------------------------------------------------
// Normals: fixtures

// Unit cube, vertex index x + 2y + 4z; two outward triangles per side.
TriangulatedFaceSetOpenGL cube(bool sharp)
{
    TriangulatedFaceSetOpenGL set;
    for (std::uint32_t i = 0; i < 8; ++i) {
        // The three low bits of the index are the coordinates: i = 5 is binary 101 and gives (1,
        // 0, 1).
        set.vertexData.vertices.push_back({double(i & 1u), double((i >> 1) & 1u), double((i >> 2) & 1u)});
    }
    // The winding decides which way the normals point. {0, 2, 3} has the edges (0, 1, 0) and (1,
    // 1, 0), whose cross product is (0, 0, -1), outward for the bottom. Reordering the triangles
    // also changes which of them claims a corner first in sharp mode.
    set.triangles = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                     {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    set.sharpEdges = sharp;
    return set;
}

// Every triangle or face with a direction carries its own normal at each of its corners, and each
// rewritten index names a copy of the vertex it replaced.
template <typename Faces>
void expectSharpInvariant(std::vector<P3> const& vertices, std::vector<V3> const& normals, Faces const& before,
                          Faces const& after)
{
    // Stops here on a mismatch, since the checks below index normals with vertex indices.
    ASSERT_EQ(normals.size(), vertices.size());
    for (auto const& n : normals) {
        EXPECT_TRUE(isUnitOrZero(n));
    }
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t f = 0; f < after.size(); ++f) {
        ASSERT_EQ(before[f].size(), after[f].size());
        for (std::size_t k = 0; k < after[f].size(); ++k) {
            ASSERT_LT(after[f][k], vertices.size());
            // Old indices can be looked up in the new vertex list because existing vertices keep
            // their place and copies are only appended.
            EXPECT_EQ(vertices[after[f][k]], vertices[before[f][k]]);
        }
        // Uses the first three corners, as the calculation does, so each face needs at least three
        // entries. Reading them through the rewritten indices is harmless because the loop above
        // has already compared the positions.
        auto const faceNormal = rawFaceNormal(vertices, after[f][0], after[f][1], after[f][2]).normalized();
        // A face without direction sets no requirement: its corners may be zero or may carry the
        // normal of another face that took them over.
        if (!faceNormal) {
            continue;
        }
        for (std::uint32_t const index : after[f]) {
            expectNear(normals[index], *faceNormal, 1e-9);
        }
    }
}

// Drops the holes and copies the loops, so polygon faces can be passed to expectSharpInvariant,
// which needs faces that are plain index sequences.
std::vector<Loop> outerLoops(std::vector<PolygonFace> const& faces)
{
    std::vector<Loop> loops;
    for (auto const& face : faces) {
        loops.push_back(face.outerLoop);
    }
    return loops;
}

// ---------------------------------------------------------------------------------------------
// Normals: triangulated sets

TEST(CalculateNormalsTriangulated, PresentNormalsAreLeftAlone)
{
    for (bool const sharp : {false, true}) {
        auto set = cube(sharp);
        // One normal for eight vertices is deliberately the wrong count: that normals are present
        // is what stops the calculation, not whether they fit.
        set.vertexData.normals = std::vector<V3>{{7, 7, 7}};
        auto const triangles = set.triangles;
        calculateNormals(set);
        EXPECT_EQ(set.vertexData.normals, (std::vector<V3>{{7, 7, 7}}));
        EXPECT_EQ(set.vertexData.vertices.size(), 8u);
        EXPECT_EQ(set.triangles, triangles);
    }
}

// Even without triangles the normals must end up present, with one zero entry per vertex, so that
// callers can index them alongside the vertices.
TEST(CalculateNormalsTriangulated, NoTrianglesGiveZeroNormalsPresent)
{
    for (bool const sharp : {false, true}) {
        TriangulatedFaceSetOpenGL set;
        set.sharpEdges = sharp;
        calculateNormals(set);
        ASSERT_TRUE(set.vertexData.normals.has_value());
        EXPECT_TRUE(set.vertexData.normals->empty());

        // The first call left an empty but present list, which would make the second call return
        // without doing anything. Clearing it forces a new calculation.
        set.vertexData.normals.reset();
        set.vertexData.vertices = {{0, 0, 0}, {1, 2, 3}};
        calculateNormals(set);
        EXPECT_EQ(set.vertexData.normals, (std::vector<V3>{{}, {}}));
    }
}

// Each corner's normal is the normalized sum over its triangles, so a side that touches a corner
// with two triangles counts twice. All the cube's triangles have the same area, so these numbers
// do not tell whether area is weighted.
TEST(CalculateNormalsTriangulated, SoftCubeCornersAverageTheTrianglesTouchingThem)
{
    auto set = cube(false);
    calculateNormals(set);
    ASSERT_TRUE(set.vertexData.normals.has_value());
    auto const& normals = *set.vertexData.normals;
    ASSERT_EQ(normals.size(), 8u);
    // Corner 0 has two triangles of each side, corner 1 two of +x and one each of -y and -z.
    expectNear(normals[0], unit({-1, -1, -1}));
    expectNear(normals[1], unit({2, -1, -1}));
    // Corner 3 lies on both -z triangles but on just one each of +x and +y, hence the sum (1, 1,
    // -2).
    expectNear(normals[3], unit({1, 1, -2}));
    expectNear(normals[7], unit({1, 1, 1}));
    // Soft mode only averages; it adds no vertices.
    EXPECT_EQ(set.vertexData.vertices.size(), 8u);
}

TEST(CalculateNormalsTriangulated, SharpCubeSplitsEveryCornerBySide)
{
    auto set = cube(true);
    auto const before = set.triangles;
    calculateNormals(set);
    ASSERT_TRUE(set.vertexData.normals.has_value());
    // 24 is the least possible, eight corners times three sides. The count is higher because
    // copies are not reused: corner 0 keeps its place for the two -z triangles, and its four other
    // triangles each get their own copy, five entries in all.
    EXPECT_GE(set.vertexData.vertices.size(), 24u);
    expectSharpInvariant(set.vertexData.vertices, *set.vertexData.normals, before, set.triangles);
    // Splitting vertices must not create texture coordinates where there were none.
    EXPECT_FALSE(set.vertexData.texCoords.has_value());
}

// Four triangles around vertex 0 with normals A, B, A, B: the second A shares the vertex with the
// first, each B gets a copy of its own even though the first B's copy already has its normal.
TEST(CalculateNormalsTriangulated, SharpClaimComparesOnlyWithTheNormalAtTheIndex)
{
    TriangulatedFaceSetOpenGL set;
    set.sharpEdges = true;
    // Vertices 4 and 8 repeat the positions of 1 and 5, so the triangles meet at index 0 alone and
    // no other corner needs a copy.
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0},
                               {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 0}};
    set.triangles = {{0, 1, 2}, {0, 3, 4}, {0, 5, 6}, {0, 7, 8}}; // +z, +y, +z, +y
    calculateNormals(set);
    // The second triangle finds +z at index 0 and gets copy 9. The third compares with index 0
    // again, matches and stays. The fourth also looks only at index 0, not at copy 9, and so gets
    // copy 10.
    EXPECT_EQ(set.triangles, (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {9, 3, 4}, {0, 5, 6}, {10, 7, 8}}));
    ASSERT_EQ(set.vertexData.vertices.size(), 11u);
    EXPECT_EQ(set.vertexData.vertices[9], (P3{0, 0, 0}));
    EXPECT_EQ(set.vertexData.vertices[10], (P3{0, 0, 0}));
    auto const& normals = *set.vertexData.normals;
    expectNear(normals[0], {0, 0, 1});
    expectNear(normals[9], {0, 1, 0});
    expectNear(normals[10], {0, 1, 0});
}

// A collinear triangle claims its vertices with a zero normal. Such a claim counts as free, so the
// next triangle with a direction writes its normal there instead of splitting the vertex.
TEST(CalculateNormalsTriangulated, SharpDegenerateClaimIsTakenOverWithoutCopy)
{
    TriangulatedFaceSetOpenGL set;
    set.sharpEdges = true;
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}};
    set.triangles = {{0, 1, 2}, {0, 1, 3}}; // collinear first
    calculateNormals(set);
    EXPECT_EQ(set.vertexData.vertices.size(), 4u);
    EXPECT_EQ(set.triangles[1], (std::array<std::uint32_t, 3>{0, 1, 3}));
    auto const& normals = *set.vertexData.normals;
    expectNear(normals[0], {0, 0, 1});
    expectNear(normals[1], {0, 0, 1});
    // Vertex 2 belongs only to the collinear triangle, so nothing replaces its zero normal.
    EXPECT_EQ(normals[2], V3{});
}

TEST(CalculateNormalsTriangulated, SharpCopiesCarryTheirVertexTexCoord)
{
    auto set = cube(true);
    std::vector<TexCoord> texCoords;
    for (std::uint32_t i = 0; i < 8; ++i) {
        // Every vertex gets a different pair, vertex 3 for example {3, 13}, so a copy that took
        // its coordinates from the wrong vertex would show.
        texCoords.push_back({float(i), float(10 + i)});
    }
    set.vertexData.texCoords = texCoords;
    // Must be taken before the call, which overwrites the indices that tell which vertex each
    // corner came from.
    auto const before = set.triangles;
    calculateNormals(set);
    auto const& data = set.vertexData;
    ASSERT_TRUE(data.texCoords.has_value());
    ASSERT_EQ(data.texCoords->size(), data.vertices.size());
    for (std::size_t t = 0; t < before.size(); ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ((*data.texCoords)[set.triangles[t][k]], texCoords[before[t][k]]);
        }
    }
}

// One coordinate for eight vertices cannot be assigned to them, so the list stays as it is even
// though the vertex list grows.
TEST(CalculateNormalsTriangulated, TexCoordsOfAnotherLengthAreNotTouched)
{
    auto set = cube(true);
    set.vertexData.texCoords = std::vector<TexCoord>{{1, 2}};
    calculateNormals(set);
    EXPECT_EQ(set.vertexData.texCoords, (std::vector<TexCoord>{{1, 2}}));
}

// A bad index rules out the whole triangle, including its valid corners, but not the triangles
// after it.
TEST(CalculateNormalsTriangulated, TriangleWithIndexOutOfRangeIsSkippedAndReported)
{
    for (bool const sharp : {false, true}) {
        ReportRecorder recorder;
        TriangulatedFaceSetOpenGL set;
        set.sharpEdges = sharp;
        set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        // The bad triangles stand before and after the good one, with the bad index last in one
        // and first in the other. 0xFFFFFFFF is the largest 32-bit value, so a range check that
        // added one to it would wrap to 0.
        set.triangles = {{0, 1, 7}, {0, 1, 2}, {0xFFFFFFFFu, 0, 1}};
        calculateNormals(set);
        ASSERT_EQ(recorder.messages(), (std::vector<std::string>{"invalid face", "invalid face"}));
        EXPECT_EQ(recorder.reports[0].function, "zet::generate::draw::calculateNormals");
        EXPECT_EQ(set.triangles[0], (std::array<std::uint32_t, 3>{0, 1, 7}));
        // Exactly three normals also shows that the rejected triangles caused no copies in sharp
        // mode.
        EXPECT_EQ(set.vertexData.normals, (std::vector<V3>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}));
    }
}

// Random meshes with shared corners, repeated corners and degenerate triangles.
TEST(CalculateNormalsTriangulated, RandomMeshes)
{
    // The fixed seed makes the engine repeat its sequence on each run. The standard leaves the
    // distributions' algorithms open, so the meshes may differ between standard libraries, and the
    // test therefore checks properties only.
    std::mt19937 random(20240611u);
    // A coarse grid of 343 positions makes coincident vertices and collinear triangles likely, and
    // its integer coordinates are exact in double.
    std::uniform_int_distribution<int> coordinate(-3, 3);
    for (int round = 0; round < 40; ++round) {
        TriangulatedFaceSetOpenGL soft;
        std::uint32_t const vertexCount = 5u + static_cast<std::uint32_t>(round);
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            // Braced initializers are evaluated left to right, so the draws go to x, y and z in a
            // fixed order. Ordinary function arguments would not promise that.
            soft.vertexData.vertices.push_back({double(coordinate(random)), double(coordinate(random)),
                                                double(coordinate(random))});
        }
        std::uniform_int_distribution<std::uint32_t> index(0, vertexCount - 1);
        // 60 triangles use 180 corners. With 5 vertices in the first round that is 36 uses per
        // vertex, with 44 in the last about four, so both crowded and sparse sharing occur.
        for (int t = 0; t < 60; ++t) {
            soft.triangles.push_back({index(random), index(random), index(random)});
        }
        // Copied before the soft calculation: afterwards the normals would be present and the
        // sharp call would leave the mesh alone.
        auto sharp = soft;
        sharp.sharpEdges = true;

        calculateNormals(soft);
        ASSERT_EQ(soft.vertexData.normals->size(), vertexCount);
        for (auto const& n : *soft.vertexData.normals) {
            EXPECT_TRUE(isUnitOrZero(n));
        }

        auto const before = sharp.triangles;
        calculateNormals(sharp);
        expectSharpInvariant(sharp.vertexData.vertices, *sharp.vertexData.normals, before, sharp.triangles);
    }
}

// ---------------------------------------------------------------------------------------------
// Normals: polygonal sets

// A unit square in z = 0 (vertices 0-3) with a hole (vertices 4-6), and a second square standing
// on its edge 1-2 in the plane x = 1 (vertices 1, 7, 8, 2).
PolygonalFaceSetOpenGL squareWithHoleAndWall(bool sharp)
{
    PolygonalFaceSetOpenGL set;
    set.vertices = {{0, 0, 0},       {1, 0, 0},       {1, 1, 0}, {0, 1, 0}, {0.25, 0.25, 0},
                    {0.25, 0.75, 0}, {0.75, 0.75, 0}, {1, 0, 1}, {1, 1, 1}};
    // The wall's first edges are (0, 0, 1) and (0, 1, 1) from vertex 1, so its normal is (-1, 0,
    // 0). Vertices 4-6 appear in no outer loop and can get a normal only through the hole.
    set.faces = {PolygonFace{{0, 1, 2, 3}, std::vector<Loop>{{4, 5, 6}}}, PolygonFace{{1, 7, 8, 2}}};
    set.sharpEdges = sharp;
    return set;
}

TEST(CalculateNormalsPolygonal, SoftAveragesSharedEdgeAndReachesInnerLoops)
{
    auto set = squareWithHoleAndWall(false);
    // Unlike in a triangulated set, normals already present do not stop the calculation. This
    // entry must be replaced by nine computed ones.
    set.normals = {{5, 5, 5}};
    calculateNormals(set);
    ASSERT_EQ(set.normals.size(), 9u);
    expectNear(set.normals[0], {0, 0, 1});
    expectNear(set.normals[4], {0, 0, 1}); // only on the hole
    // Vertex 1 lies on both faces: (0, 0, 1) plus (-1, 0, 0), normalized.
    expectNear(set.normals[1], unit({-1, 0, 1}));
    expectNear(set.normals[7], {-1, 0, 0});
}

TEST(CalculateNormalsPolygonal, SharpSplitsSharedEdgeInOuterLoopOrder)
{
    auto set = squareWithHoleAndWall(true);
    calculateNormals(set);
    ASSERT_EQ(set.vertices.size(), 11u);
    EXPECT_EQ(set.faces[0].outerLoop, (Loop{0, 1, 2, 3}));
    EXPECT_EQ(set.faces[0].innerLoops, (std::vector<Loop>{{4, 5, 6}}));
    // The square comes first and keeps 1 and 2. The wall then meets vertex 1 at the start of its
    // loop and gets copy 9, and meets 2 at the end and gets copy 10. Vertices 7 and 8 were
    // unclaimed and keep their indices.
    EXPECT_EQ(set.faces[1].outerLoop, (Loop{9, 7, 8, 10}));
    EXPECT_EQ(set.vertices[9], set.vertices[1]);
    EXPECT_EQ(set.vertices[10], set.vertices[2]);
    expectNear(set.normals[4], {0, 0, 1});
    expectNear(set.normals[9], {-1, 0, 0});
    expectNear(set.normals[10], {-1, 0, 0});
}

TEST(CalculateNormalsPolygonal, SharpSplitsInnerLoopVerticesToo)
{
    PolygonalFaceSetOpenGL set;
    set.sharpEdges = true;
    set.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    set.faces = {PolygonFace{{0, 1, 2}}, PolygonFace{{0, 3, 1}, std::vector<Loop>{{2}}}}; // +z, then +y reaching 2
    calculateNormals(set);
    // Copies are numbered along the outer loop first, 0 to 4 and 1 to 5, and only then along the
    // inner loops, where 2 becomes 6. Vertex 3 is new to this face and stays.
    EXPECT_EQ(set.faces[1].outerLoop, (Loop{4, 3, 5}));
    EXPECT_EQ(set.faces[1].innerLoops, (std::vector<Loop>{{6}}));
    EXPECT_EQ(set.vertices[6], set.vertices[2]);
    expectNear(set.normals[2], {0, 0, 1});
    expectNear(set.normals[6], {0, 1, 0});
}

// A polygon's normal comes from its first three outer vertices alone, whatever shape the rest of
// the loop has.
TEST(CalculateNormalsPolygonal, OnlyTheFirstTurnCounts)
{
    for (bool const sharp : {false, true}) {
        PolygonalFaceSetOpenGL set;
        set.sharpEdges = sharp;
        // A rectangle whose outline lists the midpoint of its first edge second.
        set.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
        // Vertices 0, 1 and 2 are collinear, so the face has no direction and all five normals
        // stay zero although the rectangle has an area.
        set.faces = {PolygonFace{{0, 1, 2, 3, 4}}};
        calculateNormals(set);
        for (auto const& n : set.normals) {
            EXPECT_EQ(n, V3{});
        }

        // A counter-clockwise arrow head whose second vertex is its reflex corner.
        set.vertices = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {1, 3, 0}};
        // The edges from vertex 0 are (1, 1) and (2, 0), with the cross product -2, so the normal
        // is -z. The whole outline sums to +4 and is counter-clockwise, which shows that the
        // overall winding is not consulted.
        set.faces = {PolygonFace{{0, 1, 2, 3}}};
        calculateNormals(set);
        expectNear(set.normals[3], {0, 0, -1});
    }
}

TEST(CalculateNormalsPolygonal, UnusableFacesAreSkippedAndReportedWhole)
{
    for (bool const sharp : {false, true}) {
        ReportRecorder recorder;
        PolygonalFaceSetOpenGL set;
        set.sharpEdges = sharp;
        set.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        // The rejected faces are, in order, one with two corners, one with a bad outer index, one
        // with a bad index in a hole and an empty one. The second face is the only usable one.
        set.faces = {PolygonFace{{0, 1}},
                     PolygonFace{{0, 1, 2}},
                     PolygonFace{{0, 3, 1, 9}},
                     PolygonFace{{0, 3, 1}, std::vector<Loop>{{2, 0xFFFFFFFFu}}},
                     PolygonFace{}};
        calculateNormals(set);
        // Each rejected face gives one report, whatever the reason and however many indices it
        // has.
        EXPECT_EQ(recorder.messages(), std::vector<std::string>(4, "invalid face"));
        for (auto const& report : recorder.reports) {
            EXPECT_EQ(report.function, "zet::generate::draw::calculateNormals");
        }
        // Skipped faces keep their loops and give nothing; the good face is processed.
        EXPECT_EQ(set.faces[2].outerLoop, (Loop{0, 3, 1, 9}));
        EXPECT_EQ(set.faces[3].outerLoop, (Loop{0, 3, 1}));
        EXPECT_EQ(set.faces[3].innerLoops, (std::vector<Loop>{{2, 0xFFFFFFFFu}}));
        // Vertex 3 occurs only in rejected faces and stays zero. Four entries show that sharp mode
        // added no copies for them either.
        EXPECT_EQ(set.normals, (std::vector<V3>{{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {}}));
    }
}

TEST(CalculateNormalsPolygonal, SharpCopiesCarryTheirVertexTexCoord)
{
    auto set = squareWithHoleAndWall(true);
    std::vector<TexCoord> texCoords;
    for (std::uint32_t i = 0; i < 9; ++i) {
        // As each pair is unique, entries 9 and 10 can match only if they were copied from
        // vertices 1 and 2.
        texCoords.push_back({float(i), -float(i)});
    }
    set.texCoords = texCoords;
    calculateNormals(set);
    ASSERT_EQ(set.texCoords->size(), 11u);
    EXPECT_EQ((*set.texCoords)[9], texCoords[1]);
    EXPECT_EQ((*set.texCoords)[10], texCoords[2]);
}

TEST(CalculateNormalsPolygonal, RandomMeshes)
{
    std::mt19937 random(77u);
    std::uniform_int_distribution<int> coordinate(-2, 2);
    for (int round = 0; round < 40; ++round) {
        PolygonalFaceSetOpenGL soft;
        std::uint32_t const vertexCount = 6u + static_cast<std::uint32_t>(round);
        for (std::uint32_t i = 0; i < vertexCount; ++i) {
            soft.vertices.push_back({double(coordinate(random)), double(coordinate(random)),
                                     double(coordinate(random))});
        }
        std::uniform_int_distribution<std::uint32_t> index(0, vertexCount - 1);
        std::uniform_int_distribution<std::size_t> size(3, 6);
        for (int f = 0; f < 40; ++f) {
            PolygonFace face;
            // The size is drawn once, in the loop's initializer, so each face gets three to six
            // corners. Indices may repeat within a loop.
            for (std::size_t k = size(random); k > 0; --k) {
                face.outerLoop.push_back(index(random));
            }
            // 14 of the 40 faces get a hole. It need not lie inside the outline, since normals
            // depend only on which indices a face lists.
            if (f % 3 == 0) {
                face.innerLoops.push_back({index(random), index(random), index(random)});
            }
            soft.faces.push_back(face);
        }
        // Taken before the soft call, so that the sharp run starts from the mesh as generated.
        auto sharp = soft;
        sharp.sharpEdges = true;

        calculateNormals(soft);
        ASSERT_EQ(soft.normals.size(), vertexCount);
        for (auto const& n : soft.normals) {
            EXPECT_TRUE(isUnitOrZero(n));
        }

        auto const before = sharp.faces;
        calculateNormals(sharp);
        // Checks the outer loops only. The loop below does the same for the holes, which need the
        // direction of their outer loop.
        expectSharpInvariant(sharp.vertices, sharp.normals, outerLoops(before), outerLoops(sharp.faces));
        // Inner-loop corners carry the face normal as well.
        for (std::size_t f = 0; f < sharp.faces.size(); ++f) {
            auto const& outer = sharp.faces[f].outerLoop;
            // A hole has no direction of its own here: its three random corners may turn any way,
            // but their normals must follow the outer loop.
            auto const n = rawFaceNormal(sharp.vertices, outer[0], outer[1], outer[2]).normalized();
            for (std::size_t l = 0; l < sharp.faces[f].innerLoops.size(); ++l) {
                for (std::size_t k = 0; k < sharp.faces[f].innerLoops[l].size(); ++k) {
                    std::uint32_t const i = sharp.faces[f].innerLoops[l][k];
                    EXPECT_EQ(sharp.vertices[i], sharp.vertices[before[f].innerLoops[l][k]]);
                    if (n) {
                        expectNear(sharp.normals[i], *n, 1e-9);
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Cylinder

using math::CurveDiscretization;

// Overload for positions, so points and normals are checked by the same component-wise comparison.
void expectNear(P3 const& actual, P3 const& expected, double eps = 1e-12)
{
    expectNear(actual.asVector(), expected.asVector(), eps);
}

// States the expected numbering independently of the generator: the first ring holds 0 to n - 1
// and the second n to 2n - 1. With n = 0 the loop does not run, so the modulo never divides by
// zero.
std::vector<Loop> cylinderFaces(std::uint32_t n)
{
    std::vector<Loop> faces;
    for (std::uint32_t j = 0; j < n; ++j) {
        // The modulo closes the tube. For n = 4 and j = 3 the next segment is 0, which gives {3,
        // 7, 4, 0}.
        faces.push_back({j, j + n, (j + 1) % n + n, (j + 1) % n});
    }
    return faces;
}

TEST(GenerateNonCappedCylinder, UprightFourSegments)
{
    ReportRecorder recorder;
    auto const tube = generateNonCappedCylinder(1.0, {0, 0, 2}, CurveDiscretization::fixed(4), {0, 0, 0});
    EXPECT_TRUE(recorder.reports.empty());
    // The ring starts on +y and runs clockwise seen from above. With radius 1 and its centre at
    // zero, these points are also the expected normals.
    std::vector<P3> const ring{{0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {-1, 0, 0}};
    ASSERT_EQ(tube.vertices.size(), 8u);
    ASSERT_EQ(tube.normals.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) {
        expectNear(tube.vertices[i], ring[i]);
        // The second ring repeats the first at index + 4, shifted by the whole axis vector.
        expectNear(tube.vertices[i + 4], ring[i] + V3{0, 0, 2});
        expectNear(tube.normals[i], ring[i].asVector());
        expectNear(tube.normals[i + 4], ring[i].asVector());
    }
    std::vector<Loop> outer;
    for (auto const& face : tube.faces) {
        EXPECT_TRUE(face.innerLoops.empty());
        outer.push_back(face.outerLoop);
    }
    EXPECT_EQ(outer, (std::vector<Loop>{{0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}}));
    EXPECT_FALSE(tube.sharpEdges);
    EXPECT_EQ(tube.referenceAxes, (std::array<V3, 2>{V3{1, 0, 0}, V3{0, 0, 1}}));

    // Side coordinates in model units: the arc about the axis (radius as scale) and the height.
    ASSERT_TRUE(tube.texCoords.has_value());
    ASSERT_EQ(tube.texCoords->size(), 8u);
    // With radius 1 the arc length equals the angle: vertex 1 lies a quarter turn from the start,
    // at -pi/2. Vertex 7 is the upper end of segment 3, a quarter turn the other way, at height 2.
    EXPECT_NEAR((*tube.texCoords)[1].u, -std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR((*tube.texCoords)[1].v, 0.0, 1e-6);
    EXPECT_NEAR((*tube.texCoords)[7].u, std::numbers::pi / 2, 1e-6);
    EXPECT_NEAR((*tube.texCoords)[7].v, 2.0, 1e-6);
}

// Builds each tube twice with everything but the origin equal. Vertices must shift by the offset,
// while normals, texture coordinates and faces stay the same.
TEST(GenerateNonCappedCylinder, MovingTheOriginMovesOnlyTheVertices)
{
    for (V3 const axis : {V3{0, 0, 2}, V3{1, 2, 3}, V3{0, 3, 0}}) {
        auto const atOrigin = generateNonCappedCylinder(1.5, axis, CurveDiscretization::fixed(7), {0, 0, 0});
        auto const moved = generateNonCappedCylinder(1.5, axis, CurveDiscretization::fixed(7), {5, 5, 0});
        ASSERT_EQ(moved.vertices.size(), 14u);
        for (std::size_t i = 0; i < 14; ++i) {
            expectNear(moved.vertices[i], atOrigin.vertices[i] + V3{5, 5, 0}, 1e-12);
            // Much tighter than the vertex check, since the origin should not enter the normals at
            // all.
            expectNear(moved.normals[i], atOrigin.normals[i], 1e-15);
            EXPECT_NEAR((*moved.texCoords)[i].u, (*atOrigin.texCoords)[i].u, 1e-5);
            EXPECT_NEAR((*moved.texCoords)[i].v, (*atOrigin.texCoords)[i].v, 1e-5);
        }
        for (std::size_t j = 0; j < 7; ++j) {
            EXPECT_EQ(moved.faces[j].outerLoop, atOrigin.faces[j].outerLoop);
        }
    }
}

// Segment counts too small for a real tube are still accepted and follow the same numbering. Zero
// gives empty lists, but with texture coordinates and transformer present.
TEST(GenerateNonCappedCylinder, FaceNumberingForFewSegments)
{
    for (std::uint32_t n : {0u, 1u, 2u, 3u, 9u}) {
        auto const tube = generateNonCappedCylinder(1.0, {0, 0, 1}, CurveDiscretization::fixed(n), {0, 0, 0});
        EXPECT_EQ(tube.vertices.size(), 2 * n);
        EXPECT_EQ(tube.normals.size(), 2 * n);
        ASSERT_TRUE(tube.texCoords.has_value());
        EXPECT_EQ(tube.texCoords->size(), 2 * n);
        EXPECT_TRUE(tube.texCoordsTransformer.has_value());
        std::vector<Loop> outer;
        for (auto const& face : tube.faces) {
            outer.push_back(face.outerLoop);
        }
        EXPECT_EQ(outer, cylinderFaces(n));
    }
    // Pins the helper itself to written-out loops, so a wrong formula there could not hide the
    // same mistake in the generator. With one segment the face folds back on itself.
    EXPECT_EQ(cylinderFaces(1), (std::vector<Loop>{{0, 1, 1, 0}}));
    EXPECT_EQ(cylinderFaces(2), (std::vector<Loop>{{0, 2, 3, 1}, {1, 3, 2, 0}}));
}

// The tube lies between origin and origin + axis with every vertex at |radius| from the axis line,
// normals of unit length perpendicular to the axis and outward (inward for a negative radius), and
// faces that turn counter-clockwise seen from outside.
void expectTubeAround(PolygonalFaceSetOpenGL const& tube, double radius, V3 const& axis, P3 const& origin,
                      std::uint32_t n)
{
    // Needs n of at least 3 and a non-zero axis. With two segments the two normals summed in the
    // last check cancel, and its product could not be above zero.
    ASSERT_EQ(tube.vertices.size(), 2 * n);
    V3 const direction = unit(axis);
    double const height = axis.length();
    // A negative radius puts the vertices on the far side of the axis while the normals stay put,
    // so normals and outward direction then disagree in sign.
    double const side = radius < 0 ? -1.0 : 1.0;
    for (std::uint32_t i = 0; i < 2 * n; ++i) {
        V3 const offset = tube.vertices[i] - origin;
        double const along = offset.dot(direction);
        // Removing the part along the axis leaves the perpendicular from the axis line to the
        // vertex, whose length is the radius.
        V3 const radial = offset - direction * along;
        EXPECT_NEAR(along, i < n ? 0.0 : height, 1e-9);
        EXPECT_NEAR(radial.length(), std::abs(radius), 1e-9);
        EXPECT_NEAR(tube.normals[i].length(), 1.0, 1e-12);
        EXPECT_NEAR(tube.normals[i].dot(direction), 0.0, 1e-12);
        // A unit normal parallel to the radial vector gives plus or minus its full length: 2 for
        // radius 2 and -2 for radius -2. A tilted normal would give less.
        EXPECT_NEAR(tube.normals[i].dot(radial), side * std::abs(radius), 1e-9);
    }
    for (std::uint32_t j = 0; j < n; ++j) {
        auto const& loop = tube.faces[j].outerLoop;
        V3 const turn = rawFaceNormal(tube.vertices, loop[0], loop[1], loop[2]);
        // The sum of the two lower corners' normals points through the middle of the face. In the
        // upright four-segment tube of height 2, the first face turns as (2, 2, 0) and the sum is
        // (1, 1, 0), giving 4. The factor side undoes the inward normals of a negative radius.
        EXPECT_GT(turn.dot(tube.normals[loop[0]] + tube.normals[loop[3]]) * side, 0.0);
    }
}

TEST(GenerateNonCappedCylinder, RandomAxesAndRadii)
{
    std::mt19937 random(4242u);
    std::uniform_real_distribution<double> component(-5.0, 5.0);
    std::uniform_real_distribution<double> radius(0.1, 3.0);
    // Axes along y, straight down, almost straight down, straight up and along -x are listed
    // explicitly, since random directions would practically never hit these special positions.
    std::vector<V3> axes{{0, 3, 0}, {0, 0, -2}, {1e-12, -1e-12, -4}, {0, 0, 7}, {-2, 0, 0}};
    for (int k = 0; k < 40; ++k) {
        axes.push_back({component(random), component(random), component(random)});
    }
    for (std::size_t k = 0; k < axes.size(); ++k) {
        V3 const& axis = axes[k];
        // Every third tube gets a negative radius, starting at k = 2, the almost downward axis.
        double const r = (k % 3 == 2 ? -1.0 : 1.0) * radius(random);
        P3 const origin{component(random), component(random), component(random)};
        // The remainder is 0 to 13, so n runs from 3 to 16 and meets the minimum of
        // expectTubeAround.
        std::uint32_t const n = 3u + static_cast<std::uint32_t>(random() % 14u);
        ReportRecorder recorder;
        auto const tube = generateNonCappedCylinder(r, axis, CurveDiscretization::fixed(n), origin);
        EXPECT_TRUE(recorder.reports.empty());
        expectTubeAround(tube, r, axis, origin, n);
    }
}

TEST(GenerateNonCappedCylinder, NegativeRadiusMirrorsTheVerticesAndKeepsTheNormals)
{
    auto const outward = generateNonCappedCylinder(2.0, {0, 0, 1}, CurveDiscretization::fixed(5), {1, 1, 1});
    auto const inward = generateNonCappedCylinder(-2.0, {0, 0, 1}, CurveDiscretization::fixed(5), {1, 1, 1});
    for (std::size_t i = 0; i < 10; ++i) {
        V3 const offset = outward.vertices[i] - P3{1, 1, 1};
        // Mirrors through the axis line: for this vertical axis x and y change sign and the height
        // stays.
        expectNear(inward.vertices[i] - P3{1, 1, 1}, V3{-offset.x, -offset.y, offset.z});
        // Compared exactly, because the radius must not take part in computing the normals.
        EXPECT_EQ(inward.normals[i], outward.normals[i]);
    }
    expectTubeAround(inward, -2.0, {0, 0, 1}, {1, 1, 1}, 5);
}

TEST(GenerateNonCappedCylinder, DownwardAxisBuildsBelowTheOrigin)
{
    // The second axis is off vertical by a tiny amount and must give the same heights as the exact
    // one.
    for (V3 const axis : {V3{0, 0, -2}, V3{1e-12, 0, -2}}) {
        auto const tube = generateNonCappedCylinder(1.0, axis, CurveDiscretization::fixed(4), {0, 0, 1});
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(tube.vertices[i].z, 1.0, 1e-12);
            // The second ring lies at the origin's height plus the axis: 1 - 2 = -1.
            EXPECT_NEAR(tube.vertices[i + 4].z, -1.0, 1e-12);
        }
    }
}

// A zero radius is reported once but the tube is still built. Both rings collapse to points, so
// unit normals are possible only because they do not come from the vertex offsets.
TEST(GenerateNonCappedCylinder, ZeroRadiusReportsAndKeepsUnitNormals)
{
    for (V3 const axis : {V3{0, 0, 2}, V3{1, 1, 0}}) {
        ReportRecorder recorder;
        auto const tube = generateNonCappedCylinder(0.0, axis, CurveDiscretization::fixed(6), {1, 2, 3});
        ASSERT_EQ(recorder.messages(), (std::vector<std::string>{"Radius needs to be non-zero"}));
        EXPECT_EQ(recorder.reports[0].function, "zet::generate::draw::generateNonCappedCylinder");
        EXPECT_EQ(recorder.reports[0].file, "Source/Generate/Draw/DrawHelperFunctions.cpp");
        ASSERT_EQ(tube.vertices.size(), 12u);
        for (std::size_t i = 0; i < 12; ++i) {
            expectNear(tube.vertices[i], i < 6 ? P3{1, 2, 3} : P3{1, 2, 3} + axis, 1e-12);
            EXPECT_NEAR(tube.normals[i].length(), 1.0, 1e-12);
            // With all points on the axis the angle is undefined, yet the coordinates must stay
            // finite.
            EXPECT_TRUE(std::isfinite((*tube.texCoords)[i].u) && std::isfinite((*tube.texCoords)[i].v));
        }
    }
}

TEST(GenerateNonCappedCylinder, ZeroAxisReportsAndBuildsFlatRings)
{
    ReportRecorder recorder;
    auto const tube = generateNonCappedCylinder(1.0, {0, 0, 0}, CurveDiscretization::fixed(4), {0, 0, 5});
    // The order matters: the generator's own check reports first, and the division by the axis
    // length reports afterwards because building goes on.
    ASSERT_EQ(recorder.messages(), (std::vector<std::string>{"Scaled axis needs to be non-zero", "Division by zero"}));
    EXPECT_EQ(recorder.reports[0].function, "zet::generate::draw::generateNonCappedCylinder");
    EXPECT_EQ(recorder.reports[1].function, "zet::math::_3d::Vector::operator /");
    ASSERT_EQ(tube.vertices.size(), 8u);
    expectNear(tube.vertices[0], {0, 1, 5});
    // Without an axis the second ring coincides with the first, and the normals are still those of
    // an upright tube.
    expectNear(tube.vertices[4], {0, 1, 5});
    expectNear(tube.normals[5], {1, 0, 0});
}

TEST(GenerateNonCappedCylinder, SegmentCountsBeyondTheIndexRangeAreRejected)
{
    // Two rings of 2^31 vertices make 2^32, which wraps to 0 in 32 bits. The second count would be
    // cut to 4 and look valid, so the check has to use the full 64-bit value and come before any
    // vertices are stored.
    for (std::uint64_t const n : {std::uint64_t{1} << 31, (std::uint64_t{1} << 32) + 4}) {
        ReportRecorder recorder;
        auto const tube = generateNonCappedCylinder(1.0, {0, 0, 1}, CurveDiscretization::fixed(n), {0, 0, 0});
        EXPECT_EQ(recorder.messages(), (std::vector<std::string>{"Too many segments for 32-bit vertex indices"}));
        EXPECT_TRUE(tube.vertices.empty());
        EXPECT_TRUE(tube.normals.empty());
        EXPECT_TRUE(tube.faces.empty());
        // Present but empty, the same outcome as for zero segments.
        EXPECT_EQ(tube.texCoords, std::vector<TexCoord>{});
        EXPECT_TRUE(tube.texCoordsTransformer.has_value());
    }
}

TEST(GenerateNonCappedCylinder, InstallsTheCylindricalTransformer)
{
    auto const tube = generateNonCappedCylinder(1.0, {1, 0, 1}, CurveDiscretization::fixed(5), {0, 0, 0});
    ASSERT_TRUE(tube.texCoordsTransformer.has_value());
    // Stretches z by three and leaves x, y and the position alone, so the tilted tube changes
    // shape.
    math::_3d::Matrix const stretch{std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0}};
    auto const expected = textureCoordsCalculateHelper::transformCylindricalTextureCoordinates(tube, stretch);
    ASSERT_TRUE(expected.has_value());
    // Shows that the stretch really changes the coordinates. Otherwise a transformer that returned
    // the stored ones would pass too.
    EXPECT_NE(*expected, *tube.texCoords);
    EXPECT_EQ((*tube.texCoordsTransformer)(tube, stretch), expected);
    // The set is handed to the transformer at each call, so a copied set must work when passed to
    // its own transformer.
    auto const copy = tube;
    EXPECT_EQ((*copy.texCoordsTransformer)(copy, stretch), expected);
}

// ---------------------------------------------------------------------------------------------
// Merge

PolygonalFaceSetOpenGL flatSet(std::uint32_t vertexCount)
{
    PolygonalFaceSetOpenGL set;
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        // The points lie on a parabola, where no three are collinear, so any face with three
        // different indices has a direction. The set itself has no faces.
        set.vertices.push_back({double(i), double(i * i), 0});
    }
    return set;
}

// With nothing to append, the merge still computes normals for both sets and clears the flag of
// the first. The lone vertex of the second set is not carried over.
TEST(MergeSharpAndSoftEdgeFaceSet, SecondWithoutFacesOnlyRecalculatesFirst)
{
    auto first = squareWithHoleAndWall(true);
    PolygonalFaceSetOpenGL second;
    second.vertices = {{0, 0, 0}};
    mergeSharpAndSoftEdgeFaceSet(first, second);
    // The creases live on in the duplicated vertices: a later soft calculation averages only faces
    // that share an index.
    EXPECT_FALSE(first.sharpEdges);
    EXPECT_EQ(first.vertices.size(), 11u); // the split of the sharp first set is kept
    EXPECT_EQ(first.normals.size(), 11u);
    EXPECT_EQ(first.faces.size(), 2u);
    EXPECT_EQ(second.normals, (std::vector<V3>{{}}));
}

TEST(MergeSharpAndSoftEdgeFaceSet, AppendsUsedVerticesInOrderOfFirstUse)
{
    auto first = flatSet(10);
    PolygonalFaceSetOpenGL second;
    second.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {9, 9, 9}};
    // The first face maps 2, 1 and 0 to 10, 11 and 12. The second reuses 10 and 12 and adds 3 as
    // 13, and its hole finds both of its vertices already mapped.
    second.faces = {PolygonFace{{2, 1, 0}}, PolygonFace{{2, 0, 3}, std::vector<Loop>{{1, 3}}}};
    mergeSharpAndSoftEdgeFaceSet(first, second);
    ASSERT_EQ(first.faces.size(), 2u);
    EXPECT_EQ(first.faces[0].outerLoop, (Loop{10, 11, 12}));
    EXPECT_EQ(first.faces[1].outerLoop, (Loop{10, 12, 13}));
    EXPECT_EQ(first.faces[1].innerLoops, (std::vector<Loop>{{11, 13}}));
    ASSERT_EQ(first.vertices.size(), 14u); // the unused vertex 4 is not copied
    EXPECT_EQ(first.vertices[10], second.vertices[2]);
    EXPECT_EQ(first.vertices[13], second.vertices[3]);
    ASSERT_EQ(first.normals.size(), 14u);
    expectNear(first.normals[10], {0, 0, -1});
    // The vertices of the first set belong to no face, so their normals are zero, but they still
    // need entries to keep the lists equally long.
    EXPECT_EQ(first.normals[0], V3{});
    EXPECT_FALSE(first.texCoords.has_value());
}

// The second set is split in place before it is appended, so the caller sees it changed, and its
// copies 9 and 10 count as vertices of their own.
TEST(MergeSharpAndSoftEdgeFaceSet, SharpSecondAppendsItsSplitCopies)
{
    auto first = flatSet(2);
    auto second = squareWithHoleAndWall(true);
    mergeSharpAndSoftEdgeFaceSet(first, second);
    EXPECT_EQ(second.vertices.size(), 11u);
    EXPECT_EQ(second.faces[1].outerLoop, (Loop{9, 7, 8, 10}));
    EXPECT_FALSE(first.sharpEdges);
    ASSERT_EQ(first.faces.size(), 2u);
    EXPECT_EQ(first.faces[0].outerLoop, (Loop{2, 3, 4, 5}));
    EXPECT_EQ(first.faces[0].innerLoops, (std::vector<Loop>{{6, 7, 8}}));
    // First use decides the numbers: the square and its hole take 2 to 8, then the wall's 9, 7, 8
    // and 10 become 9, 10, 11 and 12. Together with the first two, that makes 13 vertices.
    EXPECT_EQ(first.faces[1].outerLoop, (Loop{9, 10, 11, 12}));
    ASSERT_EQ(first.vertices.size(), 13u);
    ASSERT_EQ(first.normals.size(), 13u);
    EXPECT_EQ(first.vertices[9], (P3{1, 0, 0}));
    expectNear(first.normals[3], {0, 0, 1});
    expectNear(first.normals[9], {-1, 0, 0});
}

struct MergeTexCoordCase {
    std::string name;
    // An empty optional means that the set has no texture coordinates at all, which is different
    // from a list that is too short.
    std::optional<std::vector<TexCoord>> first;
    std::optional<std::vector<TexCoord>> second;
    std::optional<std::vector<TexCoord>> merged;
};

class MergeTexCoordTest : public testing::TestWithParam<MergeTexCoordCase> {};

TEST_P(MergeTexCoordTest, KeepsOneEntryPerVertex)
{
    ReportRecorder recorder; // the two-index face reports "invalid face"
    auto first = flatSet(1);
    first.texCoords = GetParam().first;
    auto second = flatSet(4);
    second.texCoords = GetParam().second;
    // Vertices are appended in the order 3, 1, 2, 0. The two-index face gives no normal, yet its
    // vertex 0 is still carried over, so the result has five vertices.
    second.faces = {PolygonFace{{3, 1, 2}}, PolygonFace{{1, 0}}};
    bool called = false;
    // The lambda holds a reference to a local flag, so it may run only inside this test. The flag
    // shows that the merge kept the first set's own transformer.
    first.texCoordsTransformer = [&called](PolygonalFaceSetOpenGL const&, math::_3d::Matrix const&) {
        called = true;
        return std::optional<std::vector<TexCoord>>{};
    };
    mergeSharpAndSoftEdgeFaceSet(first, second);
    EXPECT_EQ(first.vertices.size(), 5u);
    EXPECT_EQ(first.texCoords, GetParam().merged);
    ASSERT_TRUE(first.texCoordsTransformer.has_value());
    (*first.texCoordsTransformer)(first, {});
    EXPECT_TRUE(called);
}

// The first set decides whether coordinates exist afterwards. If it has them, vertices without an
// entry in the second set get {0, 0}: in SecondTooShort entries exist for 0 and 1 only, so the
// appended 3, 1, 2, 0 yield {0, 0}, {1, 1}, {0, 0}, {0, 1}.
INSTANTIATE_TEST_SUITE_P(
    Presence, MergeTexCoordTest,
    testing::Values(MergeTexCoordCase{"Both", std::vector<TexCoord>{{9, 9}},
                                      std::vector<TexCoord>{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
                                      std::vector<TexCoord>{{9, 9}, {3, 1}, {1, 1}, {2, 1}, {0, 1}}},
                    MergeTexCoordCase{"OnlyFirst", std::vector<TexCoord>{{9, 9}}, std::nullopt,
                                      std::vector<TexCoord>{{9, 9}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
                    MergeTexCoordCase{"SecondTooShort", std::vector<TexCoord>{{9, 9}},
                                      std::vector<TexCoord>{{0, 1}, {1, 1}},
                                      std::vector<TexCoord>{{9, 9}, {0, 0}, {1, 1}, {0, 0}, {0, 1}}},
                    MergeTexCoordCase{"OnlySecond", std::nullopt, std::vector<TexCoord>{{0, 1}, {1, 1}, {2, 1}, {3, 1}},
                                      std::nullopt},
                    MergeTexCoordCase{"Neither", std::nullopt, std::nullopt, std::nullopt}),
    ByName{});

// The merge is more lenient than the normal calculation: it removes only the bad indices and keeps
// the rest of the face, whereas the normals skip the face as a whole.
TEST(MergeSharpAndSoftEdgeFaceSet, IndicesOutsideTheSecondSetAreDropped)
{
    ReportRecorder recorder;
    auto first = flatSet(1);
    PolygonalFaceSetOpenGL second;
    second.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    second.faces = {PolygonFace{{0, 1, 5, 2}, std::vector<Loop>{{0xFFFFFFFFu, 1}}}};
    mergeSharpAndSoftEdgeFaceSet(first, second);
    ASSERT_EQ(first.faces.size(), 1u);
    // The valid indices 0, 1 and 2 follow the single vertex of the first set, and the bad 5 closes
    // up without leaving a gap.
    EXPECT_EQ(first.faces[0].outerLoop, (Loop{1, 2, 3}));
    EXPECT_EQ(first.faces[0].innerLoops, (std::vector<Loop>{{2}}));
    EXPECT_EQ(first.vertices.size(), 4u);
    EXPECT_EQ(first.normals.size(), 4u);
    // The single report is the one for the skipped face; dropping the indices adds none.
    EXPECT_EQ(recorder.messages(), (std::vector<std::string>{"invalid face"}));
}

// Both parameters name the same object, so appending would read the list it is extending. The
// faces must not double, while the sharp split to 11 vertices and the cleared flag still apply.
TEST(MergeSharpAndSoftEdgeFaceSet, SetMergedWithItselfKeepsItsFaces)
{
    auto set = squareWithHoleAndWall(true);
    mergeSharpAndSoftEdgeFaceSet(set, set);
    EXPECT_EQ(set.faces.size(), 2u);
    EXPECT_EQ(set.vertices.size(), 11u);
    EXPECT_EQ(set.normals.size(), 11u);
    EXPECT_FALSE(set.sharpEdges);
}

} // namespace
} // namespace zet::generate::draw
