// transform of the indexed and of both renderer-ready set types.

#include "Inputs.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zet::bench;

// A quarter turn about z that also doubles z, followed by a shift of (10, 20, 30). The scale is
// uneven, so normals cannot in general be treated like points.
_3d::Matrix const placement{std::array<double, 12>{0, 1, 0, -1, 0, 0, 0, 0, 2, 10, 20, 30}};

void triangulated(benchmark::State& state)
{
    auto set = grid(state.range(0), false);
    for (auto _ : state) {
        // Works in place on the set left by the previous iteration, so no copy enters the time.
        set.transform(placement);
        benchmark::DoNotOptimize(set.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.vertices.size()));
}

void triangulatedOpenGL(benchmark::State& state)
{
    // The conversion runs once before the loop; only transform is timed.
    auto set = draw::TriangulatedFaceSetOpenGL::createFromFaceSet(grid(state.range(0), false));
    for (auto _ : state) {
        set.transform(placement);
        benchmark::DoNotOptimize(set.vertexData.vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.vertexData.vertices.size()));
}

void polygonal(benchmark::State& state)
{
    auto set = polygons(state.range(0), FaceKind::Quadrilateral);
    // One normal per vertex, so that transform has normals to handle besides the positions.
    set.normals.assign(set.vertices.size(), _3d::Vector{0, 0, 1});
    for (auto _ : state) {
        set.transform(placement);
        benchmark::DoNotOptimize(set.vertices.data());
    }
    // Items are vertices, not faces, as in the other two cases, which keeps the rates comparable.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.vertices.size()));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(triangulated)->Apply(sizes)->Name("TransformTriangulatedFaceSet");
BENCHMARK(triangulatedOpenGL)->Apply(sizes)->Name("TransformTriangulatedFaceSetOpenGL");
BENCHMARK(polygonal)->Apply(sizes)->Name("TransformPolygonalFaceSetOpenGL");
