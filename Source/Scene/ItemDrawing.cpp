#include "ItemDrawing.h"

#include "IfcMapping.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace zet::scene {

namespace {

using namespace zet::generate::draw;
using Clock = std::chrono::steady_clock;
using math::_3d::Point;

// The clock of one face set's steps: each step's time runs from the end of the one before, so that a step costs one
// reading of the clock, not two (a small set's steps take a few hundred nanoseconds each).
struct Laps {
    StageTimes& times;
    Clock::time_point mark = Clock::now();
};

// Runs `step` and adds its time, and the little done since the step before, to `stage`.
template <class Step> void timed(Laps& laps, MeshStage stage, Step&& step)
{
    step();
    auto const now = Clock::now();
    laps.times.add(stage, std::chrono::duration<double, std::milli>(now - laps.mark).count());
    laps.mark = now;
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

void pack(TriangulatedFaceSetOpenGL const& set, std::span<std::array<float, 4> const> colors, PreparedMesh& result,
          Laps& laps)
{
    timed(laps, MeshStage::pack, [&] {
        result.origin = middle(set.vertexData.vertices);
        MeshView view = viewOf(set);
        view.colors = colors;
        result.mesh = std::make_shared<Mesh const>(meshOf(view, result.origin, result.stats));
    });
}

// The selected faces of a set as the library makes them ready for drawing, in the set's own coordinates.
std::optional<TriangulatedFaceSetOpenGL> libraryMesh(ifc::FaceSetGeometry const& geometry, MeshWorkspace& workspace,
                                                     FaceSelection const& selection, PreparedMesh& result,
                                                     Laps& laps)
{
    std::optional<TriangulatedFaceSetOpenGL> mesh;
    if (geometry.kind == ifc::GeometryKind::triangulatedFaceSet) {
        TriangulatedFaceSet set;
        timed(laps, MeshStage::map, [&] { set = toTriangulatedFaceSet(geometry, result.notes, selection); });
        if (set.triangles.empty()) {
            return std::nullopt;
        }
        bool const withNormals = !set.normals.empty();
        timed(laps, MeshStage::convert,
              [&] { mesh = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set)); });
        if (!withNormals) {
            mesh->sharpEdges = true;
            timed(laps, MeshStage::normals, [&] { calculateNormals(*mesh); });
        }
        return mesh;
    }
    PolygonalFaceSetOpenGL& set = workspace.faces;
    timed(laps, MeshStage::map,
          [&] { toPolygonalFaceSet(geometry, result.notes, selection, set, workspace.mapping); });
    if (set.faces.empty()) {
        return std::nullopt;
    }
    timed(laps, MeshStage::normals, [&] { calculateNormals(set); });
    timed(laps, MeshStage::tessellate, [&] { mesh = workspace.tesselator.tesselate(set); });
    if (!mesh) {
        result.notes.push_back("Tesselator::tesselate failed on a face: the set is not drawn");
    }
    return mesh;
}

// A set whose faces have colours of their own: the faces of each colour go through the library on their own, and
// come together again as one mesh with a colour per vertex.
void prepareColored(ifc::FaceSetGeometry const& geometry, MeshWorkspace& workspace, bool textured,
                    PreparedMesh& result, Laps& laps)
{
    ifc::ColourMap const& map = *geometry.colourMap;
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
        std::optional<TriangulatedFaceSetOpenGL> part = libraryMesh(geometry, workspace, selection, result, laps);
        if (!part || part->triangles.empty()) {
            continue;
        }
        auto const base = static_cast<std::uint32_t>(all.vertices.size());
        VertexData& data = part->vertexData;
        std::size_t const n = data.vertices.size();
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
    pack(merged, colors, result, laps);
}

} // namespace

char const* meshStageName(MeshStage stage)
{
    switch (stage) {
    case MeshStage::map:
        return "map";
    case MeshStage::convert:
        return "convert";
    case MeshStage::normals:
        return "normals";
    case MeshStage::tessellate:
        return "tessellate";
    case MeshStage::pack:
        return "pack";
    case MeshStage::draw:
        return "draw";
    }
    return "?";
}

void StageTimes::add(MeshStage stage, double ms)
{
    auto const i = static_cast<std::size_t>(stage);
    milliseconds[i] += ms;
    ran[i] = true;
}

StageTimes& StageTimes::operator+=(StageTimes const& other)
{
    for (std::size_t i = 0; i < meshStageCount; ++i) {
        milliseconds[i] += other.milliseconds[i];
        ran[i] = ran[i] || other.ran[i];
    }
    return *this;
}

namespace {

// Keeps what a workspace holds to what small sets need: the storage of a big set goes back once it is made, or
// each thread would hold the lists of the biggest set it met until the last set is made.
void trim(MeshWorkspace& workspace)
{
    constexpr std::size_t mostVertices = std::size_t{1} << 16;
    constexpr std::size_t mostFaces = std::size_t{1} << 14;
    PolygonalFaceSetOpenGL& set = workspace.faces;
    PolygonalMapping& mapping = workspace.mapping;
    if (set.vertices.capacity() > mostVertices || set.normals.capacity() > mostVertices ||
        mapping.first.capacity() > mostVertices || mapping.next.capacity() > mostVertices ||
        mapping.texOf.capacity() > mostVertices || mapping.corners.capacity() > mostVertices ||
        set.faces.size() + mapping.spareFaces.size() > mostFaces) {
        set = PolygonalFaceSetOpenGL{};
        mapping = PolygonalMapping{};
    }
}

} // namespace

PreparedMesh prepareMesh(ifc::FaceSetGeometry const& geometry, MeshWorkspace& workspace, bool textured)
{
    PreparedMesh result;
    Laps laps{result.times};
    if (geometry.colourMap && !geometry.colourMap->faceColours.empty()) {
        prepareColored(geometry, workspace, textured, result, laps);
    } else if (std::optional<TriangulatedFaceSetOpenGL> const mesh =
                   libraryMesh(geometry, workspace, FaceSelection{textured, {}, 0}, result, laps)) {
        pack(*mesh, {}, result, laps);
    }
    if (result.mesh && result.mesh->triangles.empty()) {
        result.mesh = nullptr;
    }
    trim(workspace);
    return result;
}

PreparedMesh prepareMesh(ifc::FaceSetGeometry const& geometry, Tesselator& tesselator, bool textured)
{
    MeshWorkspace workspace;
    workspace.tesselator = std::move(tesselator);
    PreparedMesh result = prepareMesh(geometry, workspace, textured);
    tesselator = std::move(workspace.tesselator); // its GLU object goes back to the caller
    return result;
}

namespace {

// Assigning {} to a vector empties it but keeps its storage: swapping with an empty one gives the storage back.
template <class T> void freeStorage(std::vector<T>& list)
{
    std::vector<T>().swap(list);
}

} // namespace

void releaseFaceSetLists(ifc::FaceSetGeometry& geometry)
{
    freeStorage(geometry.coordinates);
    freeStorage(geometry.normals);
    freeStorage(geometry.triangles);
    freeStorage(geometry.faces.indices);
    freeStorage(geometry.faces.loopStarts);
    freeStorage(geometry.faces.faceStarts);
    freeStorage(geometry.faces.faceIds);
    freeStorage(geometry.pnIndex);
    freeStorage(geometry.textureMaps);
    geometry.colourMap.reset();
}

math::_3d::Matrix instanceMatrix(Point const& origin, math::_3d::Matrix const& world)
{
    math::_3d::Matrix move;
    move[9] = origin.x;
    move[10] = origin.y;
    move[11] = origin.z;
    return move * world;
}

} // namespace zet::scene
