/*
 * Hands face sets to the host's drawing functions, either whole or broken into polygons. One route
 * converts an indexed set and passes the result on in a single call; the other two look up each
 * index in the vertex list and call drawPolygon in the order of the faces. Those two reuse one
 * list of loops, so each pass must overwrite or clear what the previous face left there.
 */
#include "Generate/Draw/DrawInterfaceBase.h"

#include <cstddef>
#include <utility>

namespace zet::generate::draw {

DrawInterfaceBase::~DrawInterfaceBase() = default;

void DrawInterfaceBase::triangulatedFaceSet(TriangulatedFaceSet&& faceSet)
{
    TriangulatedFaceSetOpenGL const converted = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(faceSet));
    drawTriangulatedFaceSet(converted);
}

void DrawInterfaceBase::drawTriangulatedFaceSetAsPolygons(TriangulatedFaceSetOpenGL&& faceSet,
                                                          std::optional<SurfaceDrawType> surfaceDrawType)
{
    // The set is only read: nothing is moved out of it, although it arrives as an rvalue
    // reference.
    auto const& vertices = faceSet.vertexData.vertices;
    // One loop list serves every call: the back end sees it only for the duration of its call.
    std::vector<std::vector<math::_3d::Point>> loops(1, std::vector<math::_3d::Point>(3));
    auto& loop = loops.front();
    for (auto const& triangle : faceSet.triangles) {
        // One bad index drops the whole triangle, since the loop has a fixed three points: with 4
        // vertices, {1, 2, 4} is skipped because 4 >= 4.
        if (triangle[0] >= vertices.size() || triangle[1] >= vertices.size() || triangle[2] >= vertices.size()) {
            continue;
        }
        for (std::size_t corner = 0; corner < 3; ++corner) {
            loop[corner] = vertices[triangle[corner]];
        }
        drawPolygon(loops, surfaceDrawType);
    }
}

void DrawInterfaceBase::drawPolygonalFaceSetAsPolygons(PolygonalFaceSetOpenGL&& faceSet,
                                                       std::optional<SurfaceDrawType> surfaceDrawType)
{
    auto const& vertices = faceSet.vertices;
    auto const fill = [&vertices](std::vector<math::_3d::Point>& loop, std::vector<std::uint32_t> const& indices) {
        loop.clear();
        loop.reserve(indices.size());
        for (std::uint32_t const index : indices) {
            // Dropping an index closes the gap: with 4 vertices, {0, 7, 2, 3} gives the points 0,
            // 2, 3 in that order.
            if (index < vertices.size()) {
                loop.push_back(vertices[index]);
            }
        }
    };
    // One loop list serves every face, keeping its capacity from call to call.
    std::vector<std::vector<math::_3d::Point>> loops;
    for (PolygonFace const& face : faceSet.faces) {
        // Resizing for every face also removes surplus loops: after a face with two holes (3
        // loops), one without holes shrinks the list to 1, so no old hole is drawn again.
        loops.resize(1 + face.innerLoops.size());
        fill(loops[0], face.outerLoop);
        for (std::size_t hole = 0; hole < face.innerLoops.size(); ++hole) {
            fill(loops[hole + 1], face.innerLoops[hole]);
        }
        drawPolygon(loops, surfaceDrawType);
    }
}

} // namespace zet::generate::draw
