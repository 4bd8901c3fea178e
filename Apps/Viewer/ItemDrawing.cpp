#include "ItemDrawing.h"

#include "IfcMapping.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace zet::viewer {

namespace {

using namespace zet::generate::draw;
using Clock = std::chrono::steady_clock;
using math::_3d::Point;

// Runs `step` and adds its time to `stage`.
template <class Step> void timed(StageTimes& times, Stage stage, Step&& step)
{
    auto const start = Clock::now();
    step();
    times.add(stage, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
}

// The middle of the bounds of the finite points; the origin when there are none.
Point middle(std::vector<Point> const& points)
{
    double constexpr big = std::numeric_limits<double>::max();
    Point low{big, big, big};
    Point high{-big, -big, -big};
    for (Point const& p : points) {
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    if (low.x > high.x) {
        return {};
    }
    return {low.x / 2 + high.x / 2, low.y / 2 + high.y / 2, low.z / 2 + high.z / 2};
}

void pack(TriangulatedFaceSetOpenGL const& set, PreparedMesh& result)
{
    timed(result.times, Stage::pack, [&] {
        result.origin = middle(set.vertexData.vertices);
        result.mesh = std::make_shared<demo::Mesh const>(demo::meshOf(demo::viewOf(set), result.origin, result.stats));
    });
}

void prepareTriangulated(ifc::FaceSetGeometry const& geometry, PreparedMesh& result)
{
    TriangulatedFaceSet set;
    timed(result.times, Stage::map, [&] { set = toTriangulatedFaceSet(geometry, result.notes); });
    if (set.triangles.empty()) {
        return;
    }
    bool const withNormals = !set.normals.empty();
    TriangulatedFaceSetOpenGL converted;
    timed(result.times, Stage::convert,
          [&] { converted = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set)); });
    if (!withNormals) {
        converted.sharpEdges = true;
        timed(result.times, Stage::normals, [&] { calculateNormals(converted); });
    }
    pack(converted, result);
}

void preparePolygonal(ifc::FaceSetGeometry const& geometry, Tesselator& tesselator, PreparedMesh& result)
{
    PolygonalFaceSetOpenGL set;
    timed(result.times, Stage::map, [&] { set = toPolygonalFaceSet(geometry, result.notes); });
    if (set.faces.empty()) {
        return;
    }
    timed(result.times, Stage::normals, [&] { calculateNormals(set); });
    std::optional<TriangulatedFaceSetOpenGL> triangulated;
    timed(result.times, Stage::tessellate, [&] { triangulated = tesselator.tesselate(set); });
    if (!triangulated) {
        result.notes.push_back("Tesselator::tesselate failed on a face: the set is not drawn");
        return;
    }
    pack(*triangulated, result);
}

} // namespace

char const* stageName(Stage stage)
{
    switch (stage) {
    case Stage::map:
        return "map";
    case Stage::convert:
        return "convert";
    case Stage::normals:
        return "normals";
    case Stage::tessellate:
        return "tessellate";
    case Stage::pack:
        return "pack";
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

PreparedMesh prepareMesh(ifc::FaceSetGeometry const& geometry, Tesselator& tesselator)
{
    PreparedMesh result;
    if (geometry.kind == ifc::GeometryKind::triangulatedFaceSet) {
        prepareTriangulated(geometry, result);
    } else {
        preparePolygonal(geometry, tesselator, result);
    }
    if (result.mesh && result.mesh->triangles.empty()) {
        result.mesh = nullptr;
    }
    return result;
}

math::_3d::Matrix instanceMatrix(Point const& origin, math::_3d::Matrix const& world)
{
    math::_3d::Matrix move;
    move[9] = origin.x;
    move[10] = origin.y;
    move[11] = origin.z;
    return move * world;
}

} // namespace zet::viewer
