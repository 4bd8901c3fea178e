// Both calculateNormals against a bare loop that accumulates face cross products per vertex. On the
// curved grid every triangle has a normal of its own, so sharp edges split nearly every corner; on the
// flat grid they split none.

#include "Generate/Draw/DrawHelperFunctions.h"
#include "Inputs.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zet::bench;

void normals(benchmark::State& state, bool sharp, bool curved)
{
    auto input = renderGrid(state.range(0), curved);
    input.sharpEdges = sharp;
    for (auto _ : state) {
        state.PauseTiming();
        auto set = input;
        state.ResumeTiming();
        zet::generate::draw::calculateNormals(set);
        benchmark::DoNotOptimize(set.vertexData.normals->data());
        // The set and its new lists are the caller's to free, outside the computation.
        state.PauseTiming();
        set = draw::TriangulatedFaceSetOpenGL{};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.triangles.size()));
}

void bareLoop(benchmark::State& state, bool curved)
{
    auto const input = renderGrid(state.range(0), curved);
    auto const& vertices = input.vertexData.vertices;
    // Unit vectors as the library makes them, component by component, so both give the same soft normals.
    auto const unit = [](_3d::Vector const& v) {
        double const l = v.length();
        return l > 0 ? _3d::Vector{v.x / l, v.y / l, v.z / l} : v;
    };
    for (auto _ : state) {
        std::vector<_3d::Vector> sum(vertices.size());
        for (auto const& t : input.triangles) {
            _3d::Point const& p = vertices[t[0]];
            _3d::Vector const n = unit((vertices[t[1]] - p).cross(vertices[t[2]] - p));
            sum[t[0]] += n;
            sum[t[1]] += n;
            sum[t[2]] += n;
        }
        for (auto& n : sum) {
            n = unit(n);
        }
        benchmark::DoNotOptimize(sum.data());
        state.PauseTiming();
        sum = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.triangles.size()));
}

// A plain copy of what sharp edges output on the curved grid, the positions and normals of every vertex
// after the split: added to the bare loop, the least a sharp computation can cost there.
void sharpOutputCopy(benchmark::State& state)
{
    auto set = renderGrid(state.range(0));
    set.sharpEdges = true;
    zet::generate::draw::calculateNormals(set);
    auto const& data = set.vertexData;
    for (auto _ : state) {
        auto vertices = data.vertices;
        auto normals = *data.normals;
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(normals.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        vertices = {};
        normals = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.triangles.size()));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_CAPTURE(normals, soft, false, true)->Apply(sizes)->Name("NormalsSoft");
BENCHMARK_CAPTURE(normals, sharp, true, true)->Apply(sizes)->Name("NormalsSharp");
BENCHMARK_CAPTURE(bareLoop, curved, true)->Apply(sizes)->Name("NormalsBareLoop");
BENCHMARK(sharpOutputCopy)->Apply(sizes)->Name("NormalsSharpOutputCopy");
BENCHMARK_CAPTURE(normals, sharpFlat, true, false)->Apply(sizes)->Name("NormalsSharpFlat");
BENCHMARK_CAPTURE(bareLoop, flat, false)->Apply(sizes)->Name("NormalsBareLoopFlat");
