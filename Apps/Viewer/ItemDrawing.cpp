/*
 * Turns one face set and its placement into triangles with normals in world coordinates and hands
 * them to a list of drawing targets, timing the stages on the way. drawItem picks the route: faces
 * with colours of their own are prepared colour by colour and merged, a triangulated set is
 * converted directly, and other sets are tessellated. The routes end at a FanOut, whose counts
 * decide whether the item was drawn. Notes and times gather in one ItemResult passed by reference.
 * Placement comes before the calculation of normals, so calculated normals already belong to world
 * positions.
 */
#include "ItemDrawing.h"

#include "DemoBackEnd.h"
#include "IfcMapping.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

namespace zet::viewer {

namespace {

using namespace zet::generate::draw;
using Clock = std::chrono::steady_clock;

// Hands every set it is given to all targets, counting what passes; the library's entry points run once.
class FanOut final : public DrawInterfaceBase {
public:
    explicit FanOut(std::span<DrawInterfaceBase* const> targets) : targets_(targets) {}

    void drawTriangulatedFaceSet(TriangulatedFaceSetOpenGL const& faceSet) override
    {
        // Counted once per set and not once per target: a set of 100 triangles sent to three
        // targets adds 100.
        triangles += faceSet.triangles.size();
        vertices += faceSet.vertexData.vertices.size();
        for (DrawInterfaceBase* const target : targets_) {
            target->drawTriangulatedFaceSet(faceSet);
        }
    }
    // Targets that take vertex colours get them; the others get the set in the element's colour.
    void drawColored(TriangulatedFaceSetOpenGL const& faceSet, std::span<std::array<float, 4> const> colors)
    {
        triangles += faceSet.triangles.size();
        vertices += faceSet.vertexData.vertices.size();
        for (DrawInterfaceBase* const target : targets_) {
            // The cast finds targets that also implement VertexColorTarget and gives null for the
            // rest. `colors` has one entry per vertex of the set, in the same order.
            if (auto* const colored = dynamic_cast<demo::VertexColorTarget*>(target)) {
                colored->drawColoredTriangulatedFaceSet(faceSet, colors);
            } else {
                target->drawTriangulatedFaceSet(faceSet);
            }
        }
    }
    void drawPolygon(std::vector<std::vector<math::_3d::Point>> const& loops,
                     std::optional<SurfaceDrawType> surfaceDrawType) override
    {
        for (DrawInterfaceBase* const target : targets_) {
            target->drawPolygon(loops, surfaceDrawType);
        }
    }

    std::size_t triangles = 0;
    std::size_t vertices = 0;

private:
    std::span<DrawInterfaceBase* const> targets_;
};

// Runs `step` and adds its time to `stage`.
template <class Step> void timed(StageTimes& times, Stage stage, Step&& step)
{
    auto const start = Clock::now();
    step();
    times.add(stage, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

void drawTriangulated(ifc::FaceSetGeometry const& geometry, math::_3d::Matrix const& world, FanOut& fanOut,
                      FaceSelection const& selection, ItemResult& result)
{
    TriangulatedFaceSet set;
    timed(result.times, Stage::map, [&] { set = toTriangulatedFaceSet(geometry, result.notes, selection); });
    if (set.triangles.empty()) {
        return;
    }
    timed(result.times, Stage::transform, [&] { set.transform(world); });
    // Normals that came with the geometry are kept: the set goes to the library's entry point as
    // it is, and the time spent inside counts as draw. Without them the set is converted here and
    // its normals are computed from the world positions.
    if (!set.normals.empty()) {
        timed(result.times, Stage::draw, [&] { fanOut.triangulatedFaceSet(std::move(set)); });
        return;
    }
    TriangulatedFaceSetOpenGL converted;
    timed(result.times, Stage::convert,
          [&] { converted = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set)); });
    // Has to be set before calculateNormals runs, which receives the flag as part of the mesh.
    converted.sharpEdges = true;
    timed(result.times, Stage::normals, [&] { calculateNormals(converted); });
    timed(result.times, Stage::draw, [&] { fanOut.drawTriangulatedFaceSet(converted); });
}

// The selected faces of a set as the library makes them ready for drawing, in world coordinates.
std::optional<TriangulatedFaceSetOpenGL> meshOf(ifc::FaceSetGeometry const& geometry, math::_3d::Matrix const& world,
                                                Tesselator& tesselator, FaceSelection const& selection,
                                                ItemResult& result)
{
    std::optional<TriangulatedFaceSetOpenGL> mesh;
    if (geometry.kind == ifc::GeometryKind::triangulatedFaceSet) {
        TriangulatedFaceSet set;
        timed(result.times, Stage::map, [&] { set = toTriangulatedFaceSet(geometry, result.notes, selection); });
        if (set.triangles.empty()) {
            return std::nullopt;
        }
        timed(result.times, Stage::transform, [&] { set.transform(world); });
        // Asked now, because the move into createFromFaceSet in the next step leaves nothing in
        // `set` to rely on.
        bool const withNormals = !set.normals.empty();
        timed(result.times, Stage::convert,
              [&] { mesh = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set)); });
        if (!withNormals) {
            mesh->sharpEdges = true;
            timed(result.times, Stage::normals, [&] { calculateNormals(*mesh); });
        }
        return mesh;
    }
    PolygonalFaceSetOpenGL set;
    timed(result.times, Stage::map, [&] { set = toPolygonalFaceSet(geometry, result.notes, selection); });
    if (set.faces.empty()) {
        return std::nullopt;
    }
    timed(result.times, Stage::transform, [&] { set.transform(world); });
    timed(result.times, Stage::normals, [&] { calculateNormals(set); });
    timed(result.times, Stage::tessellate, [&] { mesh = tesselator.tesselate(set); });
    // A failed face costs the whole set: the note is recorded, and the empty optional tells the
    // caller that there is nothing to draw.
    if (!mesh) {
        result.notes.push_back("Tesselator::tesselate failed on a face: the set is not drawn");
    }
    return mesh;
}

// A set whose faces have colours of their own: the faces of each colour go through the library on their own, so
// that vertices are split exactly where faces of different colours meet, and come together again as one mesh with a
// colour per vertex.
void drawColored(ifc::FaceSetGeometry const& geometry, math::_3d::Matrix const& world, Tesselator& tesselator,
                 FanOut& fanOut, bool textured, ItemResult& result)
{
    ifc::ColourMap const& map = *geometry.colourMap;
    // Collects the colours in use, in order of first appearance. With 3 colours and the face
    // indices 2, 0, 2, 7 the order becomes 2, 0; the 7 lies outside the table and is passed over,
    // so map.colours[c] below stays in range.
    std::vector<std::uint8_t> used(map.colours.size(), 0);
    std::vector<std::uint32_t> order;
    for (std::uint32_t const c : map.faceColours) {
        if (c < used.size() && used[c] == 0) {
            used[c] = 1;
            order.push_back(c);
        }
    }
    TriangulatedFaceSetOpenGL merged;
    VertexData& all = merged.vertexData;
    std::vector<std::array<float, 4>> colors;
    bool withNormals = true;
    bool withTexCoords = true;
    std::vector<TexCoord> texCoords;
    std::vector<math::_3d::Vector> normals;
    for (std::uint32_t const c : order) {
        FaceSelection const selection{textured, map.faceColours, c};
        std::optional<TriangulatedFaceSetOpenGL> part = meshOf(geometry, world, tesselator, selection, result);
        if (!part || part->triangles.empty()) {
            continue;
        }
        // Taken before the part's vertices are appended, because the part's triangles count from
        // 0. After a first part of 4 vertices, the triangle 0, 1, 2 of the second becomes 4, 5, 6.
        auto const base = static_cast<std::uint32_t>(all.vertices.size());
        VertexData& data = part->vertexData;
        std::size_t const n = data.vertices.size();
        // Once a part lacks normals, or has a number of them that differs from its vertices, the
        // flag stays false and the merged mesh goes without, since it needs one normal per vertex
        // throughout. Texture coordinates follow the same rule on their own.
        withNormals = withNormals && data.normals && data.normals->size() == n;
        withTexCoords = withTexCoords && data.texCoords && data.texCoords->size() == n;
        all.vertices.insert(all.vertices.end(), data.vertices.begin(), data.vertices.end());
        if (withNormals) {
            normals.insert(normals.end(), data.normals->begin(), data.normals->end());
        }
        if (withTexCoords) {
            texCoords.insert(texCoords.end(), data.texCoords->begin(), data.texCoords->end());
        }
        for (auto const& t : part->triangles) {
            merged.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
        }
        ifc::Colour const& colour = map.colours[c];
        // resize fills just the new places, so earlier parts keep their colours: growing from 4 to
        // 7 gives vertices 4, 5 and 6 this colour, with alpha 1.
        colors.resize(all.vertices.size(), {static_cast<float>(colour.red), static_cast<float>(colour.green),
                                            static_cast<float>(colour.blue), 1.0f});
    }
    if (merged.triangles.empty()) {
        return;
    }
    if (withNormals) {
        all.normals = std::move(normals);
    }
    if (withTexCoords) {
        all.texCoords = std::move(texCoords);
    }
    timed(result.times, Stage::draw, [&] { fanOut.drawColored(merged, colors); });
}

void drawPolygonal(ifc::FaceSetGeometry const& geometry, math::_3d::Matrix const& world, Tesselator& tesselator,
                   FanOut& fanOut, FaceSelection const& selection, ItemResult& result)
{
    std::optional<TriangulatedFaceSetOpenGL> const triangulated =
        meshOf(geometry, world, tesselator, selection, result);
    if (triangulated) {
        timed(result.times, Stage::draw, [&] { fanOut.drawTriangulatedFaceSet(*triangulated); });
    }
}

} // namespace

char const* stageName(Stage stage)
{
    switch (stage) {
    case Stage::map:
        return "map";
    case Stage::transform:
        return "transform";
    case Stage::convert:
        return "convert";
    case Stage::normals:
        return "normals";
    case Stage::tessellate:
        return "tessellate";
    case Stage::draw:
        return "draw";
    }
    // Reached for a value outside the enumeration; leaving out `default` lets compilers warn when
    // a new stage has no name.
    return "?";
}

void StageTimes::add(Stage stage, double ms)
{
    // Times add up, since a stage can run several times for one item, once per colour. `ran` tells
    // a stage that took no measurable time from one that did not run.
    auto const i = static_cast<std::size_t>(stage);
    milliseconds[i] += ms;
    ran[i] = true;
}

StageTimes& StageTimes::operator+=(StageTimes const& other)
{
    for (std::size_t i = 0; i < stageCount; ++i) {
        milliseconds[i] += other.milliseconds[i];
        ran[i] = ran[i] || other.ran[i];
    }
    return *this;
}

ItemResult drawItem(ifc::FaceSetGeometry const& geometry, math::_3d::Matrix const& world, Tesselator& tesselator,
                    std::span<DrawInterfaceBase* const> targets, bool textured)
{
    ItemResult result;
    FanOut fanOut(targets);
    FaceSelection const selection{textured, {}, 0};
    // A colour map without face entries gives drawColored nothing to go by, so such a set takes
    // the plain route. This test also guards the dereference of colourMap in drawColored.
    if (geometry.colourMap && !geometry.colourMap->faceColours.empty()) {
        drawColored(geometry, world, tesselator, fanOut, textured, result);
    } else if (geometry.kind == ifc::GeometryKind::triangulatedFaceSet) {
        drawTriangulated(geometry, world, fanOut, selection, result);
    } else {
        drawPolygonal(geometry, world, tesselator, fanOut, selection, result);
    }
    // Read after drawing, so the counts show what was handed to the targets: an empty set or a
    // failed tessellation leaves 0 and counts as not drawn, while its notes and times are still
    // returned.
    result.triangles = fanOut.triangles;
    result.vertices = fanOut.vertices;
    result.drawn = fanOut.triangles > 0;
    return result;
}

} // namespace zet::viewer
