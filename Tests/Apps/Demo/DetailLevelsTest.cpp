/*
 * Builds tori, whose exact surface is known by formula, and checks the coarser versions that
 * detailLevels derives from them and the choice detailLevelFor makes among their errors. One torus
 * generator serves the mesh tests, giving either vertices shared between triangles or three
 * separate corners per triangle, so that both ways of shading go through the same checks. The
 * levels are walked in the order returned, each compared with the one before it or with the source
 * mesh. The choice of a level is tested on plain error values, without a mesh.
 */
#include "DetailLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace zet::demo {
namespace {

// Distance from the z axis to the middle of the tube; smallRadius is the tube's own radius. The
// torus thus reaches 2.5 from the axis in x and y and 0.5 in z.
constexpr float bigRadius = 2.0f;
constexpr float smallRadius = 0.5f;

// A torus around z of 2 x `around` x `across` triangles, counter-clockwise from outside: with a vertex per grid point
// and the surface's normals (smooth), or with three vertices per triangle and its face normal (faceted).
Mesh torus(int around, int across, bool faceted)
{
    auto const point = [&](int i, int j) {
        double const u = 2 * M_PI * i / around;
        double const v = 2 * M_PI * j / across;
        double const ring = bigRadius + smallRadius * std::cos(v);
        return std::array<float, 3>{static_cast<float>(ring * std::cos(u)), static_cast<float>(ring * std::sin(u)),
                                    static_cast<float>(smallRadius * std::sin(v))};
    };
    // The direction from the tube's centre circle to the surface point. It has unit length by
    // construction, so it needs no normalising.
    auto const normal = [&](int i, int j) {
        double const u = 2 * M_PI * i / around;
        double const v = 2 * M_PI * j / across;
        return std::array<float, 3>{static_cast<float>(std::cos(v) * std::cos(u)),
                                    static_cast<float>(std::cos(v) * std::sin(u)), static_cast<float>(std::sin(v))};
    };
    Mesh mesh;
    // Follows the order in which the smooth vertices are pushed, across running fastest. The
    // remainders close the surface: with 40 around and 25 across, (40, 3) is vertex 3 again, so
    // the seam shares its vertices.
    auto const index = [&](int i, int j) { return static_cast<std::uint32_t>((i % around) * across + (j % across)); };
    if (!faceted) {
        for (int i = 0; i < around; ++i) {
            for (int j = 0; j < across; ++j) {
                mesh.positions.push_back(point(i, j));
                mesh.normals.push_back(normal(i, j));
            }
        }
    }
    auto const add = [&](std::array<std::pair<int, int>, 3> const& t) {
        if (!faceted) {
            mesh.triangles.push_back(
                {index(t[0].first, t[0].second), index(t[1].first, t[1].second), index(t[2].first, t[2].second)});
            return;
        }
        std::array<std::array<float, 3>, 3> p{point(t[0].first, t[0].second), point(t[1].first, t[1].second),
                                              point(t[2].first, t[2].second)};
        std::array<float, 3> const a{p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        std::array<float, 3> const b{p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        // The cross product of two edges from the first corner points outwards because the corners
        // run counter-clockwise. The division below needs a triangle of non-zero area.
        std::array<float, 3> n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        float const length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        n = {n[0] / length, n[1] / length, n[2] / length};
        auto const first = static_cast<std::uint32_t>(mesh.positions.size());
        for (auto const& q : p) {
            mesh.positions.push_back(q);
            mesh.normals.push_back(n);
        }
        mesh.triangles.push_back({first, first + 1, first + 2});
    };
    for (int i = 0; i < around; ++i) {
        for (int j = 0; j < across; ++j) {
            // The two triangles of a grid cell share the diagonal from (i, j) to (i + 1, j + 1)
            // and wind the same way.
            add({{{i, j}, {i + 1, j}, {i + 1, j + 1}}});
            add({{{i, j}, {i + 1, j + 1}, {i, j + 1}}});
        }
    }
    auto const [low, high] = boundsOf(mesh.positions);
    mesh.low = low;
    mesh.high = high;
    return mesh;
}

float dot(std::array<float, 3> const& a, std::array<float, 3> const& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(DetailLevels, EachLevelIsCoarserAndWithinItsErrorOfTheSurface)
{
    for (bool const faceted : {false, true}) {
        Mesh const mesh = torus(40, 25, faceted);
        std::vector<DetailLevel> const levels = detailLevels(mesh, 12);
        ASSERT_GE(levels.size(), 3u) << "faceted " << faceted;
        // Level errors are fractions of this side, 5 here, so multiplying by it turns them into
        // distances.
        double const largestSide = 2 * (bigRadius + smallRadius);
        // The mesh's own distance from the true torus: its flat triangles cut inside the curved surface.
        double const chord = smallRadius * (1 - std::cos(M_PI / 25)) + bigRadius * (1 - std::cos(M_PI / 40));
        std::size_t before = mesh.triangles.size();
        float error = 0.0f;
        for (DetailLevel const& level : levels) {
            // Each level may keep at most half the triangles of the one before: from 2000, no more
            // than 1000, then 500, then 250.
            EXPECT_LE(level.mesh.triangles.size() * 2, before) << "faceted " << faceted;
            EXPECT_GE(level.error, error);
            EXPECT_LE(level.error, 0.5f);
            EXPECT_EQ(level.mesh.low, mesh.low);
            EXPECT_EQ(level.mesh.high, mesh.high);
            ASSERT_EQ(level.mesh.normals.size(), level.mesh.positions.size());
            for (auto const& t : level.mesh.triangles) {
                std::array<double, 3> c{};
                for (std::uint32_t const v : t) {
                    ASSERT_LT(v, level.mesh.positions.size());
                    for (std::size_t k = 0; k < 3; ++k) {
                        c[k] += level.mesh.positions[v][k] / 3.0;
                    }
                }
                // Distance to the torus in closed form: first how far the point lies from the
                // centre circle, within the plane through the z axis, then how far that differs
                // from the tube's radius.
                double const ring = std::hypot(c[0], c[1]) - bigRadius;
                double const off = std::abs(std::hypot(ring, c[2]) - smallRadius);
                // The error is the simplifier's estimate at the vertices kept; a coarse triangle's middle lies
                // farther from a curved surface, though not twice as far.
                EXPECT_LE(off, 2 * level.error * largestSide + 2 * chord) << "faceted " << faceted;
            }
            before = level.mesh.triangles.size();
            error = level.error;
        }
    }
}

TEST(DetailLevels, NormalsStaySmoothOrFacetedAsTheMeshIs)
{
    Mesh const smooth = torus(40, 25, false);
    std::map<std::array<float, 3>, std::array<float, 3>> normalAt;
    for (std::size_t v = 0; v < smooth.positions.size(); ++v) {
        normalAt[smooth.positions[v]] = smooth.normals[v];
    }
    for (DetailLevel const& level : detailLevels(smooth, 12)) {
        // The surface's normals where the vertices are, shared by the triangles that meet there.
        EXPECT_LT(level.mesh.positions.size(), level.mesh.triangles.size() * 3);
        for (std::size_t v = 0; v < level.mesh.positions.size(); ++v) {
            // Exact comparison is meant: a level must reuse the mesh's vertices bit for bit. A
            // moved position would be missing from the map, and at() would throw.
            EXPECT_EQ(level.mesh.normals[v], normalAt.at(level.mesh.positions[v]));
        }
    }
    for (DetailLevel const& level : detailLevels(torus(40, 25, true), 12)) {
        // Each triangle in its own flat normal, not in one of the mesh's facets' that happened to share a corner.
        for (auto const& t : level.mesh.triangles) {
            auto const& p = level.mesh.positions;
            std::array<float, 3> const a{p[t[1]][0] - p[t[0]][0], p[t[1]][1] - p[t[0]][1], p[t[1]][2] - p[t[0]][2]};
            std::array<float, 3> const b{p[t[2]][0] - p[t[0]][0], p[t[2]][1] - p[t[0]][1], p[t[2]][2] - p[t[0]][2]};
            std::array<float, 3> n{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            float const length = std::sqrt(dot(n, n));
            ASSERT_GT(length, 0.0f);
            for (std::uint32_t const v : t) {
                // Since n is not normalised, dividing by its length gives the cosine of the angle
                // between the two, for a unit vertex normal; 0.9999 allows about 0.8 degrees.
                EXPECT_GT(dot(level.mesh.normals[v], n) / length, 0.9999f);
            }
        }
    }
}

TEST(DetailLevels, NoneForAFewTriangles)
{
    Mesh const mesh = torus(12, 8, false); // 192 triangles: a level of 48 at most
    // The second argument is the fewest triangles a level may have, and the limit is inclusive: 48
    // still passes, 49 leaves no level.
    EXPECT_TRUE(detailLevels(mesh, 49).empty());
    EXPECT_FALSE(detailLevels(mesh, 48).empty());
}

TEST(DetailLevels, LevelForIsTheCoarsestWithinTheTolerance)
{
    std::vector<float> const errors{0.01f, 0.03f, 0.1f};
    struct Case {
        double pixels;
        std::size_t level;
    };
    // A level fits while its error times the pixels stays within 0.5. At 10 pixels 0.1 gives 1.0,
    // too much, but 0.03 gives 0.3, hence level 2. Level k belongs to errors[k - 1], and 0 means
    // that none fits, as with an empty list.
    for (Case const c : {Case{0.0, 3}, Case{4.0, 3}, Case{10.0, 2}, Case{40.0, 1}, Case{100.0, 0}, Case{1e9, 0}}) {
        EXPECT_EQ(detailLevelFor(errors, c.pixels, 0.5), c.level) << c.pixels << " pixels";
    }
    EXPECT_EQ(detailLevelFor({}, 1.0, 0.5), 0u);
}

} // namespace
} // namespace zet::demo
