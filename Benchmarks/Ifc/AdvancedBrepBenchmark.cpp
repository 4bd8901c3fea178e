#include "BenchmarkFile.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace {

/// A file of one product whose body is a surface model of n x n advanced faces: bicubic B-spline patches of a wavy
/// sheet (1 m patches, waves of `amplitude` and `wavelength` in millimetres), each bounded by four cubic B-spline edges
/// that its neighbours share, as exporters of curved breps write them.
std::string wavySheet(int n, double amplitude = 200, double wavelength = 4000)
{
    std::string text(zet::ifc::bench::millimetreFileStart);
    text += "#10=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'sheet',$,$,#6,#11,$,$);\n"
            "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#12));\n#12=IFCSHAPEREPRESENTATION($,'Body','Brep',(#13));\n"
            "#13=IFCSHELLBASEDSURFACEMODEL((#14));\n";
    std::uint64_t id = 100;
    auto const add = [&](std::string const& instance) {
        text += '#' + std::to_string(id) + '=' + instance + ";\n";
        return id++;
    };
    int const size = 3 * n + 1;
    std::vector<std::uint64_t> points(static_cast<std::size_t>(size * size));
    for (int i = 0; i < size; ++i) {
        for (int j = 0; j < size; ++j) {
            double const x = i * 1000.0 / 3;
            double const y = j * 1000.0 / 3;
            double const z = amplitude * std::sin(2 * std::numbers::pi * x / wavelength) *
                             std::cos(2 * std::numbers::pi * y / wavelength);
            points[static_cast<std::size_t>(i * size + j)] = add("IFCCARTESIANPOINT((" + std::to_string(x) + "," +
                                                                 std::to_string(y) + "," + std::to_string(z) + "))");
        }
    }
    auto const ref = [](std::uint64_t k) { return "#" + std::to_string(k); };
    auto const point = [&](int i, int j) { return points[static_cast<std::size_t>(i * size + j)]; };
    std::vector<std::uint64_t> vertices(static_cast<std::size_t>((n + 1) * (n + 1)));
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j) {
            vertices[static_cast<std::size_t>(i * (n + 1) + j)] = add("IFCVERTEXPOINT(" + ref(point(3 * i, 3 * j)) + ")");
        }
    }
    auto const vertex = [&](int i, int j) { return vertices[static_cast<std::size_t>(i * (n + 1) + j)]; };
    // An edge from grid corner (i, j) three points along x (alongX) or y.
    auto const edge = [&](int i, int j, bool alongX) {
        std::string controls;
        for (int k = 0; k < 4; ++k) {
            controls += (k == 0 ? "" : ",") + ref(alongX ? point(3 * i + k, 3 * j) : point(3 * i, 3 * j + k));
        }
        std::uint64_t const curve = add("IFCBSPLINECURVEWITHKNOTS(3,(" + controls +
                                        "),.UNSPECIFIED.,.F.,.F.,(4,4),(0.,1.),.UNSPECIFIED.)");
        std::uint64_t const end = alongX ? vertex(i + 1, j) : vertex(i, j + 1);
        return add("IFCEDGECURVE(" + ref(vertex(i, j)) + "," + ref(end) + "," + ref(curve) + ",.T.)");
    };
    std::vector<std::uint64_t> alongX(static_cast<std::size_t>(n * (n + 1)));
    std::vector<std::uint64_t> alongY(static_cast<std::size_t>(n * (n + 1)));
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b <= n; ++b) {
            alongX[static_cast<std::size_t>(a * (n + 1) + b)] = edge(a, b, true);
            alongY[static_cast<std::size_t>(b * n + a)] = edge(b, a, false);
        }
    }
    std::string faces;
    for (int p = 0; p < n; ++p) {
        for (int q = 0; q < n; ++q) {
            std::string rows;
            for (int i = 0; i < 4; ++i) {
                std::string row;
                for (int j = 0; j < 4; ++j) {
                    row += (j == 0 ? "" : ",") + ref(point(3 * p + i, 3 * q + j));
                }
                rows += (i == 0 ? "(" : ",(") + row + ")";
            }
            std::uint64_t const surface = add("IFCBSPLINESURFACEWITHKNOTS(3,3,(" + rows +
                                              "),.UNSPECIFIED.,.F.,.F.,.F.,(4,4),(4,4),(0.,1.),(0.,1.),.UNSPECIFIED.)");
            std::uint64_t const e0 = add("IFCORIENTEDEDGE(*,*," + ref(alongX[static_cast<std::size_t>(p * (n + 1) + q)]) + ",.T.)");
            std::uint64_t const e1 = add("IFCORIENTEDEDGE(*,*," + ref(alongY[static_cast<std::size_t>((p + 1) * n + q)]) + ",.T.)");
            std::uint64_t const e2 = add("IFCORIENTEDEDGE(*,*," + ref(alongX[static_cast<std::size_t>(p * (n + 1) + q + 1)]) + ",.F.)");
            std::uint64_t const e3 = add("IFCORIENTEDEDGE(*,*," + ref(alongY[static_cast<std::size_t>(p * n + q)]) + ",.F.)");
            std::uint64_t const loop = add("IFCEDGELOOP((" + ref(e0) + "," + ref(e1) + "," + ref(e2) + "," + ref(e3) + "))");
            std::uint64_t const bound = add("IFCFACEOUTERBOUND(" + ref(loop) + ",.T.)");
            std::uint64_t const face = add("IFCADVANCEDFACE((" + ref(bound) + ")," + ref(surface) + ",.T.)");
            faces += (faces.empty() ? "" : ",") + ref(face);
        }
    }
    return text + "#14=IFCOPENSHELL((" + faces + "));\nENDSEC;\nEND-ISO-10303-21;\n";
}

// Extraction (reading, cutting every edge, triangulating every face to the default chord rule) of the n x n curved
// faces of `text` on one thread; the parse is not timed.
void extractSheet(benchmark::State& state, std::string const& text, int n)
{
    auto const file = zet::ifc::parseStepText(text);
    std::size_t triangles = 0;
    for (auto _ : state) {
        auto model = zet::ifc::extractTessellatedModel(file);
        triangles = 0;
        for (auto const& g : model.geometries) {
            triangles += g.triangles.size();
        }
        benchmark::DoNotOptimize(model.geometries.data());
    }
    state.counters["faces"] = static_cast<double>(n * n);
    state.counters["triangles"] = static_cast<double>(triangles);
    state.SetItemsProcessed(state.iterations() * n * n);
}

void extractBSplineFaces(benchmark::State& state)
{
    auto const n = static_cast<int>(state.range(0));
    extractSheet(state, wavySheet(n), n);
}
BENCHMARK(extractBSplineFaces)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The same with waves that the patches do not divide (250 mm of 3 m): every patch bent its own way, its edges cut
// into several pieces by the chord rule.
void extractBentBSplineFaces(benchmark::State& state)
{
    auto const n = static_cast<int>(state.range(0));
    extractSheet(state, wavySheet(n, 250, 3000), n);
}
BENCHMARK(extractBentBSplineFaces)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
