// K threads, each with its own Tesselator and its own sets, tessellating and computing normals. Each
// thread's sets and results take about 10 MB, so 15 threads share the memory bus and the L3 cache. The
// floor case is arithmetic on 24 KB per thread, within each core's own caches: its speed-up is what the
// machine gives K busy threads at all.

#include "Generate/Draw/DrawHelperFunctions.h"
#include "Generate/Draw/Tesselator.h"
#include "Inputs.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace zet::bench;

void threads(benchmark::State& state, std::int64_t faces)
{
    // Per thread: built inside the thread, so nothing is shared but the library's constants.
    auto set = polygons(faces, FaceKind::Pentagon);
    zet::generate::draw::Tesselator tesselator;
    for (auto _ : state) {
        auto triangles = tesselator.tesselate(set);
        if (triangles) {
            zet::generate::draw::calculateNormals(*triangles);
        }
        benchmark::DoNotOptimize(triangles);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.faces.size()));
}

void computeFloor(benchmark::State& state)
{
    std::vector<_3d::Vector> vectors(1000, _3d::Vector{1, 2, 3});
    for (auto _ : state) {
        for (int round = 0; round < 100; ++round) {
            for (auto& v : vectors) {
                double const l = v.length();
                v = _3d::Vector{v.x / l + 1.0, v.y / l + 2.0, v.z / l + 3.0};
            }
        }
        benchmark::DoNotOptimize(vectors.data());
    }
    state.SetItemsProcessed(state.iterations() * 100 * static_cast<std::int64_t>(vectors.size()));
}

void threadCounts(benchmark::internal::Benchmark* b)
{
    int const cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int k = 1; k < cores; k *= 2) {
        b->Threads(k);
    }
    b->Threads(cores);
    b->UseRealTime()->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK_CAPTURE(threads, large, 20000)->Apply(threadCounts)->Name("Threads");
BENCHMARK(computeFloor)->Apply(threadCounts)->Name("ThreadsComputeFloor");
