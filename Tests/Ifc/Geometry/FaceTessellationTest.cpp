#include <gtest/gtest.h>

#include "Ifc/Geometry/Surfaces/FaceTessellationPrivate.h"
#include "Ifc/Geometry/Surfaces/TriangleAdjacencyPrivate.h"

#include <cmath>
#include <numbers>
#include <string>

namespace zet::ifc::test {
namespace {

using geometry::Surface;

// A band of a sphere of radius 1000 about its equator, a quarter turn wide, as one face.
struct Band {
    Surface sphere;
    geometry::Mesh mesh;
    geometry::FaceBoundary boundary;
    Band()
    {
        sphere.kind = Surface::Kind::sphere;
        sphere.radius = 1000;
        sphere.uPeriod = 2 * std::numbers::pi;
        for (auto const [u, v] : {std::array<double, 2>{0, -0.4}, {1.5, -0.4}, {1.5, 0.4}, {0, 0.4}}) {
            boundary.indices.push_back(mesh.addPoint(sphere.at({u, v})));
        }
        boundary.loopStarts.push_back(4);
        boundary.outer = 0;
    }
};

TEST(FaceTessellation, RefinementStopsAtItsTriangleBudgetAndSaysSo)
{
    geometry::SurfaceTolerance tolerance;
    tolerance.deviation = 0.01;
    for (std::size_t const most : {std::size_t{1} << 18, std::size_t{40}}) {
        tolerance.maxTriangles = most;
        Band band;
        geometry::FaceScratch scratch;
        std::string fault;
        ASSERT_TRUE(geometry::tessellateFace(band.sphere, true, band.boundary, tolerance, band.mesh, scratch, fault));
        // Every point lies on the sphere, whatever the budget.
        for (Vector3 const& p : band.mesh.points) {
            ASSERT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1000, 1e-6);
        }
        if (most == 40) {
            EXPECT_TRUE(scratch.coarser);
            // A last round may split every triangle in four.
            EXPECT_LE(band.mesh.faceCount(), 4 * most);
        } else {
            EXPECT_FALSE(scratch.coarser);
            EXPECT_GT(band.mesh.faceCount(), 4 * std::size_t{40});
        }
    }
}

TEST(FaceTessellation, PointsPutIntoTrianglesKeepThemCoveringTheSquareAndLinked)
{
    // The unit square as two triangles along its diagonal; points inside a triangle, on the diagonal, on the
    // boundary (left out) and outside (left out).
    struct Case {
        geometry::Uv point;
        std::size_t put;
        std::size_t triangles;
    };
    for (Case const c : {Case{{0.7, 0.2}, 1, 4}, Case{{0.5, 0.5}, 1, 4}, Case{{0.5, 0.0}, 0, 2}, Case{{1.5, 0.5}, 0, 2}}) {
        geometry::FaceScratch s;
        s.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, c.point};
        s.triangles = {{0, 1, 2}, {0, 2, 3}};
        geometry::linkSides(s);
        std::array<std::uint32_t, 1> const points{4};
        EXPECT_EQ(geometry::insertPoints(s, points, 1.0, 1.0), c.put);
        ASSERT_EQ(s.triangles.size(), c.triangles);
        double area = 0;
        for (std::size_t t = 0; t < s.triangles.size(); ++t) {
            auto const& [a, b, d] = s.triangles[t];
            double const twice = (s.uv[b][0] - s.uv[a][0]) * (s.uv[d][1] - s.uv[a][1]) -
                                 (s.uv[b][1] - s.uv[a][1]) * (s.uv[d][0] - s.uv[a][0]);
            EXPECT_GT(twice, 0);
            area += twice / 2;
            // Each side's neighbour runs the same edge the other way, and knows it back.
            for (std::uint32_t k = 0; k < 3; ++k) {
                std::uint32_t const other = s.across[t * 3 + k];
                if (other != geometry::noSide) {
                    EXPECT_EQ(s.across[other], t * 3 + k);
                    EXPECT_EQ(s.triangles[other / 3][other % 3], s.triangles[t][(k + 1) % 3]);
                }
            }
        }
        EXPECT_NEAR(area, 1.0, 1e-12);
    }
}

} // namespace
} // namespace zet::ifc::test
