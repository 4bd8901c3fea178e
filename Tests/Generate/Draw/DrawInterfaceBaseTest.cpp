/*
 * Drives the drawing base class through a back end that records its calls, so the tests can
 * compare what went in with what arrived. A set goes in as indices plus shared vertices; it comes
 * out either as polygon calls holding loops of resolved points, or as a single call with the
 * converted triangle set. The two paths treat bad indices differently: a triangle is dropped
 * whole, while a polygon loses only the offending corner.
 */
#include "Generate/Draw/DrawInterfaceBase.h"

#include <gtest/gtest.h>

#include "Support/RecordingBackEnd.h"

#include <stdexcept>

namespace zet::generate::draw {
namespace {

using math::_3d::Point;
using test::RecordingBackEnd;
using Loops = RecordingBackEnd::Loops;
using Loop = std::vector<std::uint32_t>;
using SurfaceDrawType = DrawInterfaceBase::SurfaceDrawType;

// Valid indices are 0, 1 and 2, so the tests use 3 and above for indices out of range. Adding a
// point here would change what they check.
std::vector<Point> const points{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

TriangulatedFaceSetOpenGL triangleSet(std::vector<std::array<std::uint32_t, 3>> triangles)
{
    TriangulatedFaceSetOpenGL s;
    s.triangles = std::move(triangles);
    s.vertexData.vertices = points;
    return s;
}

PolygonalFaceSetOpenGL polygonSet(std::vector<PolygonFace> faces)
{
    PolygonalFaceSetOpenGL s;
    s.faces = std::move(faces);
    s.vertices = points;
    return s;
}

TEST(DrawInterfaceBase, EmptySetsMakeNoCall)
{
    RecordingBackEnd backEnd;
    backEnd.drawTriangulatedFaceSetAsPolygons(triangleSet({}), SurfaceDrawType::Filled);
    backEnd.drawPolygonalFaceSetAsPolygons(polygonSet({}), SurfaceDrawType::Filled);
    EXPECT_TRUE(backEnd.polygons.empty());
    EXPECT_TRUE(backEnd.faceSets.empty());
}

TEST(DrawTriangulatedFaceSetAsPolygons, DrawsEachValidTriangleAsOneLoop)
{
    RecordingBackEnd backEnd;
    // {0, 1, 3}, {3, 0, 0} and {0, 0, 9} hold an index past 2 in different corners and give no
    // call. {2, 1, 0} and {0, 1, 2} remain, in that order and with their winding unchanged.
    backEnd.drawTriangulatedFaceSetAsPolygons(triangleSet({{0, 1, 3}, {2, 1, 0}, {3, 0, 0}, {0, 0, 9}, {0, 1, 2}}),
                                              std::nullopt);

    ASSERT_EQ(backEnd.polygons.size(), 2u);
    EXPECT_EQ(backEnd.polygons[0].loops, (Loops{{points[2], points[1], points[0]}}));
    EXPECT_EQ(backEnd.polygons[1].loops, (Loops{{points[0], points[1], points[2]}}));
    EXPECT_FALSE(backEnd.polygons[0].surfaceDrawType.has_value());
    EXPECT_FALSE(backEnd.polygons[1].surfaceDrawType.has_value());
}

TEST(DrawPolygonalFaceSetAsPolygons, DrawsEveryFaceLeavingOutIndicesOutOfRange)
{
    RecordingBackEnd backEnd;
    backEnd.drawPolygonalFaceSetAsPolygons(polygonSet({
                                               PolygonFace({0, 7, 1, 2}),
                                               PolygonFace({5, 6}, std::vector<Loop>{{3}, {4, 5}}),
                                               PolygonFace({0, 1, 2}, std::vector<Loop>{{2, 1}, {}, {0, 3}}),
                                           }),
                                           SurfaceDrawType::Outline);

    ASSERT_EQ(backEnd.polygons.size(), 3u);
    EXPECT_EQ(backEnd.polygons[0].loops, (Loops{{points[0], points[1], points[2]}}));
    // No index of this face is valid, yet the call is made with three empty loops: the outer one
    // first, then its two holes.
    EXPECT_EQ(backEnd.polygons[1].loops, (Loops{{}, {}, {}}));
    // The empty hole keeps its place, and {0, 3} shrinks to the single point 0 instead of
    // vanishing.
    EXPECT_EQ(backEnd.polygons[2].loops,
              (Loops{{points[0], points[1], points[2]}, {points[2], points[1]}, {}, {points[0]}}));
    for (auto const& call : backEnd.polygons) {
        EXPECT_EQ(call.surfaceDrawType, SurfaceDrawType::Outline);
    }
}

TEST(DrawInterfaceBaseTriangulatedFaceSet, IsConvertedAndDrawnOnce)
{
    auto const make = [] {
        return TriangulatedFaceSet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                   {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{3, 1, 2}, {1, 0, 2}});
    };
    // The set is built anew for the expected conversion and for the drawing, so neither depends on
    // what the other did to its argument.
    auto const expected = TriangulatedFaceSetOpenGL::createFromFaceSet(make());

    RecordingBackEnd backEnd;
    backEnd.triangulatedFaceSet(make());

    ASSERT_EQ(backEnd.faceSets.size(), 1u);
    EXPECT_EQ(backEnd.faceSets[0].triangles, expected.triangles);
    EXPECT_EQ(backEnd.faceSets[0].vertexData.vertices, expected.vertexData.vertices);
    EXPECT_EQ(backEnd.faceSets[0].vertexData.normals, expected.vertexData.normals);
    EXPECT_EQ(backEnd.faceSets[0].vertexData.texCoords, expected.vertexData.texCoords);
    EXPECT_TRUE(backEnd.polygons.empty());
}

TEST(DrawInterfaceBase, WhatTheBackEndThrowsReachesTheCaller)
{
    struct ThrowingBackEnd : RecordingBackEnd {
        // Both tested paths end in this one call, so overriding it is enough to make each fail.
        // The sets below hold a valid face, since an empty set would never get here.
        void drawPolygon(Loops const&, std::optional<SurfaceDrawType>) override { throw std::runtime_error("full"); }
    };
    ThrowingBackEnd backEnd;
    EXPECT_THROW(backEnd.drawPolygonalFaceSetAsPolygons(polygonSet({PolygonFace({0, 1, 2})}), std::nullopt),
                 std::runtime_error);
    EXPECT_THROW(backEnd.drawTriangulatedFaceSetAsPolygons(triangleSet({{0, 1, 2}}), std::nullopt), std::runtime_error);
}

} // namespace
} // namespace zet::generate::draw
