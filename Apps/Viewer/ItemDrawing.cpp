#include "ItemDrawing.h"

#include "IfcMapping.h"

#include <chrono>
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
        triangles += faceSet.triangles.size();
        vertices += faceSet.vertexData.vertices.size();
        for (DrawInterfaceBase* const target : targets_) {
            target->drawTriangulatedFaceSet(faceSet);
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
                      ItemResult& result)
{
    TriangulatedFaceSet set;
    timed(result.times, Stage::map, [&] { set = toTriangulatedFaceSet(geometry, result.notes); });
    if (set.triangles.empty()) {
        return;
    }
    timed(result.times, Stage::transform, [&] { set.transform(world); });
    if (!set.normals.empty()) {
        timed(result.times, Stage::draw, [&] { fanOut.triangulatedFaceSet(std::move(set)); });
        return;
    }
    TriangulatedFaceSetOpenGL converted;
    timed(result.times, Stage::convert,
          [&] { converted = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set)); });
    converted.sharpEdges = true;
    timed(result.times, Stage::normals, [&] { calculateNormals(converted); });
    timed(result.times, Stage::draw, [&] { fanOut.drawTriangulatedFaceSet(converted); });
}

void drawPolygonal(ifc::FaceSetGeometry const& geometry, math::_3d::Matrix const& world, Tesselator& tesselator,
                   FanOut& fanOut, ItemResult& result)
{
    PolygonalFaceSetOpenGL set;
    timed(result.times, Stage::map, [&] { set = toPolygonalFaceSet(geometry, result.notes); });
    if (set.faces.empty()) {
        return;
    }
    timed(result.times, Stage::transform, [&] { set.transform(world); });
    timed(result.times, Stage::normals, [&] { calculateNormals(set); });
    std::optional<TriangulatedFaceSetOpenGL> triangulated;
    timed(result.times, Stage::tessellate, [&] { triangulated = tesselator.tesselate(set); });
    if (!triangulated) {
        result.notes.push_back("Tesselator::tesselate failed on a face: the set is not drawn");
        return;
    }
    timed(result.times, Stage::draw, [&] { fanOut.drawTriangulatedFaceSet(*triangulated); });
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
    return "?";
}

void StageTimes::add(Stage stage, double ms)
{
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
                    std::span<DrawInterfaceBase* const> targets)
{
    ItemResult result;
    FanOut fanOut(targets);
    if (geometry.kind == ifc::GeometryKind::triangulatedFaceSet) {
        drawTriangulated(geometry, world, fanOut, result);
    } else {
        drawPolygonal(geometry, world, tesselator, fanOut, result);
    }
    result.triangles = fanOut.triangles;
    result.vertices = fanOut.vertices;
    result.drawn = fanOut.triangles > 0;
    return result;
}

} // namespace zet::viewer
