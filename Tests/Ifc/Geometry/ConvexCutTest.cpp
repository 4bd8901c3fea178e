#include <gtest/gtest.h>

#include "Ifc/Geometry/Clipping/ConvexCutPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace zet::ifc::geometry {
namespace {

using Corner = std::array<double, 2>;

// The prism of an outline (counter-clockwise) with holes (clockwise) from z = 0 to z = height, its faces outward.
Mesh prism(std::vector<std::vector<Corner>> const& loops, double height)
{
    Mesh mesh;
    std::vector<std::uint32_t> starts;
    for (auto const& loop : loops) {
        starts.push_back(static_cast<std::uint32_t>(mesh.points.size()));
        for (Corner const& c : loop) {
            mesh.addPoint({c[0], c[1], 0});
        }
        for (Corner const& c : loop) {
            mesh.addPoint({c[0], c[1], height});
        }
    }
    std::vector<std::uint32_t> indices;
    for (bool const top : {false, true}) {
        mesh.beginFace();
        for (std::size_t l = 0; l < loops.size(); ++l) {
            auto const n = static_cast<std::uint32_t>(loops[l].size());
            indices.clear();
            for (std::uint32_t i = 0; i < n; ++i) {
                indices.push_back(starts[l] + (top ? n + i : n - 1 - i));
            }
            mesh.addLoop(indices);
        }
    }
    for (std::size_t l = 0; l < loops.size(); ++l) {
        auto const n = static_cast<std::uint32_t>(loops[l].size());
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t const b = starts[l];
            std::uint32_t const j = (i + 1) % n;
            mesh.addFace({b + i, b + j, b + n + j, b + n + i});
        }
    }
    return mesh;
}

// An L-shaped outline with a square hole in its long arm: faces that are not convex, and a face with a hole.
Mesh lWithHole()
{
    return prism({{{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}}, {{6, 1}, {6, 3}, {8, 3}, {8, 1}}}, 5);
}

double const lVolume = (10. * 4. + 4. * 6. - 2. * 2.) * 5.;

Plane plane(Vector3 n, double offset)
{
    double const length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    return {{n[0] / length, n[1] / length, n[2] / length}, offset / length};
}

void expectClosedParts(ConvexCut const& cut, double total)
{
    EXPECT_TRUE(cut.sealed);
    for (Mesh const* part : {&cut.outside, &cut.inside}) {
        EXPECT_TRUE(part->closed);
        if (part->faceCount() != 0) {
            EXPECT_TRUE(edgesPairUp(*part));
        }
        EXPECT_GE(signedVolume(*part), -1e-9);
    }
    EXPECT_NEAR(signedVolume(cut.outside) + signedVolume(cut.inside), total, 1e-9 * total);
}

TEST(ConvexCut, APlaneSplitsAClosedMeshIntoTwoClosedPartsOfTheFormulasVolumes)
{
    struct Case {
        char const* name;
        Plane plane;
        double inside; // volume on the positive side
    };
    double const area = lVolume / 5;
    for (Case const c : {
             Case{"level", plane({0, 0, 1}, 2), area * 3},
             Case{"level through the top face", plane({0, 0, 1}, 5), 0},
             Case{"level through the bottom face", plane({0, 0, 1}, 0), lVolume},
             Case{"upside down", plane({0, 0, -1}, -2), area * 2},
             Case{"across both arms", plane({1, 0, 0}, 2), lVolume - 2. * 10. * 5.},
             Case{"through the hole", plane({1, 0, 0}, 7), (3. * 4. - 1. * 2.) * 5.},
             Case{"along the hole's side", plane({1, 0, 0}, 6), (4. * 4. - 2. * 2.) * 5.},
             Case{"through the inner corner", plane({0, 1, 0}, 4), 4. * 6. * 5.},
             Case{"beside everything", plane({1, 0, 0}, 20), 0},
         }) {
        SCOPED_TRACE(c.name);
        ConvexCut const cut = cutByConvexRegion(lWithHole(), std::array{c.plane});
        expectClosedParts(cut, lVolume);
        EXPECT_NEAR(signedVolume(cut.inside), c.inside, 1e-9 * lVolume);
    }
}

TEST(ConvexCut, PlanesInAnyDirectionThroughCornersAndEdgesKeepBothPartsClosed)
{
    Mesh const mesh = lWithHole();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<std::size_t> corner(0, mesh.points.size() - 1);
    for (int k = 0; k < 1500; ++k) {
        Vector3 n{unit(random), unit(random), k % 5 == 0 ? 0 : unit(random)};
        Vector3 through{5 + 5 * unit(random), 5 + 5 * unit(random), 2.5 + 2.5 * unit(random)};
        if (k % 3 != 0) {
            // Through a corner, and for every other one through a second corner too (along an edge or across a
            // face), where the cut meets points and edges lying in it.
            through = mesh.points[corner(random)];
            if (k % 3 == 2) {
                Vector3 const other = mesh.points[corner(random)];
                Vector3 const d{other[0] - through[0], other[1] - through[1], other[2] - through[2]};
                n = {n[1] * d[2] - n[2] * d[1], n[2] * d[0] - n[0] * d[2], n[0] * d[1] - n[1] * d[0]};
            }
        }
        if (n[0] == 0 && n[1] == 0 && n[2] == 0) {
            continue;
        }
        Plane p = plane(n, 0);
        p.offset = p.normal[0] * through[0] + p.normal[1] * through[1] + p.normal[2] * through[2];
        SCOPED_TRACE(std::to_string(k));
        expectClosedParts(cutByConvexRegion(mesh, std::array{p}), lVolume);
    }
}

TEST(ConvexCut, ARegionOfSeveralPlanesIsTakenOutWithAClosedHole)
{
    // A box 10 x 10 x 5; the region x in [2, 5], y in [3, 12] (out through one side), z > 1.
    Mesh const box = prism({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 5);
    std::array const region{plane({0, 0, 1}, 1), plane({1, 0, 0}, 2), plane({-1, 0, 0}, -5), plane({0, 1, 0}, 3),
                            plane({0, -1, 0}, -12)};
    ConvexCut const cut = cutByConvexRegion(box, region);
    expectClosedParts(cut, 500);
    EXPECT_NEAR(signedVolume(cut.inside), 3. * 7. * 4., 1e-9);
    // Regions of no volume in the mesh leave it whole.
    ConvexCut const none = cutByConvexRegion(box, std::array{plane({1, 0, 0}, 2), plane({-1, 0, 0}, -1)});
    EXPECT_EQ(none.inside.faceCount(), 0u);
    EXPECT_EQ(none.outside.faceCount(), box.faceCount());
}

TEST(ConvexCut, RegionsOfSeveralPlanesInAnyDirectionKeepBothPartsClosed)
{
    Mesh const mesh = lWithHole();
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(-1, 1);
    int split = 0; // cases that leave something on both sides, so that the test is not one of empty regions
    for (int k = 0; k < 300; ++k) {
        // Two to five planes through points of the mesh's box: wedges, prisms and pyramids across it.
        std::vector<Plane> region;
        std::size_t const count = 2 + static_cast<std::size_t>(k % 4);
        for (std::size_t i = 0; i < count; ++i) {
            Plane p = plane({unit(random), unit(random), unit(random)}, 0);
            Vector3 const through{5 + 4 * unit(random), 5 + 4 * unit(random), 2.5 + 2 * unit(random)};
            p.offset = p.normal[0] * through[0] + p.normal[1] * through[1] + p.normal[2] * through[2];
            region.push_back(p);
        }
        SCOPED_TRACE(std::to_string(k));
        ConvexCut const cut = cutByConvexRegion(mesh, region);
        expectClosedParts(cut, lVolume);
        split += signedVolume(cut.inside) > 1 && signedVolume(cut.outside) > 1 ? 1 : 0;
    }
    EXPECT_GT(split, 100);
}

TEST(ConvexCut, OpenMeshesAreCutWithoutCaps)
{
    Mesh surface = prism({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 5);
    surface.closed = false;
    ConvexCut const cut = cutByConvexRegion(surface, std::array{plane({0, 0, 1}, 2)});
    EXPECT_FALSE(cut.outside.closed);
    EXPECT_FALSE(cut.inside.closed);
    EXPECT_EQ(cut.inside.faceCount(), 5u); // the top and four sides' upper parts, no cap
    EXPECT_EQ(cut.outside.faceCount(), 5u);
}

} // namespace
} // namespace zet::ifc::geometry
