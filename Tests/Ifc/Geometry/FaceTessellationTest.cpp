#include <gtest/gtest.h>

#include "Ifc/Geometry/Surfaces/FaceTessellationPrivate.h"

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

} // namespace
} // namespace zet::ifc::test
