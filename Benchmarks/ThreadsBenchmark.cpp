// K threads, each with its own Tesselator and its own sets, tessellating and computing normals.

#include "Generate/Draw/DrawHelperFunctions.h"
#include "Generate/Draw/Tesselator.h"
#include "Inputs.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

using namespace zet::bench;

void threads(benchmark::State& state)
{
    // Per thread: built inside the thread, so nothing is shared but the library's constants.
    auto set = polygons(20000, FaceKind::Pentagon);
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

BENCHMARK(threads)->Apply(threadCounts)->Name("Threads");
