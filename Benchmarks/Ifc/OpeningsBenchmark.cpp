#include "BenchmarkFile.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <thread>

namespace {

/// A file of `walls` extruded walls in a row, each 4000 × 200 × 3000 with four box openings through it (windows and
/// a door, their faces flush with the wall's or passing through), placed relative to the wall.
std::string wallsWithOpenings(std::int64_t walls)
{
    std::string text(zet::ifc::bench::millimetreFileStart);
    std::uint64_t id = 10;
    auto const ref = [](std::uint64_t n) { return "#" + std::to_string(n); };
    // An extruded rectangle dx × dy centred at (cx, cy), from z0 up by dz; answers the solid's id.
    auto const box = [&](double cx, double cy, double z0, double dx, double dy, double dz) {
        std::uint64_t const first = id;
        id += 6;
        text += ref(first) + "=IFCCARTESIANPOINT((" + std::to_string(cx) + "," + std::to_string(cy) + "));\n" +
                ref(first + 1) + "=IFCAXIS2PLACEMENT2D(" + ref(first) + ",$);\n" + ref(first + 2) +
                "=IFCRECTANGLEPROFILEDEF(.AREA.,$," + ref(first + 1) + "," + std::to_string(dx) + "," +
                std::to_string(dy) + ");\n" + ref(first + 3) + "=IFCCARTESIANPOINT((0.,0.," + std::to_string(z0) +
                "));\n" + ref(first + 4) + "=IFCAXIS2PLACEMENT3D(" + ref(first + 3) + ",$,$);\n" + ref(first + 5) +
                "=IFCEXTRUDEDAREASOLID(" + ref(first + 2) + "," + ref(first + 4) + ",#7," + std::to_string(dz) + ");\n";
        return first + 5;
    };
    // A product of `type` with body `item` placed by `placement`; answers its id.
    auto const product = [&](char const* type, std::uint64_t placement, std::uint64_t item) {
        std::uint64_t const first = id;
        id += 3;
        text += ref(first) + "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + ref(item) + "));\n" + ref(first + 1) +
                "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(first) + "));\n" + ref(first + 2) + "=" + type +
                "('1kTvXnbbzCWw8lcMd1dR4o',$,$,$,$," + ref(placement) + "," + ref(first + 1) + ",$,$);\n";
        return first + 2;
    };
    for (std::int64_t w = 0; w < walls; ++w) {
        std::uint64_t const placement = id;
        id += 3;
        text += ref(placement) + "=IFCLOCALPLACEMENT(#6," + ref(placement + 1) + ");\n" + ref(placement + 1) +
                "=IFCAXIS2PLACEMENT3D(" + ref(placement + 2) + ",$,$);\n" + ref(placement + 2) +
                "=IFCCARTESIANPOINT((" + std::to_string(static_cast<double>(w % 40) * 5000.) + "," +
                std::to_string(static_cast<double>(w / 40) * 3000.) + ",0.));\n";
        std::uint64_t const wall = product("IFCWALL", placement, box(2000, 100, 0, 4000, 200, 3000));
        for (int k = 0; k < 4; ++k) {
            // Three windows through the wall, flush or deeper than it; one door from the floor.
            double const cx = 500. + k * 1000.;
            double const depth = k % 2 == 0 ? 200. : 400.;
            std::uint64_t const opening =
                product("IFCOPENINGELEMENT", placement,
                        k == 3 ? box(cx, 100, 0, 800, depth, 2100) : box(cx, 100, 900, 600, depth, 1200));
            text += ref(id++) + "=IFCRELVOIDSELEMENT('3kTvXnbbzCWw8lcMd1dR4o',$,$,$," + ref(wall) + "," + ref(opening) +
                    ");\n";
        }
    }
    return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

/// Extraction of the walls (parsed beforehand), their openings cut on range(1) threads (0: all), or uncut when
/// range(1) is -1: the difference is the cutting.
void extractWallsWithOpenings(benchmark::State& state)
{
    std::string const text = wallsWithOpenings(state.range(0));
    auto const file = zet::ifc::parseStepText(text);
    zet::ifc::ExtractOptions options;
    options.cutOpenings = state.range(1) >= 0;
    options.threads = options.cutOpenings ? static_cast<unsigned>(state.range(1)) : 1;
    for (auto _ : state) {
        auto model = zet::ifc::extractTessellatedModel(file, options);
        benchmark::DoNotOptimize(model.geometries.data());
    }
    state.counters["openings"] = static_cast<double>(state.range(0) * 4);
    state.counters["threads"] = options.threads != 0 ? options.threads : std::thread::hardware_concurrency();
}
BENCHMARK(extractWallsWithOpenings)
    ->Args({100, 0}) // the smoke test's size
    ->Args({1000, -1})
    ->Args({1000, 1})
    ->Args({1000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
