// createFromFaceSet against an ordered-map transcription of the conversion and against a plain copy
// of the output's bytes, the floor any conversion that builds new lists has to pay. In every case the
// input's and the output's storage are freed outside the timed region.

#include "Inputs.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using namespace zet::bench;

// The conversion written plainly, with an ordered map keyed by point number.
draw::TriangulatedFaceSetOpenGL orderedMapConversion(draw::TriangulatedFaceSet const& s)
{
    std::vector<_3d::Point> vertices;
    std::vector<_3d::Vector> normals;
    std::vector<draw::TexCoord> texCoords;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::map<std::uint64_t, std::uint32_t> lookup;
    for (auto const& t : s.triangles) {
        std::array<std::uint32_t, 3> out{};
        for (std::size_t c = 0; c < 3; ++c) {
            std::uint64_t const p = t[c];
            auto const found = lookup.find(p);
            if (found != lookup.end()) {
                out[c] = found->second;
                continue;
            }
            auto const index = static_cast<std::uint32_t>(vertices.size());
            lookup.emplace(p, index);
            out[c] = index;
            vertices.push_back(s.vertices[s.vertexIndexMap.empty() ? p : s.vertexIndexMap[p]]);
            if (!s.normals.empty()) {
                normals.push_back(s.normals[p]);
            }
            if (!s.texCoords.empty()) {
                texCoords.push_back(s.texCoords[s.texCoordIndexMap.empty() ? p : s.texCoordIndexMap[p]]);
            }
        }
        triangles.push_back(out);
    }
    draw::TriangulatedFaceSetOpenGL result;
    result.triangles = std::move(triangles);
    result.vertexData.vertices = std::move(vertices);
    if (!normals.empty()) {
        result.vertexData.normals = std::move(normals);
    }
    if (!texCoords.empty()) {
        result.vertexData.texCoords = std::move(texCoords);
    }
    return result;
}

void conversion(benchmark::State& state, bool maps)
{
    auto const input = grid(state.range(0), maps);
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = copyOf(input);
        state.ResumeTiming();
        auto result = draw::TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(copy));
        benchmark::DoNotOptimize(result.triangles.data());
        // The input's and the output's storage are the caller's to free, outside the conversion.
        state.PauseTiming();
        copy = draw::TriangulatedFaceSet{};
        result = draw::TriangulatedFaceSetOpenGL{};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.triangles.size()));
}

void orderedMap(benchmark::State& state, bool maps)
{
    auto const input = grid(state.range(0), maps);
    for (auto _ : state) {
        auto result = orderedMapConversion(input);
        benchmark::DoNotOptimize(result.triangles.data());
        state.PauseTiming();
        result = draw::TriangulatedFaceSetOpenGL{};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(input.triangles.size()));
}

// Copy-constructs the converted set: new lists of the output's sizes, filled with its bytes. The input is
// copied and freed around it as in the conversion case, so that the allocator sees the same sequence.
void copyFloor(benchmark::State& state, bool maps)
{
    auto const input = grid(state.range(0), maps);
    auto const output = draw::TriangulatedFaceSetOpenGL::createFromFaceSet(copyOf(input));
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = copyOf(input);
        state.ResumeTiming();
        auto result = output;
        benchmark::DoNotOptimize(result.triangles.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        copy = draw::TriangulatedFaceSet{};
        result = draw::TriangulatedFaceSetOpenGL{};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(output.triangles.size()));
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_CAPTURE(conversion, plain, false)->Apply(sizes)->Name("Conversion");
BENCHMARK_CAPTURE(conversion, maps, true)->Apply(sizes)->Name("ConversionWithMaps");
BENCHMARK_CAPTURE(orderedMap, plain, false)->Apply(sizes)->Name("ConversionOrderedMap");
BENCHMARK_CAPTURE(orderedMap, maps, true)->Apply(sizes)->Name("ConversionOrderedMapWithMaps");
BENCHMARK_CAPTURE(copyFloor, plain, false)->Apply(sizes)->Name("ConversionCopyFloor");
BENCHMARK_CAPTURE(copyFloor, maps, true)->Apply(sizes)->Name("ConversionCopyFloorWithMaps");
