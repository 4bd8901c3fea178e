// Both calculateNormals against a bare loop that accumulates face cross products per vertex.

#include "Generate/Draw/DrawHelperFunctions.h"
#include "Inputs.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zet::bench;

void normals(benchmark::State& state, bool sharp)
{
    auto input = renderGrid(state.range(0));
    input.sharpEdges = sharp;
    for (auto _ : state) {
        state.PauseTiming();
        auto set = input;
        state.ResumeTiming();
        zet::generate::draw::calculateNormals(set);
        benchmark::DoNotOptimize(set.vertexData.normals->data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.triangles.size()));
}

void bareLoop(benchmark::State& state)
{
    auto const input = renderGrid(state.range(0));
    auto const& vertices = input.vertexData.vertices;
    for (auto _ : state) {
        std::vector<_3d::Vector> sum(vertices.size());
        for (auto const& t : input.triangles) {
            _3d::Point const& p = vertices[t[0]];
            _3d::Vector n = (vertices[t[1]] - p).cross(vertices[t[2]] - p);
            double const l = n.length();
            if (l > 0) {
                n = n * (1.0 / l);
            }
            sum[t[0]] += n;
            sum[t[1]] += n;
            sum[t[2]] += n;
        }
        for (auto& n : sum) {
            double const l = n.length();
            if (l > 0) {
                n = n * (1.0 / l);
            }
        }
        benchmark::DoNotOptimize(sum.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.triangles.size()));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_CAPTURE(normals, soft, false)->Apply(sizes)->Name("NormalsSoft");
BENCHMARK_CAPTURE(normals, sharp, true)->Apply(sizes)->Name("NormalsSharp");
BENCHMARK(bareLoop)->Apply(sizes)->Name("NormalsBareLoop");
