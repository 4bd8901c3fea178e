// Tesselator::tesselate over whole polygonal sets against the same polygons through a bare loop of
// GLU calls with minimal callbacks. Both sides do the same job: a fresh triangle set holding a copy of
// the input's vertices, the points GLU creates, and the triangles in vertex indices.

#include "Generate/Draw/Tesselator.h"
#include "Inputs.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace zet::bench;

#ifndef CALLBACK
#define CALLBACK
#endif

// The bare loop's state: the result under construction and the primitive being unrolled.
struct BareRun {
    draw::TriangulatedFaceSetOpenGL* result = nullptr;
    GLenum type = GL_TRIANGLES;
    std::uint32_t count = 0;
    bool flip = false;
    std::array<std::uint32_t, 2> held{};
    bool failed = false;
};

extern "C" {
void CALLBACK bareBegin(GLenum type, void* data)
{
    auto* run = static_cast<BareRun*>(data);
    run->type = type;
    run->count = 0;
    run->flip = false;
}
// The vertex data is the vertex index itself; triangles, fans and strips are unrolled.
void CALLBACK bareVertex(void* vertex, void* data)
{
    auto* run = static_cast<BareRun*>(data);
    auto const index = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex));
    if (run->count < 2) {
        run->held[run->count++] = index;
        return;
    }
    auto& triangles = run->result->triangles;
    if (run->type == GL_TRIANGLES) {
        triangles.push_back({run->held[0], run->held[1], index});
        run->count = 0;
    } else if (run->type == GL_TRIANGLE_FAN) {
        triangles.push_back({run->held[0], run->held[1], index});
        run->held[1] = index;
    } else {
        triangles.push_back(run->flip ? std::array{run->held[1], run->held[0], index}
                                      : std::array{run->held[0], run->held[1], index});
        run->held = {run->held[1], index};
        run->flip = !run->flip;
    }
}
void CALLBACK bareEnd(void*) {}
void CALLBACK bareCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    auto& vertices = static_cast<BareRun*>(data)->result->vertexData.vertices;
    *out = reinterpret_cast<void*>(std::uintptr_t{vertices.size()});
    vertices.push_back({coords[0], coords[1], coords[2]});
}
void CALLBACK bareError(GLenum, void* data)
{
    static_cast<BareRun*>(data)->failed = true;
}
}

using Callback = void(CALLBACK*)();

std::size_t triangleCount(draw::PolygonalFaceSetOpenGL const& set)
{
    std::size_t count = 0;
    for (auto const& face : set.faces) {
        std::size_t corners = face.outerLoop.size();
        for (auto const& hole : face.innerLoops) {
            corners += hole.size() + 2;
        }
        count += corners - 2;
    }
    return count;
}

void bareGlu(benchmark::State& state, draw::PolygonalFaceSetOpenGL const& set)
{
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&bareBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&bareVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&bareEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&bareCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&bareError));
    for (auto _ : state) {
        draw::TriangulatedFaceSetOpenGL result;
        result.vertexData.vertices = set.vertices;
        result.triangles.reserve(triangleCount(set));
        BareRun run;
        run.result = &result;
        for (auto const& face : set.faces) {
            gluTessBeginPolygon(tess, &run);
            auto contour = [&](std::vector<std::uint32_t> const& loop) {
                gluTessBeginContour(tess);
                for (std::uint32_t index : loop) {
                    auto const& p = set.vertices[index];
                    // GLU reads the coordinates in place; Point is three packed doubles.
                    gluTessVertex(tess, const_cast<GLdouble*>(&p.x), reinterpret_cast<void*>(std::uintptr_t{index}));
                }
                gluTessEndContour(tess);
            };
            contour(face.outerLoop);
            for (auto const& hole : face.innerLoops) {
                contour(hole);
            }
            gluTessEndPolygon(tess);
        }
        benchmark::DoNotOptimize(result.triangles.data());
        if (run.failed) {
            state.SkipWithError("GLU failed");
        }
    }
    gluDeleteTess(tess);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.faces.size()));
}

void library(benchmark::State& state, draw::PolygonalFaceSetOpenGL const& set)
{
    zet::generate::draw::Tesselator tesselator;
    for (auto _ : state) {
        auto result = tesselator.tesselate(set);
        benchmark::DoNotOptimize(result);
        if (!result) {
            state.SkipWithError("tessellation failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.faces.size()));
}

// The least any split of these quadrilaterals does: a new triangle set holding a copy of the vertices and
// two triangles per face, without looking at a position. Bare GLU over this case is the most that the
// quadrilateral shortcut can gain on this machine.
void quadrilateralFloor(benchmark::State& state)
{
    auto const set = quadGrid(state.range(0));
    for (auto _ : state) {
        draw::TriangulatedFaceSetOpenGL result;
        result.vertexData.vertices = set.vertices;
        result.triangles.reserve(2 * set.faces.size());
        for (auto const& face : set.faces) {
            auto const& o = face.outerLoop;
            result.triangles.push_back({o[0], o[1], o[2]});
            result.triangles.push_back({o[2], o[3], o[0]});
        }
        benchmark::DoNotOptimize(result.triangles.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.faces.size()));
}

// Quadrilaterals share their corners, as in a model's polygonal set; the other kinds are separate faces.
draw::PolygonalFaceSetOpenGL input(std::int64_t faceCount, FaceKind kind)
{
    return kind == FaceKind::Quadrilateral ? quadGrid(faceCount) : polygons(faceCount, kind);
}

void libraryCase(benchmark::State& state, FaceKind kind)
{
    library(state, input(state.range(0), kind));
}

void bareCase(benchmark::State& state, FaceKind kind)
{
    bareGlu(state, input(state.range(0), kind));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(libraryCase, quads, FaceKind::Quadrilateral)->Apply(sizes)->Name("TesselateQuadrilaterals");
BENCHMARK_CAPTURE(bareCase, quads, FaceKind::Quadrilateral)->Apply(sizes)->Name("BareGluQuadrilaterals");
BENCHMARK(quadrilateralFloor)->Apply(sizes)->Name("QuadrilateralsCopyFloor");
BENCHMARK_CAPTURE(libraryCase, pentagons, FaceKind::Pentagon)->Apply(sizes)->Name("TesselatePentagons");
BENCHMARK_CAPTURE(bareCase, pentagons, FaceKind::Pentagon)->Apply(sizes)->Name("BareGluPentagons");
BENCHMARK_CAPTURE(libraryCase, holes, FaceKind::SquareWithHole)->Apply(sizes)->Name("TesselateHoles");
BENCHMARK_CAPTURE(bareCase, holes, FaceKind::SquareWithHole)->Apply(sizes)->Name("BareGluHoles");
