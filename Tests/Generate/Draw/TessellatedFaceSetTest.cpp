/*
 * Checks what transforming a face set does to its points, normals, texture coordinates and index
 * maps. Each test builds a small set with makeSet, applies a matrix through the exposed transform
 * and compares the lists afterwards. Matrices hold three rows of the linear part and then the
 * translation, and multiply a row vector from the right; points take the translation and normals
 * do not.
 */
#include "Generate/Draw/TessellatedFaceSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace zet::generate::draw {
namespace {

using math::_3d::Matrix;
using math::_3d::Point;
using math::_3d::Vector;

// The base transform is protected; a derived record reaches it.
struct ExposedTessellatedFaceSet : TessellatedFaceSet {
    using TessellatedFaceSet::transform;
};

// Three vertices are addressed by four index entries with repeats, so a transform that reordered
// or merged entries would show up in the maps. The normals are the one part that varies between
// tests.
ExposedTessellatedFaceSet makeSet(std::vector<Vector> normals)
{
    ExposedTessellatedFaceSet s;
    s.vertices = {{1, 2, 3}, {0, 0, 0}, {-4, 5, 6}};
    s.normals = std::move(normals);
    s.texCoords = {{0.25f, 0.5f}, {1.0f, 0.0f}};
    s.vertexIndexMap = {2, 1, 0, 1};
    s.texCoordIndexMap = {1, 0, 1, 0};
    return s;
}

void expectNear(Vector const& actual, Vector const& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-12);
    EXPECT_NEAR(actual.y, expected.y, 1e-12);
    EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// The determinant is negative, so the mirror reverses orientation, yet the index maps are expected
// to keep their order.
Matrix const mirrorX{std::array<double, 12>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};

TEST(TessellatedFaceSetTransform, MirrorMapsPointsAndNormalsAndReordersNothing)
{
    auto s = makeSet({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    s.transform(mirrorX);

    EXPECT_EQ(s.vertices, (std::vector<Point>{{-1, 2, 3}, {0, 0, 0}, {4, 5, 6}}));
    EXPECT_EQ(s.normals, (std::vector<Vector>{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    auto const untouched = makeSet({});
    EXPECT_EQ(s.texCoords, untouched.texCoords);
    EXPECT_EQ(s.vertexIndexMap, untouched.vertexIndexMap);
    EXPECT_EQ(s.texCoordIndexMap, untouched.texCoordIndexMap);
}

TEST(TessellatedFaceSetTransform, NormalsFollowTheInverseTransposeAndIgnoreTranslation)
{
    // Stretching x by 2 tilts a 45° normal towards y: (1, 1, 0) becomes (1/2, 1, 0), then unit length.
    Matrix const stretch{std::array<double, 12>{2, 0, 0, 0, 1, 0, 0, 0, 1, 5, -1, 7}};
    auto s = makeSet({Vector{1, 1, 0} * (1 / std::sqrt(2.0)), {0, 0, 1}});
    s.transform(stretch);

    expectNear(s.normals[0], Vector{0.5, 1, 0} * (1 / std::sqrt(1.25)));
    expectNear(s.normals[1], {0, 0, 1});
    EXPECT_EQ(s.vertices[0], (Point{7, 1, 10}));
}

TEST(TessellatedFaceSetTransform, UniformScaleKeepsNormalsUnit)
{
    Matrix const scale2{std::array<double, 12>{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}};
    auto s = makeSet({{0, 0, 1}});
    s.transform(scale2);
    expectNear(s.normals[0], {0, 0, 1});
    EXPECT_EQ(s.vertices[0], (Point{2, 4, 6}));
}

TEST(TessellatedFaceSetTransform, NormalThatCannotBeNormalisedKeepsItsMappedValue)
{
    // The zero normal stays zero; a singular matrix has no inverse and flattens every normal to zero.
    Matrix const flatten{std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}};
    auto s = makeSet({{0, 0, 0}, {1, 0, 0}});
    // A default matrix is the identity, so this step tests the zero normal alone and leaves the
    // vertices for the next one. There (-4, 5, 6) loses its z and becomes (-4, 5, 0).
    s.transform(Matrix{});
    EXPECT_EQ(s.normals[0], (Vector{0, 0, 0}));
    s.transform(flatten);
    EXPECT_EQ(s.normals[1], (Vector{0, 0, 0}));
    EXPECT_EQ(s.vertices[2], (Point{-4, 5, 0}));
}

TEST(TessellatedFaceSetTransform, EmptyNormalsStayEmpty)
{
    auto s = makeSet({});
    s.transform(mirrorX);
    EXPECT_TRUE(s.normals.empty());
    EXPECT_EQ(s.vertices[0], (Point{-1, 2, 3}));
}

} // namespace
} // namespace zet::generate::draw
