#include "BenchmarkFile.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"
#include "IfcMapping.h"
#include "ItemDrawing.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Appends #id=IFCCARTESIANPOINT((x,y)) for `corners` corners around (0, 0), radii alternating between `outer` and
// `inner` (a star when they differ), counter-clockwise, or clockwise when `clockwise`; answers the polyline's
// point list "(#a,#b,...,#a)".
std::string appendRing(std::string& text, std::uint64_t& id, int corners, double outer, double inner, bool clockwise)
{
    std::string list = "(";
    std::uint64_t const first = id;
    for (int i = 0; i < corners; ++i) {
        double const a = 2 * std::numbers::pi * (clockwise ? corners - i : i) / corners;
        double const r = i % 2 == 0 ? outer : inner;
        text += '#' + std::to_string(id) + "=IFCCARTESIANPOINT((" + std::to_string(r * std::cos(a)) + "," +
                std::to_string(r * std::sin(a)) + "));\n";
        list += '#' + std::to_string(id++) + ",";
    }
    return list + '#' + std::to_string(first) + ")";
}

/// A millimetre IFC4 file of `products` columns, each placed on a grid and extruded 3 m from its own 20-corner
/// profile (a slightly star-shaped polygon, so that its caps are not convex); every fourth profile has a 20-corner
/// hole (IfcArbitraryProfileDefWithVoids), the rest are IfcArbitraryClosedProfileDef, all bounded by IfcPolyline.
std::string extrudedModel(std::int64_t products)
{
    std::string text(zet::ifc::bench::millimetreFileStart);
    text.reserve(static_cast<std::size_t>(products) * 1700);
    std::uint64_t id = 10;
    for (std::int64_t p = 0; p < products; ++p) {
        bool const holed = p % 4 == 0;
        std::string const outer = appendRing(text, id, 20, 300, 270, false);
        std::uint64_t const outerCurve = id++;
        text += '#' + std::to_string(outerCurve) + "=IFCPOLYLINE(" + outer + ");\n";
        std::uint64_t const profile = id++;
        if (holed) {
            std::string const inner = appendRing(text, id, 20, 120, 120, true);
            std::uint64_t const innerCurve = id++;
            text += '#' + std::to_string(innerCurve) + "=IFCPOLYLINE(" + inner + ");\n";
            text += '#' + std::to_string(profile) + "=IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$,#" +
                    std::to_string(outerCurve) + ",(#" + std::to_string(innerCurve) + "));\n";
        } else {
            text += '#' + std::to_string(profile) + "=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#" +
                    std::to_string(outerCurve) + ");\n";
        }
        std::uint64_t const solid = id++;
        text += '#' + std::to_string(solid) + "=IFCEXTRUDEDAREASOLID(#" + std::to_string(profile) + ",$,#7,3000.);\n";
        std::uint64_t const shape = id++;
        text += '#' + std::to_string(shape) + "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#" +
                std::to_string(solid) + "));\n";
        std::uint64_t const definition = id++;
        text +=
            '#' + std::to_string(definition) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" + std::to_string(shape) + "));\n";
        std::uint64_t const at = id++;
        text += '#' + std::to_string(at) + "=IFCCARTESIANPOINT((" + std::to_string((p % 100) * 1000) + ".," +
                std::to_string((p / 100) * 1000) + ".,0.));\n";
        std::uint64_t const axes = id++;
        text += '#' + std::to_string(axes) + "=IFCAXIS2PLACEMENT3D(#" + std::to_string(at) + ",$,$);\n";
        std::uint64_t const placement = id++;
        text += '#' + std::to_string(placement) + "=IFCLOCALPLACEMENT(#6,#" + std::to_string(axes) + ");\n";
        text += '#' + std::to_string(id++) + "=IFCCOLUMN('1kTvXnbbzCWw8lcMd1dR4o',$,'C',$,$,#" +
                std::to_string(placement) + ",#" + std::to_string(definition) + ",$,.COLUMN.);\n";
    }
    return text + "ENDSEC;\nEND-ISO-10303-21;\n";
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// File text to the meshes the viewer hands to its back ends, on one thread, nothing written: parse, extract,
/// then per item the viewer's own preparation of its face set (toPolygonalFaceSet, calculateNormals, Tesselator,
/// packing into the back ends' meshes), with no back end; the items are placed by matrices in the back ends.
/// Counters give each stage's share in milliseconds per run.
void extrudedProductsToMeshes(benchmark::State& state)
{
    using zet::scene::MeshStage;
    std::string const text = extrudedModel(state.range(0));
    double parseMs = 0;
    double extractMs = 0;
    zet::scene::StageTimes stages;
    std::size_t drawn = 0;
    std::size_t triangles = 0;
    zet::generate::draw::Tesselator tesselator;
    for (auto _ : state) {
        auto start = Clock::now();
        zet::ifc::StepFile const file = zet::ifc::parseStepText(text);
        parseMs += millisecondsSince(start);
        start = Clock::now();
        zet::ifc::TessellatedModel const model = zet::ifc::extractTessellatedModel(file);
        extractMs += millisecondsSince(start);
        drawn = 0;
        triangles = 0;
        for (zet::ifc::Product const& product : model.products) {
            for (zet::ifc::GeometryItem const& item : product.items) {
                zet::scene::PreparedMesh const prepared =
                    zet::scene::prepareMesh(model.geometries[item.geometry], tesselator);
                stages += prepared.times;
                triangles += prepared.mesh ? prepared.mesh->triangles.size() : 0;
            }
            drawn += product.items.empty() ? 0 : 1;
        }
        benchmark::DoNotOptimize(triangles);
    }
    auto const perRun = [&](double ms) { return benchmark::Counter(ms, benchmark::Counter::kAvgIterations); };
    auto const stage = [&](MeshStage s) { return perRun(stages.milliseconds[static_cast<std::size_t>(s)]); };
    state.counters["parse_ms"] = perRun(parseMs);
    state.counters["extract_ms"] = perRun(extractMs);
    state.counters["map_ms"] = stage(MeshStage::map);
    state.counters["pack_ms"] = stage(MeshStage::pack);
    state.counters["normals_ms"] = stage(MeshStage::normals);
    state.counters["tessellate_ms"] = stage(MeshStage::tessellate);
    state.counters["products_drawn"] = static_cast<double>(drawn);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(extrudedProductsToMeshes)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
