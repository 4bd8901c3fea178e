/*
 * Measures how fast STEP text is parsed, alone and together with the extraction of its tessellated
 * model. Both benchmarks build the same synthetic text before their timed loop, so generation
 * costs nothing in the results. At equal sizes, the difference between their times is roughly the
 * cost of extraction.
 */
#include "Ifc/Step/StepParser.h"
#include "Ifc/Model/TessellatedModelReader.h"

#include <benchmark/benchmark.h>
#include <cstdint>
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
    // Ids 1 to 6 are taken by the shared header entities. Each set uses five in a row: set 0 gets
    // #10 to #14, set 1 starts at #15.
    std::uint64_t id = 10;
    for (std::int64_t s = 0; s < sets; ++s) {
        std::uint64_t const points = id++;
        text += '#' + std::to_string(points) + "=IFCCARTESIANPOINTLIST3D((";
        for (int i = 0; i < 200; ++i) {
            // For s = 2 and i = 3 this writes (2.375000,1.,1.5E-2); y alternates between 0 and 1,
            // which makes the strip zigzag.
            text += (i == 0 ? "(" : ",(") + std::to_string(i * 0.125 + static_cast<double>(s)) + "," +
                    std::to_string(i % 2) + ".,1.5E-2)";
        }
        text += "),$);\n";
        std::uint64_t const set = id++;
        text += '#' + std::to_string(set) + "=IFCTRIANGULATEDFACESET(#" + std::to_string(points) + ",$,.F.,(";
        // Point indices count from 1, so the last triangle is (198,199,200) and a set has 198
        // triangles.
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
        // The qualification is needed, as the benchmark function itself hides the parser's name
        // here. The result dies inside the loop, so freeing it is timed too.
        auto file = zet::ifc::parseStepText(text);
        benchmark::DoNotOptimize(file.values.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(parseStepText)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void parseAndExtract(benchmark::State& state)
{
    std::string const text = syntheticFile(state.range(0));
    for (auto _ : state) {
        auto const file = zet::ifc::parseStepText(text);
        // The parsed file is rebuilt in each iteration, so both stages count towards the bytes per
        // second.
        auto model = zet::ifc::extractTessellatedModel(file);
        benchmark::DoNotOptimize(model.geometries.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(parseAndExtract)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
