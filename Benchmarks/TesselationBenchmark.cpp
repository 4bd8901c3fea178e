// Tesselator::tesselate over whole polygonal sets against the same polygons through a bare loop of
// GLU calls with minimal callbacks.

#include "Generate/Draw/Tesselator.h"
#include "Inputs.h"

#include <GL/glu.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using namespace zet::bench;

#ifndef CALLBACK
#define CALLBACK
#endif

struct BareRun {
    std::vector<std::uint32_t> indices;
    std::vector<_3d::Point> created;
    bool failed = false;
};

extern "C" {
void CALLBACK bareBegin(GLenum, void*) {}
void CALLBACK bareVertex(void* vertex, void* data)
{
    static_cast<BareRun*>(data)->indices.push_back(
        static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertex)));
}
void CALLBACK bareEnd(void*) {}
void CALLBACK bareCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    auto* run = static_cast<BareRun*>(data);
    run->created.push_back({coords[0], coords[1], coords[2]});
    *out = reinterpret_cast<void*>(std::uintptr_t{1000000000} + run->created.size());
}
void CALLBACK bareError(GLenum, void* data)
{
    static_cast<BareRun*>(data)->failed = true;
}
}

using Callback = void(CALLBACK*)();

void bareGlu(benchmark::State& state, FaceKind kind)
{
    auto const set = polygons(state.range(0), kind);
    GLUtesselator* tess = gluNewTess();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&bareBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&bareVertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&bareEnd));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&bareCombine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&bareError));
    BareRun run;
    for (auto _ : state) {
        run.indices.clear();
        run.created.clear();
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
        benchmark::DoNotOptimize(run.indices.data());
    }
    gluDeleteTess(tess);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void library(benchmark::State& state, FaceKind kind)
{
    auto const set = polygons(state.range(0), kind);
    zet::generate::draw::Tesselator tesselator;
    for (auto _ : state) {
        auto result = tesselator.tesselate(set);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(library, quads, FaceKind::Quadrilateral)->Apply(sizes)->Name("TesselateQuadrilaterals");
BENCHMARK_CAPTURE(bareGlu, quads, FaceKind::Quadrilateral)->Apply(sizes)->Name("BareGluQuadrilaterals");
BENCHMARK_CAPTURE(library, pentagons, FaceKind::Pentagon)->Apply(sizes)->Name("TesselatePentagons");
BENCHMARK_CAPTURE(bareGlu, pentagons, FaceKind::Pentagon)->Apply(sizes)->Name("BareGluPentagons");
BENCHMARK_CAPTURE(library, holes, FaceKind::SquareWithHole)->Apply(sizes)->Name("TesselateHoles");
BENCHMARK_CAPTURE(bareGlu, holes, FaceKind::SquareWithHole)->Apply(sizes)->Name("BareGluHoles");
