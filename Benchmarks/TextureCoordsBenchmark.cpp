// Planar, cylindrical and wrapping texture coordinates, and cylinder generation.

#include "Generate/Draw/DrawHelperFunctions.h"
#include "Generate/Draw/TextureCoordsCalculateHelper.h"
#include "Inputs.h"

#include <benchmark/benchmark.h>

namespace {

using namespace zet::bench;
namespace tex = zet::generate::draw::textureCoordsCalculateHelper;

// Shared body of the two planar cases; the range argument goes to renderGrid to size the set. The
// grid and the matrix are built before the loop and stay out of the time.
void planar(benchmark::State& state, bool scaleToFit)
{
    auto set = renderGrid(state.range(0));
    _3d::Matrix const matrix(_3d::Point{1, 2, 0}, _3d::Vector{1, 1, 0}, _3d::Vector{0, 0, 1});
    for (auto _ : state) {
        // Drops the coordinates of the previous round, so no iteration finds its own result
        // already there. Freeing the old list falls within the timed part.
        set.vertexData.texCoords.reset();
        tex::updateWithPlanarTextureSpace(set, matrix, scaleToFit);
        benchmark::DoNotOptimize(set.vertexData.texCoords->data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.vertexData.vertices.size()));
}

void cylindrical(benchmark::State& state)
{
    auto set = renderGrid(state.range(0));
    tex::CylindricalTextureSpace space;
    // The space takes the inverse of the matrix made from the point and the two directions,
    // whereas planar passes its matrix as built.
    space.matrix = _3d::Matrix(_3d::Point{-50, -50, 0}, _3d::Vector{1, 0, 0}, _3d::Vector{0, 0, 1}).inverse();
    for (auto _ : state) {
        // Nothing is reset here: from the second iteration on, the set comes in with the
        // coordinates of the round before.
        tex::updateWithCylindricalTextureSpace(set, space, false);
        benchmark::DoNotOptimize(set.vertexData.texCoords->data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(set.vertexData.vertices.size()));
}

void wrapping(benchmark::State& state)
{
    auto const input = polygons(state.range(0), FaceKind::Quadrilateral);
    for (auto _ : state) {
        state.PauseTiming();
        // The update changes the set in place, so each iteration needs an unwrapped copy. Copying
        // with the clock stopped keeps its cost out of the result.
        auto set = input;
        state.ResumeTiming();
        tex::updateWithWrappingTextures(set, true);
        benchmark::DoNotOptimize(set.texCoords->data());
        // The rebuilt set is the caller's to free, outside the computation.
        state.PauseTiming();
        set = draw::PolygonalFaceSetOpenGL{};
        state.ResumeTiming();
    }
    // Counts the entries of input, because set has been emptied by the end of each round.
    state.SetItemsProcessed(state.iterations() * loopEntries(input));
}

// A plain copy of what the wrapping outputs (a vertex and a coordinate per loop entry, and the faces):
// the cost of that much new storage by itself.
void wrappingOutputCopy(benchmark::State& state)
{
    auto wrapped = polygons(state.range(0), FaceKind::Quadrilateral);
    // Wrapped once before the loop, so that only the copying is timed.
    tex::updateWithWrappingTextures(wrapped, true);
    for (auto _ : state) {
        auto copy = wrapped;
        benchmark::DoNotOptimize(copy.vertices.data());
        state.PauseTiming();
        // Freed with the clock stopped, as in wrapping, so that the two results can be compared.
        copy = draw::PolygonalFaceSetOpenGL{};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * loopEntries(wrapped));
}

void cylinder(benchmark::State& state)
{
    auto const discretization = zet::math::CurveDiscretization::fixed(static_cast<std::uint64_t>(state.range(0)));
    for (auto _ : state) {
        auto set = zet::generate::draw::generateNonCappedCylinder(0.3, {1, 2, 3}, discretization, {5, 5, 0});
        benchmark::DoNotOptimize(set.vertices.data());
    }
    // Items are segments here, not vertices as in the planar and cylindrical cases.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizes(benchmark::internal::Benchmark* b)
{
    // Steps by factors of ten: 1000, 10000, 100000 and 1000000.
    b->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK_CAPTURE(planar, raw, false)->Apply(sizes)->Name("PlanarTextureCoords");
BENCHMARK_CAPTURE(planar, fit, true)->Apply(sizes)->Name("PlanarTextureCoordsScaleToFit");
BENCHMARK(cylindrical)->Apply(sizes)->Name("CylindricalTextureCoords");
BENCHMARK(wrapping)->Apply(sizes)->Name("WrappingTextures");
BENCHMARK(wrappingOutputCopy)->Apply(sizes)->Name("WrappingTexturesOutputCopy");
// The argument is a segment count, so this case has its own range instead of sizes: 16, 64, 256,
// 1024, 4096.
BENCHMARK(cylinder)->RangeMultiplier(4)->Range(16, 4096)->Unit(benchmark::kMicrosecond)->Name("Cylinder");
