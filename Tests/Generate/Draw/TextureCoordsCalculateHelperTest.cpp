/*
 * Checks the texture coordinate functions: cylindrical and planar mapping, fitting to the unit
 * square, the polygon matrix, and wrapping with separate vertices per face. Small inputs are
 * compared with hand-traced results, and the cylindrical transformer also with coordinates
 * generated afresh for a scaled tube. Functions that update a set overwrite its optional
 * coordinates, and a ReportRecorder created before the calls shows which of them report that. A
 * closing random run checks that finite input gives finite output, passing generated coordinates
 * to the transformer and then the same set to wrapping.
 */
#include "Generate/Draw/TextureCoordsCalculateHelper.h"

#include <gtest/gtest.h>

#include "Core/Math/Epsilon.h"
#include "Support/ReportRecorder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tch = zet::generate::draw::textureCoordsCalculateHelper;
using zet::generate::draw::PolygonalFaceSetOpenGL;
using zet::generate::draw::PolygonFace;
using zet::generate::draw::TexCoord;
using zet::generate::draw::TriangulatedFaceSetOpenGL;
using zet::math::Epsilon;
using Point = zet::math::_3d::Point;
using Vector = zet::math::_3d::Vector;
using Matrix = zet::math::_3d::Matrix;
using Point2 = zet::math::_2d::Point;

namespace {

constexpr double pi = std::numbers::pi;

Matrix scaleMatrix(double sx, double sy, double sz)
{
    return Matrix{{sx, 0, 0, 0, sy, 0, 0, 0, sz, 0, 0, 0}};
}

void expectNear(TexCoord const& actual, double u, double v, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.u, u, tolerance);
    EXPECT_NEAR(actual.v, v, tolerance);
}

// ---- cylindrical: through a texture space ----------------------------------------------------------------

struct CylinderCase {
    Point point;
    double uScale;
    double vScale;
    double u;
    double v;
};

TEST(CylindricalTextureCoord, OrdinaryModeFollowsTheAngleAroundZ)
{
    // u is the angle as a fraction of a turn times uScale, and v is z times vScale. (0, -1, 0)
    // lies at -90 degrees, which is first wrapped to 0.75 and then scaled, so uScale 2 gives 1.5
    // and u is not limited to 1.
    std::array const cases{
        CylinderCase{{1, 0, 5}, 1, 1, 0.0, 5.0},
        CylinderCase{{0, 1, 0}, 1, 1, 0.25, 0.0},
        CylinderCase{{-1, 0, 0}, 1, 1, 0.5, 0.0},
        CylinderCase{{0, -1, 0}, 1, 1, 0.75, 0.0},
        CylinderCase{{1, -0.1, 0}, 1, 1, 1.0 - std::atan2(0.1, 1.0) / (2 * pi), 0.0},
        CylinderCase{{0, 1, 0}, 2, 1, 0.5, 0.0},
        CylinderCase{{0, -1, 0}, 2, 1, 1.5, 0.0},
        CylinderCase{{1, 0, 5}, 1, 3, 0.0, 15.0},
    };
    for (auto const& c : cases) {
        tch::CylindricalTextureSpace space;
        space.uScale = c.uScale;
        space.vScale = c.vScale;
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y << ", " << c.point.z);
        expectNear(tch::getCylindricalTextureCoord(c.point, space, false), c.u, c.v);
    }
}

TEST(CylindricalTextureCoord, JustBelowTheSeamStaysAtZeroInsteadOfWrappingToOne)
{
    // Half the length tolerance below the seam, the angle is a tiny negative number. Wrapping it
    // would give u near 1, and a triangle with its other corners near 0 would then run backwards
    // across nearly the whole texture.
    double const y = Epsilon::current().length / 2;
    TexCoord const t = tch::getCylindricalTextureCoord({1, -y, 0}, {}, false);
    EXPECT_LE(t.u, 0.0f);
    EXPECT_NEAR(t.u, 0.0, 1e-6);
}

TEST(CylindricalTextureCoord, TheSpaceMatrixMapsIntoTheCylinderFrame)
{
    tch::CylindricalTextureSpace space;
    // Moves the axis to x = 10 and stands the cylinder along the model's y axis.
    space.matrix = Matrix{{1, 0, 0, 0, 0, 1, 0, -1, 0, -10, 0, 0}};
    // (10, 4, 1) maps to (0, -1, 4): a quarter turn below the seam, four units up.
    expectNear(tch::getCylindricalTextureCoord({10, 4, 1}, space, false), 0.75, 4.0);
}

TEST(CylindricalTextureCoord, FittingModeMapsTheFullTurnWithoutUScaleAndDividesV)
{
    tch::CylindricalTextureSpace space;
    // Set to 7 so that a result which used it would be visibly wrong. v is 5 / 10 = 0.5, and (1,
    // -1, 0) lies at 315 degrees, so its u is 315 / 360 = 0.875.
    space.uScale = 7;
    space.vFitDivisor = 10;
    expectNear(tch::getCylindricalTextureCoord({1, 0, 5}, space, true), 0.0, 0.5);
    expectNear(tch::getCylindricalTextureCoord({0, 1, 0}, space, true), 0.25, 0.0);
    // A point and its mirror image across the seam plane get different u, not the same one.
    expectNear(tch::getCylindricalTextureCoord({0, -1, 0}, space, true), 0.75, 0.0);
    expectNear(tch::getCylindricalTextureCoord({1, -1, 0}, space, true), 0.875, 0.0);
}

TEST(CylindricalTextureCoord, FittingWithAZeroDivisorGivesAFiniteV)
{
    tch::CylindricalTextureSpace space;
    space.vFitDivisor = 0;
    TexCoord const t = tch::getCylindricalTextureCoord({1, 0, 5}, space, true);
    EXPECT_EQ(t.v, 0.0f);
}

TEST(CylindricalTextureCoords, UpdatesReplaceCoordinatesOfBothSetTypesSilently)
{
    std::vector<Point> const points{{1, 0, 1}, {0, 1, 2}, {-1, 0, 3}};
    std::vector<TexCoord> const expected = tch::getCylindricalTextureCoords(points, {}, false);
    ASSERT_EQ(expected.size(), 3u);
    expectNear(expected[1], 0.25, 2.0);

    // The recorder has to exist before the updates. Both sets start with coordinates of 9, which
    // none of the points maps to, so equality with the expected list proves replacement. The empty
    // report list shows that this update, unlike the planar one, does not report it.
    zet::test::ReportRecorder recorder;
    PolygonalFaceSetOpenGL polygonal;
    polygonal.vertices = points;
    polygonal.texCoords = std::vector<TexCoord>(3, TexCoord{9, 9});
    tch::updateWithCylindricalTextureSpace(polygonal, {}, false);
    EXPECT_EQ(polygonal.texCoords, expected);

    TriangulatedFaceSetOpenGL triangulated;
    triangulated.vertexData.vertices = points;
    triangulated.vertexData.texCoords = std::vector<TexCoord>(3, TexCoord{9, 9});
    tch::updateWithCylindricalTextureSpace(triangulated, {}, false);
    EXPECT_EQ(triangulated.vertexData.texCoords, expected);

    EXPECT_TRUE(recorder.reports.empty());
}

// ---- cylindrical: generated cylinders --------------------------------------------------------------------

TEST(GenerateCylindricalTextureCoordinate, SideAndEndVertices)
{
    // On the side, u is the angle about the axis times the last argument, zero at +y, so +x gives
    // -pi / 2 and -x gives pi / 2; v is the height above the base. A normal along the axis selects
    // the end-face rule instead: u is the y offset and v the x offset, negated on the top. (0.5,
    // 0.25) becomes (0.25, -0.5) there and (0.25, 0.5) on the bottom.
    Point const base{0, 0, 0};
    Vector const axis{0, 0, 2};
    expectNear(tch::generateCylindricalTextureCoordinate({1, 0, 0}, {1, 0, 0}, base, axis, 1), -pi / 2, 0);
    expectNear(tch::generateCylindricalTextureCoordinate({-1, 0, 2}, {-1, 0, 0}, base, axis, 1), pi / 2, 2);
    expectNear(tch::generateCylindricalTextureCoordinate({0, -1, 1}, {0, -1, 0}, base, axis, 1), -pi, 1);
    expectNear(tch::generateCylindricalTextureCoordinate({0.5, 0.25, 2}, {0, 0, 1}, base, axis, 1), 0.25, -0.5);
    expectNear(tch::generateCylindricalTextureCoordinate({0.5, 0.25, 2}, {0, 0, -1}, base, axis, 1), 0.25, 0.5);
}

TEST(GenerateCylindricalTextureCoordinate, ScaleMakesUAnArcLengthAroundTheCentre)
{
    // Centre at (3, 4); the axis length does not enter the side u.
    Point const base{3, 4, 1};
    // (3, 6, 3) lies 2 from the centre towards +y and 2 above the base, so v is 2, not 2 / 5. (5,
    // 4, 1) is a quarter turn away: the angle -pi / 2 times the radius 2 gives the arc length -pi.
    Vector const axis{0, 0, 5};
    TexCoord const t = tch::generateCylindricalTextureCoordinate({3, 6, 3}, {0, 1, 0}, base, axis, 2);
    expectNear(t, -0.0, 2.0);
    TexCoord const quarter = tch::generateCylindricalTextureCoordinate({5, 4, 1}, {1, 0, 0}, base, axis, 2);
    expectNear(quarter, -pi, 0.0);
}

TEST(GenerateCylindricalTextureCoordinate, ZeroAxisGivesFiniteCoordinates)
{
    // A zero vector gives no direction to measure the height along, so v must come out as exactly
    // zero; u need only be finite.
    TexCoord const t = tch::generateCylindricalTextureCoordinate({1, 2, 3}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1);
    EXPECT_TRUE(std::isfinite(t.u));
    EXPECT_EQ(t.v, 0.0f);
}

// ---- cylindrical: the transformer ------------------------------------------------------------------------

// A tube of radius r around the vertical line through (cx, cy), from z = 0 to z = h, with a few end-face
// vertices, its coordinates made as the cylinder generation makes them.
struct Tube {
    Point base;
    Vector axis;
    double radius;
    PolygonalFaceSetOpenGL set;
};

// Eight angles with a bottom and a top vertex each give sixteen side vertices, and two end-face
// vertices follow, eighteen in all. The set has no faces, since the transformer test compares by
// vertices, normals and coordinates alone.
Tube makeTube(double cx, double cy, double r, double h)
{
    Tube tube{{cx, cy, 0}, {0, 0, h}, r, {}};
    for (int k = 0; k < 8; ++k) {
        double const a = 2 * pi * k / 8;
        Vector const n{std::cos(a), std::sin(a), 0};
        for (double z : {0.0, h}) {
            tube.set.vertices.push_back({cx + r * n.x, cy + r * n.y, z});
            tube.set.normals.push_back(n);
        }
    }
    // The two offsets within an end face differ in size and sign, so swapped or wrongly signed
    // coordinates cannot pass unnoticed. (-0.5r, 0.75r) is about 0.9r from the centre, still
    // inside the circle.
    tube.set.vertices.push_back({cx + 0.5 * r, cy - 0.25 * r, h});
    tube.set.normals.push_back({0, 0, 1});
    tube.set.vertices.push_back({cx - 0.5 * r, cy + 0.75 * r, 0});
    tube.set.normals.push_back({0, 0, -1});

    std::vector<TexCoord> coords;
    for (std::size_t i = 0; i < tube.set.vertices.size(); ++i) {
        coords.push_back(tch::generateCylindricalTextureCoordinate(tube.set.vertices[i], tube.set.normals[i], tube.base,
                                                                   tube.axis, r));
    }
    tube.set.texCoords = coords;
    return tube;
}

TEST(TransformCylindricalTextureCoordinates, CoordinatesKeepTheirMeaningInModelUnitsAfterScaling)
{
    // The circle stays a circle (equal x and y factors), so the scaled tube is again a tube.
    for (auto const& [sxy, sz] :
         std::array{std::pair{2.0, 2.0}, std::pair{1.0, 3.0}, std::pair{2.0, 0.5}, std::pair{0.25, 4.0}}) {
        SCOPED_TRACE(testing::Message() << "scale " << sxy << ", " << sxy << ", " << sz);
        // For the factors 2 and 0.5 the radius grows from 1.5 to 3 and the height shrinks from 4
        // to 2. Side u is therefore doubled and side v halved, while both coordinates of an
        // end-face vertex are doubled.
        Tube tube = makeTube(1, -2, 1.5, 4);
        Matrix const m = scaleMatrix(sxy, sxy, sz);
        // As the set's transform leaves it: vertices mapped, normals (radial or along z) unchanged.
        for (auto& p : tube.set.vertices) {
            p = p * m;
        }
        auto const result = tch::transformCylindricalTextureCoordinates(tube.set, m);
        ASSERT_TRUE(result.has_value());
        ASSERT_EQ(result->size(), tube.set.vertices.size());

        Point const base = tube.base * m;
        Vector const axis = tube.axis * m;
        for (std::size_t i = 0; i < result->size(); ++i) {
            TexCoord const expected = tch::generateCylindricalTextureCoordinate(
                tube.set.vertices[i], tube.set.normals[i], base, axis, tube.radius * sxy);
            SCOPED_TRACE(i);
            // The tolerance is wider than the default because coordinates reach 16 here, height 4
            // times factor 4, and are single-precision values that were rounded before scaling.
            expectNear((*result)[i], expected.u, expected.v, 1e-5);
        }
    }
}

TEST(TransformCylindricalTextureCoordinates, NonUniformScaleStretchesVOnlyOnTheSide)
{
    // No vertices are needed: the normal decides whether an entry belongs to the side or to an
    // end. The side entry (1, 2) becomes (1, 6), while the end entries depend on x and y, whose
    // factors are 1, and stay as they are.
    PolygonalFaceSetOpenGL set;
    set.normals = {{1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    set.texCoords = std::vector<TexCoord>{{1, 2}, {1, 2}, {1, 2}};
    auto const result = tch::transformCylindricalTextureCoordinates(set, scaleMatrix(1, 1, 3));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (std::vector<TexCoord>{{1, 6}, {1, 2}, {1, 2}}));
    // The set itself is not changed.
    EXPECT_EQ(set.texCoords->front(), (TexCoord{1, 2}));
}

TEST(TransformCylindricalTextureCoordinates, UniformScaleScalesEveryEntry)
{
    // With the same factor in all three directions the side and end rules agree, so (1, 2) doubles
    // to (2, 4) and (3, 4) to (6, 8).
    PolygonalFaceSetOpenGL set;
    set.normals = {{1, 0, 0}, {0, 0, 1}};
    set.texCoords = std::vector<TexCoord>{{1, 2}, {3, 4}};
    auto const result = tch::transformCylindricalTextureCoordinates(set, scaleMatrix(2, 2, 2));
    EXPECT_EQ(result, (std::vector<TexCoord>{{2, 4}, {6, 8}}));
}

TEST(TransformCylindricalTextureCoordinates, ListsOfOtherLengths)
{
    PolygonalFaceSetOpenGL set;
    EXPECT_FALSE(tch::transformCylindricalTextureCoordinates(set, scaleMatrix(2, 2, 2)).has_value());

    // No normals: an unchanged copy. Fewer normals than coordinates: the rest stay unscaled.
    set.texCoords = std::vector<TexCoord>{{1, 2}, {3, 4}};
    EXPECT_EQ(tch::transformCylindricalTextureCoordinates(set, scaleMatrix(2, 2, 2)), set.texCoords);
    set.normals = {{1, 0, 0}};
    EXPECT_EQ(tch::transformCylindricalTextureCoordinates(set, scaleMatrix(2, 2, 2)),
              (std::vector<TexCoord>{{2, 4}, {3, 4}}));

    // More normals than coordinates: the standard out-of-range error, with its documented text.
    set.normals = {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    try {
        (void)tch::transformCylindricalTextureCoordinates(set, scaleMatrix(2, 2, 2));
        ADD_FAILURE() << "no exception";
    } catch (std::out_of_range const& e) {
        EXPECT_EQ(std::string(e.what()), "invalid vector subscript");
    }
    EXPECT_EQ(set.texCoords, (std::vector<TexCoord>{{1, 2}, {3, 4}}));
}

TEST(TransformCylindricalTextureCoordinates, ZeroThirdRowGivesFiniteCoordinates)
{
    PolygonalFaceSetOpenGL set;
    set.normals = {{1, 0, 0}, {0, 0, 1}};
    set.texCoords = std::vector<TexCoord>{{1, 2}, {3, 4}};
    // The height factor is zero, so side v is 2 * 0 = 0. The end entry (3, 4) also keeps its u and
    // gets v = 0, and neither may become NaN or infinite.
    auto const result = tch::transformCylindricalTextureCoordinates(set, scaleMatrix(1, 1, 0));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (std::vector<TexCoord>{{1, 0}, {3, 0}}));
}

// ---- scale to fit ---------------------------------------------------------------------------------------

TEST(ScaleToFitTextureCoords, DegenerateExtentsGiveZeroForEveryPoint)
{
    EXPECT_TRUE(tch::getScaleToFitTextureCoords({}, Matrix{}).empty());
    // One missing extent zeroes both coordinates, not just its own: the second list has x fixed at
    // 1 while y spans 5, and v is still expected to be 0 for its three points. The first list has
    // no extent in either direction.
    std::vector<std::vector<Point>> const cases{
        {{3, 4, 5}},
        {{1, 0, 0}, {1, 2, 0}, {1, 5, 0}},
        {{0, 7, 0}, {2, 7, 0}, {5, 7, 0}},
    };
    for (auto const& points : cases) {
        EXPECT_EQ(tch::getScaleToFitTextureCoords(points, Matrix{}), std::vector<TexCoord>(points.size()));
    }
}

TEST(ScaleToFitTextureCoords, PointsFillTheUnitSquare)
{
    std::vector<Point> const points{{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}, {1, 1, 0}};
    EXPECT_EQ(tch::getScaleToFitTextureCoords(points, Matrix{}),
              (std::vector<TexCoord>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.25f}}));
}

TEST(ScaleToFitTextureCoords, APresentMatrixIsUsedItselfNotItsInverse)
{
    // A quarter turn about z: (x, y) maps to (-y, x).
    Matrix const quarterTurn{{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}};
    // The mapped points are (0, 0), (0, 2), (-4, 2) and (-4, 0), with x' from -4 to 0 and y' from
    // 0 to 2. The first therefore gets u = 1 and v = 0; the inverse turn would give it (0, 1).
    std::vector<Point> const points{{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}};
    EXPECT_EQ(tch::getScaleToFitTextureCoords(points, quarterTurn),
              (std::vector<TexCoord>{{1, 0}, {1, 1}, {0, 1}, {0, 0}}));
}

TEST(ScaleToFitTextureCoords, WithoutAMatrixThePointsArePlacedInTheirOwnPlane)
{
    // A rectangle standing in the plane y = 0: the model's x and y alone have no height.
    std::vector<Point> const points{{0, 0, 0}, {2, 0, 0}, {2, 0, 4}, {0, 0, 4}, {1, 0, 1}};
    // Passing std::nullopt asks for a plane derived from the points. An identity matrix would take
    // x and y as they are, find no extent in y and give zeros. In the plane the extents are 2 and
    // 4, which puts (1, 0, 1) at (0.5, 0.25).
    std::vector<TexCoord> const coords = tch::getScaleToFitTextureCoords(points, std::nullopt);
    ASSERT_EQ(coords.size(), points.size());
    std::vector<std::pair<double, double>> const expected{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5, 0.25}};
    for (std::size_t i = 0; i < coords.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear(coords[i], expected[i].first, expected[i].second);
    }
}

// ---- polygon texture matrix ------------------------------------------------------------------------------

void expectMaps(zet::math::_2d::Matrix const& m, Point2 from, Point2 to)
{
    Point2 const mapped = from * m;
    EXPECT_NEAR(mapped.x, to.x, 1e-12) << "from " << from.x << ", " << from.y;
    EXPECT_NEAR(mapped.y, to.y, 1e-12) << "from " << from.x << ", " << from.y;
}

TEST(TextureCoordsMatrixFromPolygon, AbsentWhenThePointsFixNoDirectionOrNoArea)
{
    EXPECT_FALSE(tch::getTextureCoordsMatrixFromPolygon({{0, 0}, {1, 0}}, false));
    EXPECT_FALSE(tch::getTextureCoordsMatrixFromPolygon({{1, 1}, {1, 1}, {1, 1}}, false));
    EXPECT_FALSE(tch::getTextureCoordsMatrixFromPolygon({{1, 1}, {1, 1}, {1, 1}}, true));
    // On one line: usable as a direction, but there is nothing to fit across it.
    std::vector<Point2> const line{{0, 0}, {1, 1}, {3, 3}};
    EXPECT_TRUE(tch::getTextureCoordsMatrixFromPolygon(line, false));
    EXPECT_FALSE(tch::getTextureCoordsMatrixFromPolygon(line, true));
}

TEST(TextureCoordsMatrixFromPolygon, AlignsWithTheFirstEdgeAboutTheOrigin)
{
    std::vector<Point2> const rectangle{{0, 0}, {2, 0}, {2, 1}, {0, 1}};
    auto const m = tch::getTextureCoordsMatrixFromPolygon(rectangle, false);
    ASSERT_TRUE(m);
    for (auto const& p : rectangle) {
        expectMaps(*m, p, p);
    }

    auto const turned = tch::getTextureCoordsMatrixFromPolygon({{1, 1}, {1, 3}, {0, 3}}, false);
    ASSERT_TRUE(turned);
    // The first edge points along +y and is turned onto +x by (x, y) -> (y, -x), which sends (1,
    // 3) to (3, -1). Without fitting nothing is moved to the origin: the first corner (1, 1) lands
    // at (1, -1).
    expectMaps(*turned, {1, 3}, {3, -1});

    // The second point equals the first within the coordinate tolerance: the edge goes to the third.
    double const tiny = Epsilon::current().coordinate / 2;
    auto const skipped = tch::getTextureCoordsMatrixFromPolygon({{0, 0}, {tiny, 0}, {0, 1}, {-1, 0}}, false);
    ASSERT_TRUE(skipped);
    // Using the second point would give the direction +x and leave (0, 1) where it is. With the
    // third point the edge runs along +y, and (0, 1) turns to (1, 0).
    expectMaps(*skipped, {0, 1}, {1, 0});
}

TEST(TextureCoordsMatrixFromPolygon, FittingMapsTheExtentOntoTheUnitSquare)
{
    for (auto const& rectangle :
         {std::vector<Point2>{{0, 0}, {2, 0}, {2, 1}, {0, 1}}, std::vector<Point2>{{5, 5}, {7, 5}, {7, 6}, {5, 6}}}) {
        auto const m = tch::getTextureCoordsMatrixFromPolygon(rectangle, true);
        ASSERT_TRUE(m);
        expectMaps(*m, rectangle[0], {0, 0});
        expectMaps(*m, rectangle[1], {1, 0});
        expectMaps(*m, rectangle[2], {1, 1});
        expectMaps(*m, rectangle[3], {0, 1});
    }
    // Along a slanted first edge.
    auto const m = tch::getTextureCoordsMatrixFromPolygon({{0, 0}, {1, 1}, {0, 2}, {-1, 1}}, true);
    ASSERT_TRUE(m);
    // The polygon is a square with sides of length sqrt(2), standing on a corner. Extents are
    // taken after the turn onto the first edge; along the original axes they would be 2 by 2, and
    // the corners would not reach those of the unit square.
    expectMaps(*m, {1, 1}, {1, 0});
    expectMaps(*m, {0, 2}, {1, 1});
    expectMaps(*m, {-1, 1}, {0, 1});
}

// ---- planar ----------------------------------------------------------------------------------------------

TEST(PlanarTextureCoords, MapsByTheMatrixOrFitsTheMappedPoints)
{
    EXPECT_TRUE(tch::getPlanarTextureCoords({}, Matrix{}, false).empty());
    EXPECT_EQ(tch::getPlanarTextureCoords({{3, 4, 5}}, Matrix{}, false), (std::vector<TexCoord>{{3, 4}}));

    // x' = x + 2 spans [2, 6], y' = z - 1 spans [-1, 1].
    Matrix const m{{1, 0, 0, 0, 0, 0, 0, 1, 0, 2, -1, 0}};
    std::vector<Point> const points{{0, 5, 0}, {4, 5, 2}, {2, 5, 1}};
    EXPECT_EQ(tch::getPlanarTextureCoords(points, m, true), (std::vector<TexCoord>{{0, 0}, {1, 1}, {0.5f, 0.5f}}));
    // Every point on one line parallel to x'.
    EXPECT_EQ(tch::getPlanarTextureCoords({{0, 0, 3}, {1, 0, 3}, {5, 0, 3}}, m, true), std::vector<TexCoord>(3));
}

TEST(PlanarTextureSpace, ScalesBeforeTheFrameMaps)
{
    PolygonalFaceSetOpenGL set;
    set.vertices = {{1, 1, 1}};
    tch::updateWithPlanarTextureSpace(set, Point{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 0, 1}, 2, 3, false);
    EXPECT_EQ(set.texCoords, (std::vector<TexCoord>{{2, 3}}));

    // The frame's translation is not scaled: (1, 1, 1) -> (2, 3, 1) -> (12, 3).
    PolygonalFaceSetOpenGL moved;
    moved.vertices = {{1, 1, 1}};
    // The origin is added after scaling, 2 + 10 = 12. Scaling last would give (1 + 10) * 2 = 22.
    tch::updateWithPlanarTextureSpace(moved, Point{10, 0, 0}, Vector{1, 0, 0}, Vector{0, 0, 1}, 2, 3, false);
    EXPECT_EQ(moved.texCoords, (std::vector<TexCoord>{{12, 3}}));
}

TEST(PlanarTextureSpace, FittingIgnoresPositiveScalesAndANegativeOneMirrors)
{
    std::vector<Point> const square{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0}};
    auto const coordsWith = [&](double su, double sv) {
        TriangulatedFaceSetOpenGL set;
        set.vertexData.vertices = square;
        tch::updateWithPlanarTextureSpace(set, Point{}, Vector{1, 0, 0}, Vector{0, 0, 1}, su, sv, true);
        return *set.vertexData.texCoords;
    };
    std::vector<TexCoord> const plain = coordsWith(1, 1);
    EXPECT_EQ(plain, (std::vector<TexCoord>{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.25f, 0.5f}}));
    EXPECT_EQ(coordsWith(3, 7), plain);
    // A factor of -2 maps x from 0..2 to -4..0, so a point at x = 0 becomes the upper end and gets
    // u = 1. The inner point goes from 0.25 to 0.75, while v is unaffected.
    std::vector<TexCoord> const mirrored = coordsWith(-2, 1);
    ASSERT_EQ(mirrored.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_FLOAT_EQ(mirrored[i].u, 1 - plain[i].u);
        EXPECT_FLOAT_EQ(mirrored[i].v, plain[i].v);
    }
}

TEST(PlanarTextureSpace, ReportsOnceWhenCoordinatesAreReplacedAndBothSetTypesAgree)
{
    std::vector<Point> const vertices{{0, 0, 0}, {3, 0, 1}, {1, 2, 2}};
    // x' = 2x + 1 and y' = y + z + 1, so the second vertex (3, 0, 1) maps to (7, 2).
    Matrix const m{{2, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 1}};

    zet::test::ReportRecorder recorder;
    PolygonalFaceSetOpenGL polygonal;
    polygonal.vertices = vertices;
    TriangulatedFaceSetOpenGL triangulated;
    triangulated.vertexData.vertices = vertices;
    tch::updateWithPlanarTextureSpace(polygonal, m, false);
    tch::updateWithPlanarTextureSpace(triangulated, m, false);
    EXPECT_TRUE(recorder.reports.empty());
    ASSERT_TRUE(polygonal.texCoords);
    EXPECT_EQ(polygonal.texCoords, triangulated.vertexData.texCoords);
    EXPECT_EQ((*polygonal.texCoords)[1], (TexCoord{7, 2}));

    // Coordinates are present by now: the call reports once and still stores the new values, here
    // fitted ones.
    tch::updateWithPlanarTextureSpace(polygonal, m, true);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message, "Texture coords already set");
    EXPECT_EQ(recorder.reports[0].function,
              "zet::generate::draw::textureCoordsCalculateHelper::updateWithPlanarTextureSpace");
    EXPECT_EQ(polygonal.texCoords, tch::getPlanarTextureCoords(vertices, m, true));

    PolygonalFaceSetOpenGL empty;
    tch::updateWithPlanarTextureSpace(empty, m, true);
    ASSERT_TRUE(empty.texCoords);
    EXPECT_TRUE(empty.texCoords->empty());
}

// ---- wrapping --------------------------------------------------------------------------------------------

PolygonalFaceSetOpenGL unitCube()
{
    PolygonalFaceSetOpenGL cube;
    // Eight shared corners, numbered round the bottom and then round the top. The loops below run
    // counter-clockwise as seen from outside, so the face normals point outwards.
    cube.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (auto const& loop : std::vector<std::vector<std::uint32_t>>{
             {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}) {
        cube.faces.emplace_back(loop);
    }
    // These are values that wrapping has to clear or reset, so the cube test can see that it does.
    cube.normals.assign(8, Vector{0, 0, 1});
    cube.texCoordsTransformer = tch::transformCylindricalTextureCoordinates;
    cube.referenceAxes = {Vector{0, 1, 0}, Vector{1, 0, 0}};
    return cube;
}

TEST(WrappingTextures, AnEmptySetBecomesAnEmptySetWithPresentCoordinates)
{
    // The set has no faces, yet one vertex and one normal. Wrapping rebuilds the vertices from the
    // faces, so both vanish, while the coordinates end up present and empty.
    PolygonalFaceSetOpenGL set;
    set.vertices = {{1, 2, 3}};
    set.normals = {{0, 0, 1}};
    tch::updateWithWrappingTextures(set, true);
    EXPECT_TRUE(set.faces.empty());
    EXPECT_TRUE(set.vertices.empty());
    EXPECT_TRUE(set.normals.empty());
    ASSERT_TRUE(set.texCoords);
    EXPECT_TRUE(set.texCoords->empty());
    EXPECT_TRUE(set.sharpEdges);
}

TEST(WrappingTextures, ACubeGetsItsOwnVerticesAndAFittedSquarePerFace)
{
    // Kept unchanged to compare corner positions, since the call renumbers the cube in place. Six
    // faces with four corners each give 24 vertices, because a corner shared by three faces needs
    // a separate coordinate in each.
    PolygonalFaceSetOpenGL const original = unitCube();
    PolygonalFaceSetOpenGL cube = original;
    tch::updateWithWrappingTextures(cube, true);

    ASSERT_EQ(cube.faces.size(), 6u);
    ASSERT_EQ(cube.vertices.size(), 24u);
    ASSERT_TRUE(cube.texCoords);
    ASSERT_EQ(cube.texCoords->size(), 24u);
    EXPECT_TRUE(cube.normals.empty());
    EXPECT_TRUE(cube.sharpEdges);
    EXPECT_FALSE(cube.texCoordsTransformer);
    EXPECT_EQ(cube.referenceAxes[0], (Vector{1, 0, 0}));
    EXPECT_EQ(cube.referenceAxes[1], (Vector{0, 0, 1}));

    for (std::uint32_t k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        auto const& loop = cube.faces[k].outerLoop;
        EXPECT_EQ(loop, (std::vector<std::uint32_t>{4 * k, 4 * k + 1, 4 * k + 2, 4 * k + 3}));
        EXPECT_TRUE(cube.faces[k].innerLoops.empty());
        // One flag per side of the unit square. The range checks alone would accept a face whose
        // coordinates are all zero; the flags require that both ends are reached in u and in v.
        bool u0 = false, u1 = false, v0 = false, v1 = false;
        for (std::size_t j = 0; j < loop.size(); ++j) {
            EXPECT_EQ(cube.vertices[loop[j]], original.vertices[original.faces[k].outerLoop[j]]);
            TexCoord const t = (*cube.texCoords)[loop[j]];
            EXPECT_GE(t.u, 0.0f);
            EXPECT_LE(t.u, 1.0f);
            EXPECT_GE(t.v, 0.0f);
            EXPECT_LE(t.v, 1.0f);
            u0 |= std::abs(t.u) < 1e-6;
            u1 |= std::abs(t.u - 1) < 1e-6;
            v0 |= std::abs(t.v) < 1e-6;
            v1 |= std::abs(t.v - 1) < 1e-6;
        }
        EXPECT_TRUE(u0 && u1 && v0 && v1);
    }
}

TEST(WrappingTextures, WithoutFittingTheCoordinatesAreThePlaneCoordinatesOfEachFace)
{
    PolygonalFaceSetOpenGL set;
    // One face lying in z = 0, one standing in y = 0 (its plane's y runs along the model's z).
    set.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {2, 0, 4}, {0, 0, 4}};
    set.faces = {PolygonFace({0, 1, 2, 3}), PolygonFace({0, 1, 4, 5})};
    tch::updateWithWrappingTextures(set, false);
    ASSERT_EQ(set.texCoords->size(), 8u);
    std::vector<std::pair<double, double>> const expected{{0, 0}, {2, 0}, {2, 3}, {0, 3},
                                                          {0, 0}, {2, 0}, {2, 4}, {0, 4}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expectNear((*set.texCoords)[i], expected[i].first, expected[i].second);
    }
}

TEST(WrappingTextures, AHoleIsPlacedByTheBoundsOfItsOutline)
{
    PolygonalFaceSetOpenGL set;
    set.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}};
    set.faces = {PolygonFace({0, 1, 2, 3}, std::vector<std::vector<std::uint32_t>>{{4, 5, 6, 7}})};
    tch::updateWithWrappingTextures(set, true);
    ASSERT_EQ(set.faces.size(), 1u);
    EXPECT_EQ(set.faces[0].innerLoops, (std::vector<std::vector<std::uint32_t>>{{4, 5, 6, 7}}));
    ASSERT_EQ(set.texCoords->size(), 8u);
    // Fitting the hole by the outline puts its corners halfway between the outline's corners and
    // the centre: u = 0 pairs with (0 + 0.5) / 2 = 0.25 and u = 1 with 0.75. A hole fitted by its
    // own bounds would repeat 0 and 1. The relation holds even if the plane's axes are turned by a
    // quarter or mirrored.
    for (std::size_t j = 0; j < 4; ++j) {
        TexCoord const outer = (*set.texCoords)[j];
        TexCoord const hole = (*set.texCoords)[4 + j];
        EXPECT_NEAR(hole.u, (outer.u + 0.5) / 2, 1e-6);
        EXPECT_NEAR(hole.v, (outer.v + 0.5) / 2, 1e-6);
    }
}

TEST(WrappingTextures, FacesThatCannotBeUsedAreDropped)
{
    zet::test::ReportRecorder recorder;
    PolygonalFaceSetOpenGL set;
    set.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {5, 5, 5}};
    set.faces = {
        PolygonFace({0, 4}),                                                        // too short
        PolygonFace({0, 1, 99}),                                                    // no such vertex
        PolygonFace({0, 1, 2}, std::vector<std::vector<std::uint32_t>>{{3, 1000}}), // nor in a hole
        PolygonFace({0, 1, 2, 3}),
    };
    tch::updateWithWrappingTextures(set, true);
    ASSERT_EQ(set.faces.size(), 1u);
    EXPECT_EQ(set.faces[0].outerLoop, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    // Rejected faces leave no vertices behind, and the unused (5, 5, 5) is gone.
    EXPECT_EQ(set.vertices, (std::vector<Point>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    EXPECT_EQ(set.texCoords->size(), 4u);
    // Three faces are dropped, but the one that is too short goes without a report.
    ASSERT_EQ(recorder.reports.size(), 2u);
    for (auto const& report : recorder.reports) {
        EXPECT_EQ(report.message, "Face refers to a vertex that does not exist; face skipped");
        EXPECT_EQ(report.function, "zet::generate::draw::textureCoordsCalculateHelper::updateWithWrappingTextures");
    }
}

TEST(WrappingTextures, AFaceWithoutWidthOrHeightGetsZeroCoordinatesWhenFitting)
{
    PolygonalFaceSetOpenGL set;
    // Points on one line fix no plane; a short hole sits on the same line.
    set.vertices = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0}};
    set.faces = {PolygonFace({0, 1, 2}, std::vector<std::vector<std::uint32_t>>{{3}})};
    tch::updateWithWrappingTextures(set, true);
    ASSERT_EQ(set.faces.size(), 1u);
    // Three outline corners and one in the hole make four vertices. The face is kept, with zero
    // coordinates instead of the result of dividing by a zero extent.
    EXPECT_EQ(set.texCoords, std::vector<TexCoord>(4));
}

TEST(WrappingTextures, ASecondCallReportsAndKeepsTheVertexCount)
{
    zet::test::ReportRecorder recorder;
    PolygonalFaceSetOpenGL cube = unitCube();
    tch::updateWithWrappingTextures(cube, false);
    EXPECT_TRUE(recorder.reports.empty());
    std::vector<TexCoord> const first = *cube.texCoords;

    // Each face already owns its vertices, so rebuilding gives 24 again and not more, and the same
    // positions in the same order give equal coordinates.
    tch::updateWithWrappingTextures(cube, false);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message, "Texture coords already set");
    EXPECT_EQ(recorder.reports[0].function,
              "zet::generate::draw::textureCoordsCalculateHelper::updateWithWrappingTextures");
    EXPECT_EQ(cube.vertices.size(), 24u);
    EXPECT_EQ(cube.texCoords, first);
}

// ---- finite input, finite output -------------------------------------------------------------------------

bool allFinite(std::vector<TexCoord> const& coords)
{
    return std::all_of(coords.begin(), coords.end(),
                       [](TexCoord const& t) { return std::isfinite(t.u) && std::isfinite(t.v); });
}

TEST(TextureCoordsCalculateHelper, FiniteInputNeverGivesANonFiniteCoordinate)
{
    zet::test::ReportRecorder recorder(false);
    // A fixed seed repeats the same inputs with one standard library;
    // std::uniform_int_distribution may give other numbers with another. Adding, removing or
    // moving a draw changes the inputs that follow.
    std::mt19937 random(20240611);
    // A coarse grid makes coincident, collinear and zero values frequent.
    auto const grid = [&](int range) {
        return static_cast<double>(std::uniform_int_distribution(-range, range)(random));
    };
    // Zero comes up in about a quarter of the draws directly and sometimes through grid(3) as
    // well; other values are steps of 0.5 up to 1.5 either way. Zero scales, divisors and axes and
    // singular matrices can therefore occur.
    auto const value = [&] { return random() % 4 == 0 ? 0.0 : grid(3) * 0.5; };
    auto const point = [&] { return Point{grid(2), grid(2), grid(2)}; };
    auto const matrix = [&] {
        Matrix m;
        for (auto& x : m.values) {
            x = value();
        }
        return m;
    };

    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        // Zero to five points, so lists too short for a plane or a polygon are included.
        std::vector<Point> points(static_cast<std::size_t>(random() % 6));
        for (auto& p : points) {
            p = point();
        }
        Matrix const m = matrix();
        bool const fit = random() % 2 == 0;

        EXPECT_TRUE(allFinite(tch::getPlanarTextureCoords(points, m, fit)));
        EXPECT_TRUE(allFinite(tch::getScaleToFitTextureCoords(points, std::nullopt)));

        tch::CylindricalTextureSpace space;
        space.matrix = m;
        space.uScale = value();
        space.vScale = value();
        space.vFitDivisor = value();
        EXPECT_TRUE(allFinite(tch::getCylindricalTextureCoords(points, space, fit)));

        Point const base = point();
        Vector const axis{value(), value(), value()};
        PolygonalFaceSetOpenGL set;
        set.vertices = points;
        std::vector<TexCoord> coords;
        for (auto const& p : points) {
            // A point equal to the base gives a zero vector without a direction, for which the
            // normal along z is taken instead.
            Vector const normal = (p - base).normalized().value_or(Vector{0, 0, 1});
            set.normals.push_back(normal);
            coords.push_back(tch::generateCylindricalTextureCoordinate(p, normal, base, axis, value()));
        }
        EXPECT_TRUE(allFinite(coords));
        // One normal per coordinate keeps the transformer from throwing, and assigning the list
        // makes it present even with no points, which the assertion on the result needs.
        set.texCoords = coords;
        auto const transformed = tch::transformCylindricalTextureCoordinates(set, matrix());
        ASSERT_TRUE(transformed);
        EXPECT_TRUE(allFinite(*transformed));

        std::vector<Point2> polygon;
        for (auto const& p : points) {
            polygon.push_back({p.x, p.y});
        }
        if (auto const fitted = tch::getTextureCoordsMatrixFromPolygon(polygon, fit)) {
            EXPECT_TRUE(
                std::all_of(fitted->values.begin(), fitted->values.end(), [](double x) { return std::isfinite(x); }));
        }

        // Faces over the points, some with holes and indices out of range.
        auto const index = [&] { return static_cast<std::uint32_t>(random() % (points.size() + 2)); };
        set.faces.clear();
        for (int f = 0; f < 3; ++f) {
            // Three to five outline indices, and below at most one hole of three. index() can draw
            // two values past the last vertex; the added 2 also avoids a remainder by zero when
            // there are no points.
            std::vector<std::uint32_t> outer(3 + random() % 3);
            for (auto& i : outer) {
                i = index();
            }
            std::vector<std::vector<std::uint32_t>> holes(random() % 2);
            for (auto& hole : holes) {
                hole = {index(), index(), index()};
            }
            set.faces.emplace_back(outer, holes);
        }
        // Wrapping discards faces with bad indices and renumbers the rest, so what remains must
        // index the new vertices, with one coordinate for each of them.
        tch::updateWithWrappingTextures(set, fit);
        EXPECT_TRUE(allFinite(*set.texCoords));
        EXPECT_EQ(set.texCoords->size(), set.vertices.size());
        for (auto const& face : set.faces) {
            for (auto const i : face.outerLoop) {
                EXPECT_LT(i, set.vertices.size());
            }
        }
    }
}

} // namespace
