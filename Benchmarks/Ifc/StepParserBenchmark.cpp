/*
 * Measures how fast STEP text is parsed, in three settings: generated text of triangulated strips,
 * generated text of extruded boxes, and a real file named by the environment. The generators build
 * the whole text in memory before the timed loop starts, so only the parse, and in one case the
 * extraction after it, is measured. Each benchmark passes its result to DoNotOptimize so the
 * compiler can't drop the work, and reports its rate in bytes of input text.
 */
#include "Ifc/Step/StepParser.h"
#include "Ifc/Model/TessellatedModelReader.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

/// A file of `sets` placed products, each a triangulated strip of 200 points with typical IFC number formats.
std::string syntheticFile(std::int64_t sets)
{
    std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('bench'),'2;1');\nFILE_NAME('b','',(''),(''),'','','');\n"
        "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
        "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n#2=IFCUNITASSIGNMENT((#3));\n"
        "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#4=IFCCARTESIANPOINT((0.,0.,0.));\n"
        "#5=IFCAXIS2PLACEMENT3D(#4,$,$);\n#6=IFCLOCALPLACEMENT($,#5);\n";
    // The fixed instances above use #1 to #6, so numbering from 10 can't collide with them. A set
    // takes five numbers: the first is #10 to #14, the next starts at #15.
    std::uint64_t id = 10;
    for (std::int64_t s = 0; s < sets; ++s) {
        std::uint64_t const points = id++;
        text += '#' + std::to_string(points) + "=IFCCARTESIANPOINTLIST3D((";
        for (int i = 0; i < 200; ++i) {
            // Mixes three ways of writing a number. Set 3, point 5 gives (3.625000,1.,1.5E-2): six
            // decimals from to_string, a bare trailing point, and an exponent.
            text += (i == 0 ? "(" : ",(") + std::to_string(i * 0.125 + static_cast<double>(s)) + "," +
                    std::to_string(i % 2) + ".,1.5E-2)";
        }
        text += "),$);\n";
        std::uint64_t const set = id++;
        text += '#' + std::to_string(set) + "=IFCTRIANGULATEDFACESET(#" + std::to_string(points) + ",$,.F.,(";
        // Corner indices count from 1, as IFC lists do. The strip runs from (1,2,3) to
        // (198,199,200), so 200 points give 198 triangles.
        for (int i = 1; i + 2 <= 200; ++i) {
            text += (i == 1 ? "(" : ",(") + std::to_string(i) + "," + std::to_string(i + 1) + "," +
                    std::to_string(i + 2) + ")";
        }
        text += "),$);\n";
        std::uint64_t const shape = id++;
        text += '#' + std::to_string(shape) + "=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#" +
                std::to_string(set) + "));\n";
        std::uint64_t const definition = id++;
        text +=
            '#' + std::to_string(definition) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" + std::to_string(shape) + "));\n";
        // The name carries a string escape and a comment follows the instance, so the measured
        // text holds both once per product. Every product shares placement #6; sets are shifted
        // only by their own coordinates.
        text += '#' + std::to_string(id++) +
                "=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'P \\X2\\00E9\\X0\\',$,$,#6,#" +
                std::to_string(definition) + ",$,$);\n/* comment */\n";
    }
    return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

void parseStepText(benchmark::State& state)
{
    std::string const text = syntheticFile(state.range(0));
    for (auto _ : state) {
        // The qualification is needed: unqualified, the name would find this benchmark function.
        // The parsed file is destroyed at the end of each pass, so freeing it is part of the time.
        auto file = zet::ifc::parseStepText(text);
        benchmark::DoNotOptimize(file.entities.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(parseStepText)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

/// A file of `products` extruded boxes as the instanced-model generator writes them: per product a rectangle
/// profile on its own 2D placement, the solid, its representation, a placement by point and direction, and a proxy.
/// Short numbers, references, `$` and a few strings: what most of a large model's text is.
std::string extrusionFile(std::int64_t products)
{
    std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('bench'),'2;1');\nFILE_NAME('b','',(''),(''),'','','');\n"
        "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n#1=IFCCARTESIANPOINT((0.,0.,0.));\n#2=IFCAXIS2PLACEMENT3D(#1,$,$);\n"
        "#3=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#2,$);\n#7=IFCLOCALPLACEMENT($,#2);\n"
        "#8=IFCDIRECTION((0.,0.,1.));\n";
    std::uint64_t id = 10;
    auto const ref = [](std::uint64_t n) { return '#' + std::to_string(n); };
    for (std::int64_t p = 0; p < products; ++p) {
        // Must be taken before the first call of line, which advances id. The calls below then get
        // base + 0 to base + 10 in order, and the references count on that order: inserting or
        // moving a line means renumbering them.
        std::uint64_t const base = id;
        auto const line = [&](std::string const& body) { text += ref(id++) + '=' + body + ";\n"; };
        line("IFCCARTESIANPOINT((0.,0.))");
        line("IFCAXIS2PLACEMENT2D(" + ref(base) + ",$)");
        // The sizes cycle with periods 97, 89 and 113, which share no factor, so a combination of
        // all three returns only after 975529 products.
        line("IFCRECTANGLEPROFILEDEF(.AREA.,$," + ref(base + 1) + ',' + std::to_string(400 + p % 97) + ".0," +
             std::to_string(200 + p % 89) + ".0)");
        line("IFCEXTRUDEDAREASOLID(" + ref(base + 2) + ",#2,#8," + std::to_string(1000 + p % 113) + ".0)");
        line("IFCSHAPEREPRESENTATION(#3,'Body','SweptSolid',(" + ref(base + 3) + "))");
        line("IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(base + 4) + "))");
        // Lays the products out in rows of 1000, 3500 apart. Product 1234 lands at x = 234 * 3500
        // = 819000, y = 1 * 3500 = 3500.
        line("IFCCARTESIANPOINT((" + std::to_string(p % 1000 * 3500) + ".0," + std::to_string(p / 1000 * 3500) +
             ".0,0.))");
        line("IFCDIRECTION((" + std::to_string(0.5 + static_cast<double>(p % 1000) * 1e-4).substr(0, 8) + ',' +
             std::to_string(0.8 - static_cast<double>(p % 700) * 1e-4).substr(0, 8) + ",0.))");
        line("IFCAXIS2PLACEMENT3D(" + ref(base + 6) + ",#8," + ref(base + 7) + ')');
        line("IFCLOCALPLACEMENT(#7," + ref(base + 8) + ')');
        // Adding 100000 keeps the number at six digits, so identifiers all have the same length;
        // they repeat after 900000 products.
        line("IFCBUILDINGELEMENTPROXY('0000000000000000" + std::to_string(100000 + p % 900000) + "',$,'extrusion " +
             std::to_string(p) + "',$,$," + ref(base + 9) + ',' + ref(base + 5) + ",$,.ELEMENT.)");
    }
    return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

/// Parses a file of extrusions on range(1) threads.
void parseExtrusions(benchmark::State& state)
{
    std::string const text = extrusionFile(state.range(0));
    zet::ifc::ParseOptions options;
    options.threads = static_cast<unsigned>(state.range(1));
    options.minimumStretch = 1 << 20;
    for (auto _ : state) {
        auto file = zet::ifc::parseStepText(text, options);
        benchmark::DoNotOptimize(file.entities.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
// The pairs are products and threads. The last two parse the same text, so they differ only in the
// thread count.
BENCHMARK(parseExtrusions)->Args({100, 1})->Args({100000, 1})->Args({100000, 4})->Unit(benchmark::kMillisecond);

/// Parses the file ZETDRAW_STEP_FILE names (mapped, as the programs read it) on 1, 2, 4, 8 and 15 threads; the
/// case is there only when the variable is set, for large generated models that are no part of the repository.
void parseStepFile(benchmark::State& state, std::string const& path)
{
    zet::ifc::ParseOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    std::uint64_t bytes = 0;
    std::uint64_t store = 0;
    for (auto _ : state) {
        auto file = zet::ifc::readStepFile(path, options);
        // Freeing a model of gigabytes takes a good part of its parse; the parse alone is timed.
        state.PauseTiming();
        // The sizes have to be read before the file is emptied below; the values of the last pass
        // feed the counters.
        bytes = file.buffer.size();
        store = file.values.size() * sizeof(zet::ifc::Value) + file.entities.size() * sizeof(zet::ifc::Entity) +
                file.index.dense.size() * sizeof(std::uint32_t);
        benchmark::DoNotOptimize(file.entities.data());
        // Emptied while the clock is stopped, because the destructor at the end of the pass runs
        // with it on again.
        file = {};
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
    // Bytes of values, instances and index per byte of text.
    state.counters["store_per_byte"] = static_cast<double>(store) / static_cast<double>(std::max<std::uint64_t>(bytes, 1));
}
// The initializer runs before main, which puts the case in place before the benchmarks are run.
// The bool exists only to trigger it. An empty variable counts as unset.
[[maybe_unused]] bool const parseStepFileRegistered = [] {
    if (char const* path = std::getenv("ZETDRAW_STEP_FILE"); path != nullptr && *path != 0) {
        // The path is copied into a string that the registered case keeps. Wall-clock time is used
        // because CPU time by default covers the main thread alone and would miss work done on
        // others.
        benchmark::RegisterBenchmark("parseStepFile", parseStepFile, std::string(path))
            ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    return true;
}();

void parseAndExtract(benchmark::State& state)
{
    std::string const text = syntheticFile(state.range(0));
    for (auto _ : state) {
        auto const file = zet::ifc::parseStepText(text);
        auto model = zet::ifc::extractTessellatedModel(file);
        benchmark::DoNotOptimize(model.geometries.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
// Shares its sizes and text with parseStepText, so the difference between the two is roughly the
// cost of extracting and freeing the model.
BENCHMARK(parseAndExtract)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
