/*
 * Checks that each constructor of the face set takes over precisely the lists it is given, and
 * that a transform changes geometry but not the index maps. Constructor cases run from a table:
 * each builds from fresh Lists, and both the new set and the emptied source are compared with the
 * constant original. The transform tests start from makeSet, which rearranges some of that data so
 * that the effects of mirroring, scaling and rotating can be told apart.
 */
#include "Generate/Draw/TriangulatedFaceSet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace zet::generate::draw {
namespace {

using math::_3d::Matrix;
using math::_3d::Point;
using math::_3d::Vector;
using Triangles = std::vector<std::array<std::uint64_t, 3>>;

// Fresh lists for one constructor call, and what they held.
struct Lists {
    // Each list holds contents of its own, so two lists swapped by a constructor would not compare
    // equal. None is empty, which lets emptiness later prove a transfer.
    std::vector<Point> vertices{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    std::vector<Vector> normals{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    std::vector<TexCoord> texCoords{{0.5f, 1.0f}, {0.0f, 0.25f}};
    Triangles triangles{{0, 1, 2}, {2, 1, 0}};
    std::vector<std::uint64_t> vertexIndexMap{2, 0, 1};
    std::vector<std::uint64_t> texCoordIndexMap{1, 1, 0};
};

// Never moved from, as it is const; it supplies the expected contents after the working copy has
// been emptied.
Lists const original;

TEST(TriangulatedFaceSetConstructors, TakeOverTheGivenListsAndLeaveTheRestEmpty)
{
    // The flags name the optional lists a constructor receives. Vertices and triangles have no
    // flag because every case passes them.
    struct Case {
        char const* name;
        // Takes the lists by reference so that moving out of them stays visible to the test
        // afterwards.
        TriangulatedFaceSet (*build)(Lists&);
        bool normals, texCoords, vertexIndexMap, texCoordIndexMap;
    };
    Case const cases[] = {
        {"vertices, triangles",
         [](Lists& l) { return TriangulatedFaceSet(std::move(l.vertices), std::move(l.triangles)); }, false, false,
         false, false},
        {"+ normals",
         [](Lists& l) {
             return TriangulatedFaceSet(std::move(l.vertices), std::move(l.normals), std::move(l.triangles));
         },
         true, false, false, false},
        {"+ normals, vertex map",
         [](Lists& l) {
             return TriangulatedFaceSet(std::move(l.vertices), std::move(l.normals), std::move(l.triangles),
                                        std::move(l.vertexIndexMap));
         },
         true, false, true, false},
        {"+ normals, texture coordinates",
         [](Lists& l) {
             // This call has four arguments like the one before it; the types of the third and
             // fourth select the constructor.
             return TriangulatedFaceSet(std::move(l.vertices), std::move(l.normals), std::move(l.texCoords),
                                        std::move(l.triangles));
         },
         true, true, false, false},
        {"+ normals, texture coordinates, vertex map",
         [](Lists& l) {
             return TriangulatedFaceSet(std::move(l.vertices), std::move(l.normals), std::move(l.texCoords),
                                        std::move(l.triangles), std::move(l.vertexIndexMap));
         },
         true, true, true, false},
        {"every list",
         [](Lists& l) {
             return TriangulatedFaceSet(std::move(l.vertices), std::move(l.normals), std::move(l.texCoords),
                                        std::move(l.triangles), std::move(l.vertexIndexMap),
                                        std::move(l.texCoordIndexMap));
         },
         true, true, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be created inside the loop, since build empties some of the lists.
        Lists lists;
        TriangulatedFaceSet const s = c.build(lists);

        EXPECT_EQ(s.vertices, original.vertices);
        EXPECT_EQ(s.triangles, original.triangles);
        // A list that was not given has to be empty in the set, which expresses that it is absent.
        EXPECT_EQ(s.normals, c.normals ? original.normals : std::vector<Vector>{});
        EXPECT_EQ(s.texCoords, c.texCoords ? original.texCoords : std::vector<TexCoord>{});
        EXPECT_EQ(s.vertexIndexMap, c.vertexIndexMap ? original.vertexIndexMap : std::vector<std::uint64_t>{});
        EXPECT_EQ(s.texCoordIndexMap, c.texCoordIndexMap ? original.texCoordIndexMap : std::vector<std::uint64_t>{});
        // Transferred, not copied: the caller's lists are left empty, the others untouched.
        EXPECT_TRUE(lists.vertices.empty());
        EXPECT_TRUE(lists.triangles.empty());
        // The flag doubles as the expected emptiness: a given list was moved away, while one not
        // given still has its starting contents.
        EXPECT_EQ(lists.normals.empty(), c.normals);
        EXPECT_EQ(lists.texCoords.empty(), c.texCoords);
        EXPECT_EQ(lists.vertexIndexMap.empty(), c.vertexIndexMap);
        EXPECT_EQ(lists.texCoordIndexMap.empty(), c.texCoordIndexMap);
    }
}

// Puts the x direction first among the normals, where the mirror flips it, and the z direction
// second, where neither the scale nor the rotation about z turns it.
TriangulatedFaceSet makeSet()
{
    Lists l;
    l.normals = {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    l.triangles = {{0, 1, 2}, {1, 2, 0}};
    return {std::move(l.vertices),  std::move(l.normals),        std::move(l.texCoords),
            std::move(l.triangles), std::move(l.vertexIndexMap), std::move(l.texCoordIndexMap)};
}

TEST(TriangulatedFaceSetTransform, MirrorReversesEveryTriangle)
{
    Matrix const mirrorX{std::array<double, 12>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
    auto s = makeSet();
    s.transform(mirrorX);

    // Each triple is read backwards, so {1, 2, 0} becomes {0, 2, 1}. The same point numbers remain
    // in use, which is why both index maps can stay as they are.
    EXPECT_EQ(s.triangles, (Triangles{{2, 1, 0}, {0, 2, 1}}));
    EXPECT_EQ(s.vertices[0], (Point{-1, 2, 3}));
    EXPECT_EQ(s.normals[0], (Vector{-1, 0, 0}));
    EXPECT_EQ(s.texCoords, original.texCoords);
    EXPECT_EQ(s.vertexIndexMap, original.vertexIndexMap);
    EXPECT_EQ(s.texCoordIndexMap, original.texCoordIndexMap);
}

TEST(TriangulatedFaceSetTransform, NonMirrorKeepsTriangles)
{
    Matrix const scale2{std::array<double, 12>{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}};
    // A quarter turn about z with determinant +1. It contains a negative entry, so a test for
    // mirroring that merely looked for minus signs would wrongly reverse the triangles.
    Matrix const rotateZ{std::array<double, 12>{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}};
    for (Matrix const& m : {scale2, rotateZ}) {
        auto s = makeSet();
        s.transform(m);
        EXPECT_EQ(s.triangles, (Triangles{{0, 1, 2}, {1, 2, 0}}));
        // Multiplying the normal by scale2 alone would leave it with length 2, so this holds only
        // if the length is restored.
        EXPECT_NEAR(s.normals[1].length(), 1.0, 1e-12);
    }
    auto s = makeSet();
    s.transform(scale2);
    // Positions take the full factor, (1, 2, 3) to (2, 4, 6), while the normal below keeps its
    // unit length.
    EXPECT_EQ(s.vertices[0], (Point{2, 4, 6}));
    EXPECT_EQ(s.normals[1], (Vector{0, 0, 1}));
}

} // namespace
} // namespace zet::generate::draw
