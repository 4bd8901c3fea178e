#include <Scene/Mesh.h>

#include <gtest/gtest.h>

#include "CubeFixture.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace zet::scene {
namespace {

using math::_3d::Matrix;
using math::_3d::Point;
using math::_3d::Vector;
using test::cube;
using test::signedVolume;

Vector at(Mesh const& mesh, std::uint32_t v)
{
    return {mesh.positions[v][0], mesh.positions[v][1], mesh.positions[v][2]};
}

TEST(MeshOf, LeavesOutWhatCannotBeDrawnAndKeepsTheRestInOrder)
{
    double const nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Point> const vertices{{10, 10, 5}, {11, 10, 5}, {10, 11, 5}, {12, 10, 5},
                                      {14, 10, 5}, {10, 12, 5}, {nan, 0, 0}, {13, 13, 5}};
    std::vector<Vector> const normals{{0, 0, 2}, {0, 0, 2}, {0, 0, 2}, {0, 0, 2},
                                      {0, 0, 2}, {0, 0, 0}, {0, 0, 2}, {0, 0, 3}};
    std::vector<std::array<std::uint32_t, 3>> const triangles{
        {0, 1, 2}, // kept
        {0, 1, 9}, // index out of range
        {0, 3, 4}, // its corners on one line
        {1, 1, 2}, // a corner twice
        {0, 1, 6}, // a corner not a number: not finite
        {2, 1, 5}, // a corner whose normal has no direction
        {7, 2, 1}, // kept
    };
    MeshStats stats;
    Mesh const mesh = meshOf(MeshView{vertices, normals, {}, {}, triangles}, {10, 10, 5}, stats);
    EXPECT_EQ(stats.droppedTriangles, 1u);
    EXPECT_EQ(stats.degenerateTriangles, 3u);
    EXPECT_EQ(stats.nonFiniteTriangles, 1u);
    EXPECT_FALSE(stats.droppedNormals);
    // Vertices 0, 1, 2 and 7 remain, in that order, around the origin given.
    ASSERT_EQ(mesh.positions.size(), 4u);
    EXPECT_EQ(mesh.positions[3], (std::array<float, 3>{3, 3, 0}));
    EXPECT_EQ(mesh.triangles, (std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {3, 2, 1}}));
    for (auto const& n : mesh.normals) {
        EXPECT_EQ(n, (std::array<float, 3>{0, 0, 1}));
    }
    EXPECT_EQ(mesh.low, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(mesh.high, (std::array<float, 3>{3, 3, 0}));
    // What was left out leaves no room behind: the scene keeps its meshes as long as it lives.
    EXPECT_EQ(mesh.positions.capacity(), 4u);
    EXPECT_EQ(mesh.normals.capacity(), 4u);
    EXPECT_EQ(mesh.triangles.capacity(), 2u);

    // Lists of the wrong length are left out, not read.
    std::vector<Vector> const shortNormals(3, Vector{0, 0, 1});
    std::vector<generate::draw::TexCoord> const shortUv(2);
    MeshStats lists;
    Mesh const bare = meshOf(MeshView{vertices, shortNormals, shortUv, {}, triangles}, {}, lists);
    EXPECT_TRUE(lists.droppedNormals && lists.droppedTexCoords);
    EXPECT_TRUE(bare.normals.empty() && bare.texCoords.empty());
    EXPECT_EQ(bare.triangles.size(), 3u); // without normals, the one with a zero normal stays
}

TEST(Placed, PositionsNormalsAndWindingFollowTheMatrix)
{
    // Rows of the 3×3 part and the translation, as math::_3d::Matrix stores them.
    struct Case {
        char const* name;
        Matrix m;
    };
    double const c = std::cos(0.6);
    double const s = std::sin(0.6);
    std::vector<Case> const cases{
        {"turned and moved", Matrix{{c, s, 0, -s, c, 0, 0, 0, 1, 5, -2, 1}}},
        {"mirrored in x", Matrix{{-1, 0, 0, 0, 1, 0, 0, 0, 1, 3, 0, 0}}},
        {"stretched unevenly", Matrix{{2, 0, 0, 0, 0.5, 0, 0, 0, 3, 0, 0, 0}}},
        {"stretched across a turn (a shear)", Matrix{{2 * c, s, 0, -2 * s, c, 0, 0, 0, 1, 0, 0, 0}}},
        {"mirrored and stretched", Matrix{{0, 1.5, 0, 1, 0, 0, 0, 0, 0.25, 0, 0, 7}}},
    };
    Mesh const unit = cube(1.0, {0.5, 0.5, 0.5});
    for (Case const& k : cases) {
        SCOPED_TRACE(k.name);
        MeshStats stats;
        Mesh const mesh = placed(unit, k.m, stats);
        EXPECT_EQ(stats.degenerateTriangles, 0u);
        ASSERT_EQ(mesh.positions.size(), unit.positions.size());
        // Still closed and outward: the volume is the matrix's scale of the unit cube's, positive for mirrors too.
        EXPECT_NEAR(signedVolume(mesh), std::abs(k.m.determinant()), 1e-5);
        Vector const middle = Point{0, 0, 0} * k.m - Point{};
        for (auto const& t : mesh.triangles) {
            Vector const e1 = at(mesh, t[1]) - at(mesh, t[0]);
            Vector const e2 = at(mesh, t[2]) - at(mesh, t[0]);
            Vector const faceNormal = *e1.cross(e2).normalized(); // counter-clockwise: outward
            for (std::uint32_t const v : t) {
                Vector const n{mesh.normals[v][0], mesh.normals[v][1], mesh.normals[v][2]};
                EXPECT_NEAR(n.length(), 1.0, 1e-6);
                EXPECT_NEAR(n.dot(faceNormal), 1.0, 1e-5); // square to the placed face, the way it faces
                EXPECT_GT(n.dot(at(mesh, v) - middle), 0.0);
            }
        }
    }
}

TEST(Placed, TellsWhichMatricesANodeCanCarry)
{
    double const c = std::cos(0.6);
    double const s = std::sin(0.6);
    Matrix const turn{{c, s, 0, -s, c, 0, 0, 0, 1, 1, 2, 3}};
    Matrix const stretchThenTurn{{2 * c, 2 * s, 0, -s, c, 0, 0, 0, 1, 0, 0, 0}}; // rows scaled: at right angles
    Matrix const turnThenStretch{{2 * c, s, 0, -2 * s, c, 0, 0, 0, 1, 0, 0, 0}}; // columns scaled: a shear
    Matrix const mirror{{1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0}};
    EXPECT_TRUE(isTranslationRotationScale(turn));
    EXPECT_TRUE(isTranslationRotationScale(stretchThenTurn));
    EXPECT_TRUE(isTranslationRotationScale(mirror));
    EXPECT_FALSE(isTranslationRotationScale(turnThenStretch));
    EXPECT_TRUE(mirrors(mirror));
    EXPECT_FALSE(mirrors(turnThenStretch));

    EXPECT_TRUE(isPlaceable(turn));
    EXPECT_TRUE(isPlaceable(Matrix{{1e-3, 0, 0, 0, 1e-3, 0, 0, 0, 1e-3, 0, 0, 0}})); // millimetres
    EXPECT_FALSE(isPlaceable(Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}}));         // flattened
    EXPECT_FALSE(isPlaceable(Matrix{{1, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0}}));         // two rows alike
    EXPECT_FALSE(isPlaceable(Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, std::nan(""), 0, 0}}));
}

} // namespace
} // namespace zet::scene
