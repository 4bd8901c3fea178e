#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"

#include <array>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <string>
#include <vector>

namespace {

/// A file of one product whose body is an IfcFacetedBrep: a cube with each side cut into n x n quads, 6 n^2 faces,
/// every IfcFace one IfcFaceOuterBound of an IfcPolyLoop. Shared: each grid point one IfcCartesianPoint for all
/// faces at it (as exporters that index points write); otherwise each face writes its own four points.
std::string cubeBrep(int n, bool shared)
{
    std::string text =
        "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('bench'),'2;1');\nFILE_NAME('b','',(''),(''),'','','');\n"
        "FILE_SCHEMA(('IFC4'));\nENDSEC;\nDATA;\n"
        "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n#2=IFCUNITASSIGNMENT((#3));\n"
        "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n#4=IFCCARTESIANPOINT((0.,0.,0.));\n"
        "#5=IFCAXIS2PLACEMENT3D(#4,$,$);\n#6=IFCLOCALPLACEMENT($,#5);\n"
        "#7=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'cube',$,$,#6,#8,$,$);\n"
        "#8=IFCPRODUCTDEFINITIONSHAPE($,$,(#9));\n#9=IFCSHAPEREPRESENTATION($,'Body','Brep',(#10));\n"
        "#10=IFCFACETEDBREP(#11);\n";
    std::uint64_t id = 100;
    std::vector<std::uint64_t> pointIds(static_cast<std::size_t>((n + 1) * (n + 1) * (n + 1)), 0);
    auto const point = [&](int x, int y, int z) {
        std::uint64_t& slot = pointIds[static_cast<std::size_t>((x * (n + 1) + y) * (n + 1) + z)];
        if (slot == 0 || !shared) {
            slot = id++;
            text += '#' + std::to_string(slot) + "=IFCCARTESIANPOINT((" + std::to_string(x * 10) + ".," +
                    std::to_string(y * 10) + ".," + std::to_string(z * 10) + ".));\n";
        }
        return slot;
    };
    std::string faces;
    // Each side: a fixed axis at 0 or n, the grid over the two others, wound outward.
    for (int axis = 0; axis < 3; ++axis) {
        for (int const level : {0, n}) {
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    std::array<std::array<int, 2>, 4> uv{{{i, j}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}};
                    if (level == 0) {
                        std::swap(uv[1], uv[3]);
                    }
                    std::string loop;
                    for (auto const& [u, v] : uv) {
                        std::array<int, 3> c{};
                        c[static_cast<std::size_t>(axis)] = level;
                        c[static_cast<std::size_t>((axis + 1) % 3)] = u;
                        c[static_cast<std::size_t>((axis + 2) % 3)] = v;
                        loop += (loop.empty() ? "#" : ",#") + std::to_string(point(c[0], c[1], c[2]));
                    }
                    std::uint64_t const polyLoop = id++;
                    text += '#' + std::to_string(polyLoop) + "=IFCPOLYLOOP((" + loop + "));\n";
                    text += '#' + std::to_string(id) + "=IFCFACEOUTERBOUND(#" + std::to_string(polyLoop) + ",.T.);\n";
                    text += '#' + std::to_string(id + 1) + "=IFCFACE((#" + std::to_string(id) + "));\n";
                    faces += (faces.empty() ? "#" : ",#") + std::to_string(id + 1);
                    id += 2;
                }
            }
        }
    }
    return text + "#11=IFCCLOSEDSHELL((" + faces + "));\nENDSEC;\nEND-ISO-10303-21;\n";
}

void extractFacetedBrep(benchmark::State& state)
{
    auto const file = zet::ifc::parseStepText(cubeBrep(static_cast<int>(state.range(0)), state.range(1) != 0));
    for (auto _ : state) {
        auto model = zet::ifc::extractTessellatedModel(file);
        benchmark::DoNotOptimize(model.geometries.data());
    }
    state.counters["faces"] = static_cast<double>(6 * state.range(0) * state.range(0));
    state.SetItemsProcessed(state.iterations() * 6 * state.range(0) * state.range(0));
}
BENCHMARK(extractFacetedBrep)
    ->ArgNames({"n", "shared"})
    ->Args({100, 1})
    ->Args({300, 1})
    ->Args({300, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
