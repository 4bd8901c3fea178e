#include "Generate/Draw/TextureCoordsCalculateHelper.h"

#include "Core/Math/Epsilon.h"
#include "Support/ReportRecorder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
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
    Vector const axis{0, 0, 5};
    TexCoord const t = tch::generateCylindricalTextureCoordinate({3, 6, 3}, {0, 1, 0}, base, axis, 2);
    expectNear(t, -0.0, 2.0);
    TexCoord const quarter = tch::generateCylindricalTextureCoordinate({5, 4, 1}, {1, 0, 0}, base, axis, 2);
    expectNear(quarter, -pi, 0.0);
}

TEST(GenerateCylindricalTextureCoordinate, ZeroAxisGivesFiniteCoordinates)
{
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
    tube.set.vertices.push_back({cx + 0.5 * r, cy - 0.25 * r, h});
    tube.set.normals.push_back({0, 0, 1});
    tube.set.vertices.push_back({cx - 0.5 * r, cy + 0.75 * r, 0});
    tube.set.normals.push_back({0, 0, -1});

    std::vector<TexCoord> coords;
    for (std::size_t i = 0; i < tube.set.vertices.size(); ++i) {
        coords.push_back(tch::generateCylindricalTextureCoordinate(tube.set.vertices[i], tube.set.normals[i],
                                                                   tube.base, tube.axis, r));
    }
    tube.set.texCoords = coords;
    return tube;
}

TEST(TransformCylindricalTextureCoordinates, CoordinatesKeepTheirMeaningInModelUnitsAfterScaling)
{
    // The circle stays a circle (equal x and y factors), so the scaled tube is again a tube.
    for (auto const& [sxy, sz] : std::array{std::pair{2.0, 2.0}, std::pair{1.0, 3.0}, std::pair{2.0, 0.5},
                                            std::pair{0.25, 4.0}}) {
        SCOPED_TRACE(testing::Message() << "scale " << sxy << ", " << sxy << ", " << sz);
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
            expectNear((*result)[i], expected.u, expected.v, 1e-5);
        }
    }
}

TEST(TransformCylindricalTextureCoordinates, NonUniformScaleStretchesVOnlyOnTheSide)
{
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
    auto const result = tch::transformCylindricalTextureCoordinates(set, scaleMatrix(1, 1, 0));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, (std::vector<TexCoord>{{1, 0}, {3, 0}}));
}

} // namespace
