/*
 * Checks how a polygon set changes under a matrix: points and normals are transformed, loops are
 * reversed if the matrix mirrors, and only then may an optional callback supply new texture
 * coordinates. The callback receives the already transformed set together with the matrix, and its
 * answer replaces the stored coordinates, even when that answer is absent. Most tests start from
 * the same small set and vary either the matrix or the callback.
 */
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace zet::generate::draw {
namespace {

using math::_3d::Matrix;
using math::_3d::Point;
using math::_3d::Vector;
using Loop = std::vector<std::uint32_t>;

// The twelve numbers are the images of the x, y and z axes followed by the translation. Here x
// becomes (-1, 0, 0), which flips handedness and so calls for reversed loops.
Matrix const mirrorX{std::array<double, 12>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
// A quarter turn about z: x goes to y.
Matrix const quarterTurn{std::array<double, 12>{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}};

// Nine vertices serve indices 0 to 8. One face has two holes of different length and the other has
// none, and normal 0 alone points along x, so that a mirror in x or a turn about z visibly changes
// it.
PolygonalFaceSetOpenGL makeSet()
{
    PolygonalFaceSetOpenGL s;
    s.faces = {PolygonFace({0, 1, 2, 3}, std::vector<Loop>{{4, 5, 6}, {7, 8}}), PolygonFace({2, 1, 0})};
    s.vertices = {{1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {0, 2, 0}};
    s.normals.assign(s.vertices.size(), Vector{0, 0, 1});
    s.normals[0] = {1, 0, 0};
    return s;
}

TEST(PolygonFaceConstructor, CopiesTheOuterLoopAndTakesTheHoles)
{
    Loop const outer{3, 1, 2};
    EXPECT_EQ(PolygonFace(outer).outerLoop, outer);
    EXPECT_TRUE(PolygonFace(outer).innerLoops.empty());
    // An empty hole is kept as given, so the number of holes does not shrink.
    EXPECT_EQ(PolygonFace(outer, std::vector<Loop>{{5}, {}}).innerLoops, (std::vector<Loop>{{5}, {}}));
    EXPECT_TRUE(PolygonFace().outerLoop.empty());
}

TEST(PolygonalFaceSetOpenGLTransform, MirrorReversesEveryLoopButNotTheOrderOfHoles)
{
    auto s = makeSet();
    s.transform(mirrorX);

    EXPECT_EQ(s.faces[0].outerLoop, (Loop{3, 2, 1, 0}));
    // Each hole is reversed in itself, {4, 5, 6} to {6, 5, 4}, but stays at its position in the
    // list.
    EXPECT_EQ(s.faces[0].innerLoops, (std::vector<Loop>{{6, 5, 4}, {8, 7}}));
    EXPECT_EQ(s.faces[1].outerLoop, (Loop{0, 1, 2}));
    EXPECT_EQ(s.vertices[0], (Point{-1, 2, 3}));
    EXPECT_EQ(s.normals[0], (Vector{-1, 0, 0}));
    EXPECT_EQ(s.normals[1], (Vector{0, 0, 1}));
}

TEST(PolygonalFaceSetOpenGLTransform, RotationKeepsLoopsAndTurnsNormals)
{
    auto s = makeSet();
    s.transform(quarterTurn);

    EXPECT_EQ(s.faces[0].outerLoop, (Loop{0, 1, 2, 3}));
    EXPECT_EQ(s.faces[0].innerLoops, (std::vector<Loop>{{4, 5, 6}, {7, 8}}));
    // (1, 2, 3) becomes 1*(0, 1, 0) + 2*(-1, 0, 0) + 3*(0, 0, 1) = (-2, 1, 3).
    EXPECT_EQ(s.vertices[0], (Point{-2, 1, 3}));
    EXPECT_NEAR(s.normals[0].x, 0.0, 1e-12);
    EXPECT_NEAR(s.normals[0].y, 1.0, 1e-12);
    EXPECT_NEAR(s.normals[0].z, 0.0, 1e-12);
}

TEST(PolygonalFaceSetOpenGLTransform, EmptyNormalsStayEmpty)
{
    auto s = makeSet();
    s.normals.clear();
    s.transform(mirrorX);
    EXPECT_TRUE(s.normals.empty());
}

TEST(PolygonalFaceSetOpenGLTransform, TransformerDecidesTheTextureCoordinates)
{
    using Result = std::optional<std::vector<TexCoord>>;
    // Neither list has one entry for each of the nine vertices: the transform takes over the
    // callback's list without matching its length.
    std::vector<TexCoord> const before{{0.5f, 0.5f}};
    std::vector<TexCoord> const fresh{{1.0f, 2.0f}, {3.0f, 4.0f}};
    struct Case {
        char const* name;
        // Absence has two meanings here: no callback leaves the coordinates as they were, while a
        // callback that returns nothing removes them.
        std::optional<PolygonalFaceSetOpenGL::TexCoordsTransformer> transformer;
        Result texCoordsBefore;
        Result texCoordsAfter;
    };
    Case const cases[] = {
        {"no transformer keeps them", std::nullopt, before, before},
        {"no transformer keeps their absence", std::nullopt, std::nullopt, std::nullopt},
        {"a list replaces them", [&](auto const&, auto const&) -> Result { return fresh; }, before, fresh},
        {"a list makes them present", [&](auto const&, auto const&) -> Result { return fresh; }, std::nullopt, fresh},
        {"absent removes them", [](auto const&, auto const&) -> Result { return std::nullopt; }, before, std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = makeSet();
        s.texCoords = c.texCoordsBefore;
        s.texCoordsTransformer = c.transformer;
        s.transform(quarterTurn);
        EXPECT_EQ(s.texCoords, c.texCoordsAfter);
    }
}

TEST(PolygonalFaceSetOpenGLTransform, TransformerSeesTheTransformedSet)
{
    auto s = makeSet();
    int calls = 0;
    // The expectations run inside the callback, so they prove the order of work: vertices, normals
    // and loops are finished before it is called. The counter guards against a callback that never
    // ran, which would pass unnoticed.
    s.texCoordsTransformer = [&calls](PolygonalFaceSetOpenGL const& seen, Matrix const& m) {
        ++calls;
        EXPECT_EQ(m, mirrorX);
        EXPECT_EQ(seen.vertices[0], (Point{-1, 2, 3}));
        EXPECT_EQ(seen.normals[0], (Vector{-1, 0, 0}));
        EXPECT_EQ(seen.faces[0].outerLoop, (Loop{3, 2, 1, 0}));
        return std::optional<std::vector<TexCoord>>{};
    };
    s.transform(mirrorX);
    EXPECT_EQ(calls, 1);
}

TEST(PolygonalFaceSetOpenGLTransform, CopyCarriesTheTransformerAndUpdatesOnlyItself)
{
    auto original = makeSet();
    // Texture coordinates that follow the x coordinate of each vertex.
    original.texCoordsTransformer = [](PolygonalFaceSetOpenGL const& seen, Matrix const&) {
        std::vector<TexCoord> result;
        for (Point const& p : seen.vertices) {
            result.push_back({static_cast<float>(p.x), 0.0f});
        }
        return std::optional{result};
    };
    original.texCoords = std::vector<TexCoord>(original.vertices.size());

    PolygonalFaceSetOpenGL copy = original;
    ASSERT_TRUE(copy.texCoordsTransformer.has_value());
    copy.transform(mirrorX);

    // Vertex 0 moves from x = 1 to x = -1 in the copy, and the copied callback reads it from the
    // set passed in. The original keeps its zero coordinates, so nothing is shared between the
    // two.
    EXPECT_EQ(copy.texCoords->at(0), (TexCoord{-1.0f, 0.0f}));
    EXPECT_EQ(original.texCoords->at(0), (TexCoord{0.0f, 0.0f}));
    EXPECT_EQ(original.vertices[0], (Point{1, 2, 3}));
}

TEST(PolygonalFaceSetOpenGLTransform, PresentButEmptyTransformerThrows)
{
    auto s = makeSet();
    // Puts an empty std::function into the optional. The optional then has a value, so the
    // transform calls it, and the call throws; only a reset optional means "no callback".
    s.texCoordsTransformer.emplace();
    EXPECT_THROW(s.transform(mirrorX), std::bad_function_call);
}

} // namespace
} // namespace zet::generate::draw
