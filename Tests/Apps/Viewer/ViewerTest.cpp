#include "Viewer.h"

#include <gtest/gtest.h>

#include "OffscreenRenderer.h"
#include "ViewerTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tiny_gltf.h>
#include <vector>

namespace zet::viewer {
namespace {

using namespace zet::viewer::test;

std::filesystem::path const fixtures{ZETDRAW_VIEW_FIXTURES_DIR};

// A fresh output folder per test, so that tests may run side by side.
std::filesystem::path outputFolder()
{
    std::filesystem::path const folder = std::filesystem::path(ZETDRAW_VIEW_TEST_OUTPUT) /
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string readText(std::filesystem::path const& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeText(std::filesystem::path const& path, std::string const& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct ViewerRun {
    int status = -1;
    std::string out;
    std::string err;
};

ViewerRun view(std::filesystem::path const& input, std::filesystem::path const& output,
               std::uint64_t progressFrom = 1U << 30)
{
    ViewerOptions options;
    options.input = input;
    options.outputDirectory = output;
    options.width = 160;
    options.height = 100;
    options.progressFromBytes = progressFrom;
    std::ostringstream out;
    std::ostringstream err;
    ViewerRun run;
    run.status = runViewer(options, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// `model` drawn as the viewer draws it, styled, into a 320 × 200 picture with exact colours and back faces shown in
// magenta; absent, with the renderer's message in `error`, when it cannot be rendered.
std::optional<demo::Image> rendered(ifc::TessellatedModel const& model, std::string& error)
{
    demo::RenderSettings settings;
    settings.width = 320;
    settings.height = 200;
    settings.supersampling = 1;
    settings.showBackFaces = true;
    demo::OffscreenRenderer renderer(settings);
    generate::draw::Tesselator tesselator;
    generate::draw::DrawInterfaceBase* const targets[] = {&renderer};
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            renderer.beginElement(demo::appearanceOf(materialOf(item.style ? &model.styles[*item.style] : nullptr)));
            drawItem(model.geometries[item.geometry], worldMatrix(item.transform, model.lengthUnitInMetres), tesselator,
                     targets);
            renderer.endElement();
        }
    }
    return renderer.render(error);
}

TEST(Viewer, WritesGlbAndPngAndPrintsEveryElementWithItsStages)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "mirrored-cubes.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    EXPECT_EQ(run.err, "");
    for (char const* expected :
         {"length unit MILLIMETRE = 0.001 m", "3 elements with geometry, 2 face sets, 3 items",
          "IFCBUILDINGELEMENTPROXY #100 'L block': IfcTriangulatedFaceSet #11, 20 triangles, ",
          "IFCBUILDINGELEMENTPROXY #110 'L block, mirrored': IfcTriangulatedFaceSet #11, 20 triangles, ",
          "IFCBUILDINGELEMENTPROXY #120 'Holed cube': IfcPolygonalFaceSet #31, 32 triangles, ", "map ", "transform ",
          "convert ", "normals ", "tessellate ", "draw ", " ms]", "3 elements, 3 items, 72 triangles"}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << "missing \"" << expected << "\" in\n" << run.out;
    }
    EXPECT_EQ(readText(folder / "mirrored-cubes.glb").substr(0, 4), "glTF");
    EXPECT_EQ(readText(folder / "mirrored-cubes.png").substr(1, 3), "PNG");
    EXPECT_NE(run.out.find("wrote " + (folder / "mirrored-cubes.png").string() + " (160x100)"), std::string::npos);
}

TEST(Viewer, MirroredElementsShowNoBackFace)
{
    // The fixture's two L blocks mirror each other and the holed cube shows its inner walls: drawn as the viewer
    // draws them, with exact colours and back faces shown, not one back face is in sight.
    ifc::TessellatedModel const model = ifc::readTessellatedModel(fixtures / "mirrored-cubes.ifc");
    std::string error;
    auto const image = rendered(model, error);
    ASSERT_TRUE(image) << error;
    std::size_t backFaces = 0;
    std::size_t red = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            demo::Rgb const c = image->at(x, y);
            backFaces += c == demo::OffscreenRenderer::backFaceColor ? 1 : 0;
            red += c.r > 2 * c.g && c.r > 2 * c.b ? 1 : 0;
        }
    }
    EXPECT_EQ(backFaces, 0U);
    EXPECT_GT(red, 1000U); // the style's colour arrived
}

TEST(Viewer, SolidsCloseUpOutwardThroughTheLibrary)
{
    // Each product's triangles, flat faces and round sides together, as the library gives them to the back ends.
    ifc::TessellatedModel const model = ifc::readTessellatedModel(fixtures / "solids.ifc");
    ASSERT_EQ(model.products.size(), 4U);
    std::vector<DrawnItem> const drawn = drawModel(model);
    std::size_t next = 0;
    for (ifc::Product const& product : model.products) {
        SCOPED_TRACE(product.name);
        generate::draw::TriangulatedFaceSetOpenGL all;
        for (std::size_t i = 0; i < product.items.size(); ++i, ++next) {
            EXPECT_TRUE(drawn[next].result.notes.empty()) << drawn[next].result.notes[0];
            for (auto const& set : drawn[next].sets) {
                auto const base = static_cast<std::uint32_t>(all.vertexData.vertices.size());
                all.vertexData.vertices.insert(all.vertexData.vertices.end(), set.vertexData.vertices.begin(),
                                               set.vertexData.vertices.end());
                for (auto const& t : set.triangles) {
                    all.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
                }
            }
        }
        EXPECT_TRUE(isClosed(all));
        EXPECT_GT(signedVolume(all), 0.0);
    }

    std::string error;
    auto const image = rendered(model, error);
    ASSERT_TRUE(image) << error;
    std::size_t backFaces = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            backFaces += image->at(x, y) == demo::OffscreenRenderer::backFaceColor ? 1 : 0;
        }
    }
    EXPECT_EQ(backFaces, 0U);
}

TEST(Viewer, NamesTheSolidsDrawnAndListsWhatIsNot)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "solids.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    for (char const* expected : {"4 elements with geometry, ", "not drawn: IFCSECTIONEDSPINE (1) IFCSPHERE (1)",
                                 "entity #321: the IFCSPHERE gives no geometry: not drawn",
                                 "IFCBUILDINGELEMENTPROXY #100 'L extrusion': IFCEXTRUDEDAREASOLID #103, ",
                                 "IFCBUILDINGELEMENTPROXY #200 'half turn': IFCREVOLVEDAREASOLID #206, ",
                                 "IFCBUILDINGELEMENTPROXY #300 'primitives': 5 face sets, ",
                                 "IFCBUILDINGELEMENTPROXY #400 'mapped twice': IFCEXTRUDEDAREASOLID #103, "}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << "missing \"" << expected << "\" in\n" << run.out;
    }
}

TEST(Viewer, MalformedFileNamesLineAndEntity)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "malformed.ifc", folder);
    EXPECT_EQ(run.status, exitBadInput);
    EXPECT_NE(run.err.find("malformed.ifc is not a well-formed IFC file: line 12, entity #11 "
                           "(IFCTRIANGULATEDFACESET): expected ',' or ')'"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Viewer, EveryTruncationEndsWithTheLineAndNoOutput)
{
    auto const folder = outputFolder();
    std::string const whole = readText(fixtures / "mirrored-cubes.ifc");
    ASSERT_GT(whole.size(), 1000U);
    std::filesystem::path const cut = folder / "cut.ifc";
    for (std::size_t length = 0; length < whole.size() - 1; length += 53) {
        writeText(cut, whole.substr(0, length));
        ViewerRun const run = view(cut, folder / "out");
        EXPECT_EQ(run.status, exitBadInput) << "cut at " << length << ": " << run.err;
        EXPECT_NE(run.err.find("cut.ifc is not a well-formed IFC file: line "), std::string::npos)
            << "cut at " << length << ": " << run.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    }
    writeText(cut, whole.substr(0, 1500)); // inside "#100=IFCBUILDINGELEME"
    EXPECT_NE(view(cut, folder / "out").err.find("line 27, entity #100: unexpected end of input"), std::string::npos);
    writeText(cut, "");
    EXPECT_NE(view(cut, folder / "out").err.find("cut.ifc is not a well-formed IFC file: line 1: the input is empty"),
              std::string::npos);
}

TEST(Viewer, FileWithoutGeometryToDrawSaysSoAndWritesNothing)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "no-geometry.ifc", folder / "out");
    EXPECT_EQ(run.status, exitNoGeometry);
    EXPECT_NE(run.err.find("no-geometry.ifc holds no geometry that can be drawn"), std::string::npos) << run.err;
    EXPECT_NE(run.out.find("not drawn: IFCSECTIONEDSPINE (1)"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}

TEST(Viewer, MissingFileCannotBeRead)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(folder / "nowhere.ifc", folder / "out");
    EXPECT_EQ(run.status, exitBadInput);
    EXPECT_NE(run.err.find("cannot read " + (folder / "nowhere.ifc").string() + ": "), std::string::npos) << run.err;
    EXPECT_EQ(view(folder, folder / "out").status, exitBadInput); // a directory
}

TEST(Viewer, ReaderDiagnosticsArePrintedAndTheRestIsDrawn)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "out-of-range.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    EXPECT_NE(run.out.find("line 16, entity #11: 1 of 3 triangles left out"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("IFCSLAB #100 'square': IfcTriangulatedFaceSet #11, 2 triangles, 4 vertices"),
              std::string::npos)
        << run.out;
}

// True when every float the .glb holds in its attributes, and every accessor bound, is finite.
bool holdsOnlyFiniteNumbers(std::filesystem::path const& glb)
{
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string error;
    std::string warning;
    if (!reader.LoadBinaryFromFile(&model, &error, &warning, glb.string())) {
        ADD_FAILURE() << glb << ": " << error;
        return false;
    }
    for (tinygltf::Accessor const& accessor : model.accessors) {
        for (auto const* bound : {&accessor.minValues, &accessor.maxValues}) {
            if (!std::all_of(bound->begin(), bound->end(), [](double v) { return std::isfinite(v); })) {
                return false;
            }
        }
        if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
            continue;
        }
        auto const& view = model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
        auto const& data = model.buffers.at(static_cast<std::size_t>(view.buffer)).data;
        for (std::size_t at = view.byteOffset; at < view.byteOffset + view.byteLength; at += sizeof(float)) {
            float value = 0;
            std::memcpy(&value, data.data() + at, sizeof value);
            if (!std::isfinite(value)) {
                return false;
            }
        }
    }
    return true;
}

TEST(Viewer, HostileFilesEndWithADiagnosticAndWriteOnlyFiniteNumbers)
{
    struct Case {
        char const* fixture;
        char const* said; // on standard output
    };
    std::vector<Case> const cases{
        {"empty-pn-index.ifc", "entity #2: PnIndex is an empty list: read as absent"},
        {"fan-out-exponential.ifc", "entity #190: the mapped item expands to 2690150177415976277 instances, more than "
                                    "the 10000000 left of the budget of 10000000 instances visited: left out with all "
                                    "it maps"},
        {"huge-coordinates.ifc",
         "IfcTriangulatedFaceSet #11: left out by the back ends: 1 mesh with values beyond the range of 32-bit floats"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto const folder = outputFolder();
        ViewerRun const run = view(fixtures / c.fixture, folder);
        EXPECT_EQ(run.status, exitWritten) << run.err;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        std::filesystem::path const glb = folder / (std::filesystem::path(c.fixture).stem().string() + ".glb");
        EXPECT_TRUE(holdsOnlyFiniteNumbers(glb));
    }
}

TEST(Viewer, LongNamesAreCutAndWrittenOnce)
{
    // A name of a megabyte on a product of two items: the printout and the .glb quote it cut, the .glb once.
    auto const folder = outputFolder();
    std::string const name(1 << 20, 'N');
    std::string text = ifcText(project() + cubeCorners(10, 1000.0) + triangulatedCube(11, 10) + proxy(100, "#11,#11"));
    text.replace(text.find("'proxy 100'"), 11, "'" + name + "'");
    writeText(folder / "named.ifc", text);
    ViewerRun const run = view(folder / "named.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    std::string const shown = "'" + std::string(shownNameBytes, 'N') + "... (1048576 bytes)'";
    EXPECT_NE(run.out.find("IFCBUILDINGELEMENTPROXY #100 " + shown + ": "), std::string::npos)
        << run.out.substr(0, 2000);
    std::string const glb = readText(folder / "named.glb");
    EXPECT_LT(glb.size(), 10000U);
    std::string const cut = std::string(shownNameBytes, 'N') + "... (1048576 bytes)";
    std::size_t const first = glb.find(cut);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(glb.find(cut, first + 1), std::string::npos);
}

TEST(Viewer, LargeFilesShowProgressOnStandardError)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "mirrored-cubes.ifc", folder, 0);
    EXPECT_EQ(run.status, exitWritten);
    EXPECT_NE(run.err.find("zetdraw-view: parsing 100% "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zetdraw-view: drawing 100% (3 of 3 items)"), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("parsing"), std::string::npos);
}

TEST(Viewer, ModelFarFromTheOriginIsMovedThere)
{
    auto const folder = outputFolder();
    std::string const far = ifcText(project("$") + cubeCorners(10, 2.0) + triangulatedCube(11, 10) +
                                    "#93=IFCLOCALPLACEMENT(#90,#94);#94=IFCAXIS2PLACEMENT3D(#95,$,$);"
                                    "#95=IFCCARTESIANPOINT((2600000.4,1200000.,400.));\n" +
                                    proxy(100, "#11", "#93"));
    writeText(folder / "far.ifc", far);
    ViewerRun const run = view(folder / "far.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    EXPECT_NE(run.out.find("moved by (-2600001, -1200001, -401) m to the origin"), std::string::npos) << run.out;
}

} // namespace
} // namespace zet::viewer
