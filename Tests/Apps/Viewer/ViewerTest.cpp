/*
 * Runs the viewer on IFC fixtures and on IFC text built in place, then checks the exit status, the
 * report, the diagnostics and the files left on disk. Most tests go through view, which wraps
 * runViewer in string streams and fixed settings; the tests of back faces instead read a model and
 * draw it with rendered, so that pixels can be counted. Written files are read back as bytes, as
 * glTF or as JSON. Each test works in its own folder, which outputFolder empties on every call, so
 * it has to be called before anything is put there.
 */
#include "Viewer.h"

#include <gtest/gtest.h>

#include "OffscreenRenderer.h"
#include "ViewerTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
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
    // current_test_info() is null when no test is running, so this may be called only from within
    // a test. The folder bears the test's name without its suite.
    std::filesystem::path const folder = std::filesystem::path(ZETDRAW_VIEW_TEST_OUTPUT) /
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Files left by an earlier run could satisfy a check for existence or upset a count of
    // entries, so they go first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

std::string readText(std::filesystem::path const& path)
{
    // Binary mode keeps line ends as they are, which the byte comparisons and the offsets into a
    // .glb need. A file that cannot be opened gives an empty string.
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void writeText(std::filesystem::path const& path, std::string const& text)
{
    // The temporary stream is closed at the end of the statement, so the text is on disk when the
    // viewer opens the file. Opening it truncates, so one path can be reused for shorter and
    // shorter or longer texts.
    std::ofstream(path, std::ios::binary) << text;
}

// What one run of the viewer returned and printed; the status is -1 until runViewer has returned.
struct ViewerRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the viewer with its streams caught in strings. The six fields set below overwrite whatever
// the caller put in `options`; the others pass through. With the default hour before progress is
// shown, standard error holds nothing but diagnostics, so tests can compare it with an empty
// string.
ViewerRun view(std::filesystem::path const& input, std::filesystem::path const& output,
               std::chrono::milliseconds progressAfter = std::chrono::hours(1), unsigned threads = 0,
               ViewerOptions options = {}, HeldAtEnd* keep = nullptr)
{
    options.input = input;
    options.outputDirectory = output;
    // Expectations elsewhere rest on this size: "160x100" in the report and "100 of 100 rows" in
    // the progress lines.
    options.width = 160;
    options.height = 100;
    options.progressAfter = progressAfter;
    options.threads = threads;
    std::ostringstream out;
    std::ostringstream err;
    ViewerRun run;
    run.status = runViewer(options, out, err, keep);
    run.out = out.str();
    run.err = err.str();
    return run;
}

TEST(Viewer, WritesGlbAndPngAndPrintsEveryElementWithItsStages)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "mirrored-cubes.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    EXPECT_EQ(run.err, "");
    // The two L blocks share face set #11: the first line carries the timings of preparing it, the
    // second just "[instance]". The total still counts every instance, 20 + 20 + 32 = 72
    // triangles. Timings differ from run to run, so only the fixed text around them is searched
    // for.
    for (char const* expected :
         {"length unit MILLIMETRE = 0.001 m", "3 elements with geometry, 2 face sets, 3 items",
          "IFCBUILDINGELEMENTPROXY #100 'L block': IfcTriangulatedFaceSet #11, 20 triangles, 48 vertices  [map ",
          "IFCBUILDINGELEMENTPROXY #110 'L block, mirrored': IfcTriangulatedFaceSet #11, 20 triangles, 48 vertices  "
          "[instance]",
          "IFCBUILDINGELEMENTPROXY #120 'Holed cube': IfcPolygonalFaceSet #31, 32 triangles, ", "convert ", "normals ",
          "tessellate ", "pack ", " ms]", "3 elements, 3 items, 72 triangles",
          "2 face sets made ready once each for 3 instances; zero-area triangles not written: 0; draw stage "}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << "missing \"" << expected << "\" in\n" << run.out;
    }
    // A binary glTF file starts with the four letters glTF; a PNG file has the letters PNG after
    // one leading byte, hence the offset of 1.
    EXPECT_EQ(readText(folder / "mirrored-cubes.glb").substr(0, 4), "glTF");
    EXPECT_EQ(readText(folder / "mirrored-cubes.png").substr(1, 3), "PNG");
    EXPECT_NE(run.out.find("wrote " + (folder / "mirrored-cubes.png").string() + " (160x100, "), std::string::npos);
}

TEST(Viewer, AnOutputThatCannotBeWrittenFailsAloneWhileTheOtherIsWrittenAsAlways)
{
    // The picture is made while the .glb is written: either may fail without the other, and neither leaves a part.
    auto const folder = outputFolder();
    // An undisturbed run gives the reference bytes with which the surviving output is compared
    // below.
    ASSERT_EQ(view(fixtures / "mirrored-cubes.ifc", folder / "both").status, exitWritten);
    for (char const* blocked : {"mirrored-cubes.glb", "mirrored-cubes.png"}) {
        std::filesystem::path const out = folder / (std::string("no ") + blocked);
        // A directory under the output's own name stands in the way of the file. The entry inside
        // it keeps it from being removed as an empty directory would be.
        std::filesystem::create_directories(out / blocked / "taken");
        ViewerRun const run = view(fixtures / "mirrored-cubes.ifc", out);
        EXPECT_EQ(run.status, exitOutputFailed) << blocked;
        EXPECT_NE(run.err.find((out / blocked).string()), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("wrote " + (out / blocked).string()), std::string::npos) << run.out;
        for (char const* other : {"mirrored-cubes.glb", "mirrored-cubes.png"}) {
            // The string_view makes this a comparison of the text; two char pointers would be
            // compared by address.
            if (std::string_view(other) != blocked) {
                EXPECT_NE(run.out.find("wrote " + (out / other).string()), std::string::npos) << run.out;
                EXPECT_EQ(readText(out / other), readText(folder / "both" / other)) << other;
            }
        }
        std::size_t entries = 0;
        // A temporary file left behind by the failed output would show up here, as an unexpected
        // name and as a third entry.
        for (auto const& entry : std::filesystem::directory_iterator(out)) {
            ++entries;
            EXPECT_TRUE(entry.path().filename() == "mirrored-cubes.glb" || entry.path().filename() == "mirrored-cubes.png")
                << entry.path();
        }
        EXPECT_EQ(entries, 2u); // the written file and the directory in the way
    }
}

// `model` drawn as the viewer draws it, each face set once and every item an instance of it, styled, into a 320 × 200
// picture with exact colours and back faces shown in magenta; absent, with the renderer's message in `error`, when it
// cannot be rendered. `mirrored` counts the instances whose matrix mirrors.
std::optional<demo::Image> rendered(ifc::TessellatedModel const& model, std::string& error, std::size_t& mirrored)
{
    demo::RenderSettings settings;
    settings.width = 320;
    settings.height = 200;
    // One sample per pixel: averaging several would blend the back-face colour with its neighbours
    // at edges, and backFacesIn, which compares for equality, would miss those pixels.
    settings.supersampling = 1;
    settings.showBackFaces = true;
    demo::OffscreenRenderer renderer(settings);
    generate::draw::Tesselator tesselator;
    // From a geometry's index in the model to its mesh in the renderer and the origin prepareMesh
    // gave it. The origin is kept because instanceMatrix needs it for every later instance, long
    // after the prepared mesh is gone.
    std::map<std::uint32_t, std::pair<demo::MeshId, math::_3d::Point>> meshes;
    mirrored = 0;
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            auto it = meshes.find(item.geometry);
            if (it == meshes.end()) {
                PreparedMesh prepared = prepareMesh(model.geometries[item.geometry], tesselator);
                it = meshes.emplace(item.geometry, std::pair{renderer.addMesh(prepared.mesh, ""), prepared.origin})
                         .first;
            }
            // The item's transform is in the file's length unit, so the unit's size in metres goes
            // in with it; the mesh's own origin is then worked into the matrix.
            math::_3d::Matrix const world =
                instanceMatrix(it->second.second, worldMatrix(item.transform, model.lengthUnitInMetres));
            mirrored += world.isMirror() ? 1 : 0;
            // A failure is recorded against the test that called this helper, and drawing goes on.
            // An item without a style passes null to materialOf.
            EXPECT_TRUE(renderer.drawInstance(
                it->second.first, world,
                demo::appearanceOf(materialOf(item.style ? &model.styles[*item.style] : nullptr)), "item"));
        }
    }
    return renderer.render(error);
}

// Counts the pixels that have exactly the back-face colour, so it suits pictures made by rendered,
// where colours are not blended.
std::size_t backFacesIn(demo::Image const& image)
{
    std::size_t backFaces = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            backFaces += image.at(x, y) == demo::OffscreenRenderer::backFaceColor ? 1 : 0;
        }
    }
    return backFaces;
}

// A caller about to exit may take what a complete run held instead of having it freed: the files and the report
// are those of a run that frees all; a run that failed frees everything itself.
TEST(Viewer, WhatACompleteRunHeldIsLeftToACallerThatAsks)
{
    auto const folder = outputFolder();
    ViewerRun const freed = view(fixtures / "mirrored-cubes.ifc", folder / "freed");
    // Declared outside the run, so what it takes over lives until the end of the test, past the
    // file comparisons below.
    HeldAtEnd kept;
    ViewerRun const held = view(fixtures / "mirrored-cubes.ifc", folder / "held", std::chrono::hours(1), 0, {}, &kept);
    ASSERT_EQ(held.status, exitWritten) << held.err;
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(readText(folder / "held" / "mirrored-cubes.glb"), readText(folder / "freed" / "mirrored-cubes.glb"));
    EXPECT_EQ(readText(folder / "held" / "mirrored-cubes.png"), readText(folder / "freed" / "mirrored-cubes.png"));
    // Standard output is not compared: it names the output paths, which differ, and timings.
    EXPECT_EQ(held.err, freed.err);

    // Handed to two failing runs in turn and still empty after both. The first fails when the .glb
    // cannot be written, with the model already read and drawn; the second ends because there is
    // nothing to draw.
    HeldAtEnd none;
    std::filesystem::create_directories(folder / "blocked" / "mirrored-cubes.glb" / "taken");
    EXPECT_EQ(view(fixtures / "mirrored-cubes.ifc", folder / "blocked", std::chrono::hours(1), 0, {}, &none).status,
              exitOutputFailed);
    EXPECT_EQ(view(fixtures / "no-geometry.ifc", folder / "empty", std::chrono::hours(1), 0, {}, &none).status,
              exitNoGeometry);
    EXPECT_TRUE(none.empty());
}

TEST(Viewer, MirroredElementsShowNoBackFace)
{
    // The fixture's two L blocks mirror each other and the holed cube shows its inner walls: drawn as the viewer
    // draws them, with exact colours and back faces shown, not one back face is in sight. The mirrored block is an
    // instance of the other's mesh, drawn with a mirroring matrix.
    ifc::TessellatedModel const model = ifc::readTessellatedModel(fixtures / "mirrored-cubes.ifc");
    std::string error;
    std::size_t mirrored = 0;
    auto const image = rendered(model, error, mirrored);
    ASSERT_TRUE(image) << error;
    // Exactly one: the second L block must be an instance with a mirroring matrix. With none, the
    // test would say nothing about how mirrored instances are wound.
    EXPECT_EQ(mirrored, 1U);
    EXPECT_EQ(backFacesIn(*image), 0U);
    std::size_t red = 0;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            demo::Rgb const c = image->at(x, y);
            // Red has to be more than twice green and more than twice blue: (200, 90, 90) counts,
            // (200, 100, 100) does not. Magenta, with as much blue as red, does not count either.
            red += c.r > 2 * c.g && c.r > 2 * c.b ? 1 : 0;
        }
    }
    // A clear patch, not stray pixels: 1000 of the picture's 320 × 200 = 64000.
    EXPECT_GT(red, 1000U); // the style's colour arrived
}

TEST(Viewer, SolidsCloseUpOutwardThroughTheLibrary)
{
    // Each product's triangles, flat faces and round sides together, as the back ends place them.
    ifc::TessellatedModel const model = ifc::readTessellatedModel(fixtures / "solids.ifc");
    ASSERT_EQ(model.products.size(), 4U);
    std::vector<DrawnItem> const drawn = drawModel(model);
    // drawModel returns one flat list, product by product and item by item. `next` walks it in
    // step with the two loops and is not reset between products.
    std::size_t next = 0;
    for (ifc::Product const& product : model.products) {
        SCOPED_TRACE(product.name);
        demo::Mesh all;
        for (std::size_t i = 0; i < product.items.size(); ++i, ++next) {
            // The message, with its notes[0], is evaluated only when the check fails, that is when
            // there is a first note.
            EXPECT_TRUE(drawn[next].prepared.notes.empty()) << drawn[next].prepared.notes[0];
            // An item without a placed mesh adds nothing to the product; the loop header still
            // moves `next` past it.
            if (!drawn[next].placed) {
                continue;
            }
            demo::Mesh const& mesh = *drawn[next].placed;
            // Must be taken before the positions are appended: it is the index the first of them
            // will get. After a mesh of 8 positions, the next mesh's triangle (0, 1, 2) becomes
            // (8, 9, 10).
            auto const base = static_cast<std::uint32_t>(all.positions.size());
            all.positions.insert(all.positions.end(), mesh.positions.begin(), mesh.positions.end());
            for (auto const& t : mesh.triangles) {
                all.triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
            }
        }
        // Checked on the product as a whole, since one item may hold just part of its surface.
        EXPECT_TRUE(isClosed(all));
        // The signed volume is positive when the triangles wind outward and negative when the
        // solid is inside out, which being closed alone would not reveal.
        EXPECT_GT(signedVolume(all), 0.0);
    }

    // The same model once more as instances in a picture: the way of drawing differs from the
    // placed meshes above, and the winding must hold there too.
    std::string error;
    std::size_t mirrored = 0;
    auto const image = rendered(model, error, mirrored);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(backFacesIn(*image), 0U);
}

TEST(Viewer, NamesTheSolidsDrawnAndListsWhatIsNot)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "solids.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    // Shapes that cannot be drawn are listed and do not make the run fail. Product #400, which
    // maps its shape twice, is reported with the solid #103 it shares with #100, and a product of
    // several face sets gives their number. The texts stop before the triangle counts, which are
    // left open.
    for (char const* expected : {"4 elements with geometry, ", "not drawn: IFCSECTIONEDSPINE (1) IFCSPHERE (1)",
                                 "entity #321: the IFCSPHERE gives no geometry: not drawn",
                                 "IFCBUILDINGELEMENTPROXY #100 'L extrusion': IFCEXTRUDEDAREASOLID #103, ",
                                 "IFCBUILDINGELEMENTPROXY #200 'half turn': IFCREVOLVEDAREASOLID #206, ",
                                 "IFCBUILDINGELEMENTPROXY #300 'primitives': 5 face sets, ",
                                 "IFCBUILDINGELEMENTPROXY #400 'mapped twice': IFCEXTRUDEDAREASOLID #103, "}) {
        EXPECT_NE(run.out.find(expected), std::string::npos) << "missing \"" << expected << "\" in\n" << run.out;
    }
}

TEST(Viewer, LeavesOutSpacesAndTypesUnlessAskedAndSaysWhatTheFiltersLeftOut)
{
    // `excluded` has three states: absent leaves the reader's default, an empty list excludes
    // nothing, and names exclude just those classes.
    struct Case {
        char const* what;
        bool includeTypes;
        std::optional<std::vector<std::string>> excluded;
        std::vector<std::string> included;
        std::vector<char const*> expected;
        std::vector<char const*> absent;
    };
    // The fixture gives three drawable things: a wall, a space and a wall type. By default one
    // remains: the space is reported as left out, while the type is not mentioned at all. Naming
    // IfcSpace as included brings the space back although `excluded` is unset, and now the wall is
    // the one left out.
    std::vector<Case> const cases{
        {"defaults",
         false,
         std::nullopt,
         {},
         {"1 element with geometry", "left out by class: IFCSPACE (1)", "IFCWALLSTANDARDCASE #100 'wall'"},
         {"IFCSPACE #200", "IFCWALLTYPE"}},
        {"everything",
         true,
         std::vector<std::string>{},
         {},
         {"3 elements with geometry", "IFCSPACE #200 'room'", "(type object: at its mapping origin)"},
         {"left out by class"}},
        {"only the space",
         false,
         std::nullopt,
         {"IfcSpace"},
         {"1 element with geometry", "left out by class: IFCWALLSTANDARDCASE (1)", "IFCSPACE #200 'room'"},
         {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerOptions options;
        options.includeTypes = c.includeTypes;
        options.excludedClasses = c.excluded;
        options.includedClasses = c.included;
        // outputFolder() is called anew for each case, so no case sees the files of the one
        // before.
        ViewerRun const run =
            view(fixtures / "classes-and-types.ifc", outputFolder(), std::chrono::hours(1), 0, options);
        EXPECT_EQ(run.status, exitWritten) << run.err;
        for (char const* expected : c.expected) {
            EXPECT_NE(run.out.find(expected), std::string::npos) << "missing \"" << expected << "\" in\n" << run.out;
        }
        for (char const* absent : c.absent) {
            EXPECT_EQ(run.out.find(absent), std::string::npos) << "\"" << absent << "\" in\n" << run.out;
        }
    }
}

TEST(Viewer, MalformedFileNamesLineAndEntity)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "malformed.ifc", folder);
    EXPECT_EQ(run.status, exitBadInput);
    // The message has to lead to the place in the file: its name, the line, the entity with its
    // class, and what the parser expected there.
    EXPECT_NE(run.err.find("malformed.ifc is not a well-formed IFC file: line 12, entity #11 "
                           "(IFCTRIANGULATEDFACESET): expected ',' or ')'"),
              std::string::npos)
        << run.err;
    // The folder existed before the run, so it is its emptiness that shows nothing was written.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Viewer, EveryTruncationEndsWithTheLineAndNoOutput)
{
    auto const folder = outputFolder();
    std::string const whole = readText(fixtures / "mirrored-cubes.ifc");
    // Guards the loop below: an empty text would make size() - 1 wrap round to a huge number, and
    // a very short one would leave hardly any cuts to try.
    ASSERT_GT(whole.size(), 1000U);
    std::filesystem::path const cut = folder / "cut.ifc";
    // Cuts at 0, 53, 106 and so on, so they fall within names, numbers and strings as well as
    // between entities. At least two characters are missing from every cut: without just a closing
    // line break the file would still be complete.
    for (std::size_t length = 0; length < whole.size() - 1; length += 53) {
        writeText(cut, whole.substr(0, length));
        ViewerRun const run = view(cut, folder / "out");
        EXPECT_EQ(run.status, exitBadInput) << "cut at " << length << ": " << run.err;
        EXPECT_NE(run.err.find("cut.ifc is not a well-formed IFC file: line "), std::string::npos)
            << "cut at " << length << ": " << run.err;
        // The output folder must not even be created: reading has to succeed before anything is
        // made on disk.
        EXPECT_FALSE(std::filesystem::exists(folder / "out"));
    }
    writeText(cut, whole.substr(0, 1500)); // inside "#100=IFCBUILDINGELEME"
    EXPECT_NE(view(cut, folder / "out").err.find("line 27, entity #100: unexpected end of input"), std::string::npos);
    // The loop's first cut was empty too, but checked just the common start of the message; here
    // the reason is checked as well.
    writeText(cut, "");
    EXPECT_NE(view(cut, folder / "out").err.find("cut.ifc is not a well-formed IFC file: line 1: the input is empty"),
              std::string::npos);
}

TEST(Viewer, FileWithoutGeometryToDrawSaysSoAndWritesNothing)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "no-geometry.ifc", folder / "out");
    // The file is well formed, so this has a status of its own, apart from exitBadInput. The
    // failure goes to standard error, the list of what was not drawn to standard output.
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
    // On some systems a directory can be opened like a file and fails only when it is read, so it
    // must end with the same status by another route.
    EXPECT_EQ(view(folder, folder / "out").status, exitBadInput); // a directory
}

TEST(Viewer, ReaderDiagnosticsArePrintedAndTheRestIsDrawn)
{
    auto const folder = outputFolder();
    ViewerRun const run = view(fixtures / "out-of-range.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    // One bad triangle of three is dropped and the two good ones are drawn, so the run counts as a
    // success and the note goes to standard output.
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
    // ADD_FAILURE tells a .glb that cannot be loaded from one that holds a bad number; the caller
    // gets false in both cases.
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
        // Bounds are checked for every accessor, but data just for float ones: the bits of an
        // integer may look like a NaN when read as a float, as 0xFFFFFFFF does.
        if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
            continue;
        }
        auto const& view = model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
        auto const& data = model.buffers.at(static_cast<std::size_t>(view.buffer)).data;
        // Goes through the whole buffer view, not just the accessor's part of it, four bytes at a
        // time. This relies on a view with float data holding floats from end to end.
        for (std::size_t at = view.byteOffset; at < view.byteOffset + view.byteLength; at += sizeof(float)) {
            float value = 0;
            // The buffer is a vector of bytes with no promise of alignment for a float, so the
            // value is copied out and not read through a cast pointer.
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
        int status;       // a file whose every face drops out is not written
    };
    // An empty index list reads as absent and the cube is still drawn. The nested maps stand for
    // about 2.7 × 10^18 instances, a number that has to be worked out without visiting them and is
    // then held against the budget of 10 million. Coordinates too large for a float cost the third
    // file its one triangle, so nothing is left to write.
    std::vector<Case> const cases{
        {"empty-pn-index.ifc", "entity #2: PnIndex is an empty list: read as absent", exitWritten},
        {"fan-out-exponential.ifc",
         "entity #190: the mapped item expands to 2690150177415976277 instances, more than the 10000000 left of the "
         "budget of 10000000 instances visited: left out with all it maps",
         exitWritten},
        {"huge-coordinates.ifc", "IfcTriangulatedFaceSet #11: left out: 1 triangle beyond the range of 32-bit floats",
         exitNoGeometry},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fixture);
        auto const folder = outputFolder();
        ViewerRun const run = view(fixtures / c.fixture, folder);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(c.said), std::string::npos) << run.out;
        // Outputs take the input's stem: huge-coordinates.ifc gives huge-coordinates.glb.
        std::filesystem::path const glb = folder / (std::filesystem::path(c.fixture).stem().string() + ".glb");
        if (c.status == exitWritten) {
            EXPECT_TRUE(holdsOnlyFiniteNumbers(glb));
        } else {
            // Unlike a file with no drawable shapes at all, this one had a face set, and the
            // message says what became of it.
            EXPECT_NE(run.err.find("holds no geometry that can be drawn: 1 face set gave no triangles"),
                      std::string::npos)
                << run.err;
            EXPECT_FALSE(std::filesystem::exists(glb));
        }
    }
}

TEST(Viewer, LongNamesAreCutAndWrittenOnce)
{
    // A name of a megabyte on a product of two items: the printout and the .glb quote it cut, the .glb once.
    auto const folder = outputFolder();
    // 1 << 20 is 1048576, the byte count quoted in the shortened name below.
    std::string const name(1 << 20, 'N');
    // The product lists the same face set twice, which gives it two items and so a second chance
    // to repeat the name.
    std::string text = ifcText(project() + cubeCorners(10, 1000.0) + triangulatedCube(11, 10) + proxy(100, "#11,#11"));
    // 'proxy 100' with its two quotes is 11 characters long. Should the helper name its products
    // otherwise, find returns npos and replace throws, so the test cannot go on with a short name.
    text.replace(text.find("'proxy 100'"), 11, "'" + name + "'");
    writeText(folder / "named.ifc", text);
    ViewerRun const run = view(folder / "named.ifc", folder);
    EXPECT_EQ(run.status, exitWritten) << run.err;
    std::string const shown = "'" + std::string(shownNameBytes, 'N') + "... (1048576 bytes)'";
    EXPECT_NE(run.out.find("IFCBUILDINGELEMENTPROXY #100 " + shown + ": "), std::string::npos)
        << run.out.substr(0, 2000);
    std::string const glb = readText(folder / "named.glb");
    // Far less than the megabyte of the name, so it was not stored whole anywhere in the file,
    // extras included.
    EXPECT_LT(glb.size(), 10000U);
    // Once as the first item's node name, once as the name in its product's extras.
    std::string const cut = std::string(shownNameBytes, 'N') + "... (1048576 bytes)";
    // Three searches, each starting behind the last hit, establish exactly two occurrences: two
    // must succeed and the third must fail.
    std::size_t const first = glb.find(cut);
    ASSERT_NE(first, std::string::npos);
    std::size_t const second = glb.find(cut, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(glb.find(cut, second + 1), std::string::npos);
}

TEST(Viewer, LongStagesShowProgressOnStandardError)
{
    // Every stage counts as long here; into a string, progress comes as plain lines.
    auto const folder = outputFolder();
    // A threshold of zero makes every stage report. The counts expected below follow from the
    // fixture's 2 face sets and 3 items and from the 100 rows that view asks for.
    ViewerRun const run = view(fixtures / "mirrored-cubes.ifc", folder, std::chrono::milliseconds(0));
    EXPECT_EQ(run.status, exitWritten);
    for (char const* stage :
         {"parsing 100% ", "drawing 100% (2 of 2 face sets)", "placing 100% (3 of 3 items)",
          "writing mirrored-cubes.glb 100% ", "rendering 100% ", "writing mirrored-cubes.png 100% (100 of 100 rows)"}) {
        EXPECT_NE(run.err.find(std::string("zetdraw-view: ") + stage), std::string::npos) << stage << "\n" << run.err;
    }
    // Progress belongs on standard error alone, so a report sent to a file stays free of it.
    EXPECT_EQ(run.out.find("parsing"), std::string::npos);
    EXPECT_EQ(view(fixtures / "mirrored-cubes.ifc", folder).err, ""); // short stages show nothing
}

// A cube in a representation map used by four products, as it is, mirrored, stretched and in a style of its own,
// and a polygonal cube used directly by two.
std::string const instancedModel = ifcText(
    project() + cubeCorners(10, 1000.0) + triangulatedCube(11, 10) + polygonalCube(31, 10) +
    "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#92,$,$);\n"
    "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
    "#70=IFCMAPPEDITEM(#60,#80);#71=IFCMAPPEDITEM(#60,#81);#72=IFCMAPPEDITEM(#60,#82);#73=IFCMAPPEDITEM(#60,#83);\n"
    "#80=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#84,$,$);#84=IFCCARTESIANPOINT((0.,0.,0.));\n"
    "#81=IFCCARTESIANTRANSFORMATIONOPERATOR3D(#88,$,#85,$,$);#88=IFCDIRECTION((-1.,0.,0.));"
    "#85=IFCCARTESIANPOINT((3000.,0.,0.));\n"
    "#82=IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM($,$,#86,1.,$,1.5,0.5);#86=IFCCARTESIANPOINT((0.,3000.,0.));\n"
    "#83=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#87,$,$);#87=IFCCARTESIANPOINT((3000.,3000.,0.));\n"
    "#50=IFCSTYLEDITEM(#73,(#51),$);#51=IFCSURFACESTYLE('blue',.BOTH.,(#52));#52=IFCSURFACESTYLESHADING(#53,$);"
    "#53=IFCCOLOURRGB($,0.,0.,1.);\n"
    "#93=IFCLOCALPLACEMENT(#90,#94);#94=IFCAXIS2PLACEMENT3D(#95,$,$);#95=IFCCARTESIANPOINT((-3000.,0.,0.));\n" +
    proxy(100, "#70") + proxy(110, "#71") + proxy(120, "#72") + proxy(130, "#73") + proxy(140, "#31") +
    proxy(150, "#31", "#93"));

// Equal bytes from one thread and from six show that the order in which threads finish does not
// reach the files. The .glb is then opened to see that shared shapes are stored once and placed by
// matrices.
TEST(Viewer, MappedItemsBecomeInstancesAndTheFilesAreTheSameForAnyNumberOfThreads)
{
    auto const folder = outputFolder();
    writeText(folder / "instanced.ifc", instancedModel);
    ViewerRun const one = view(folder / "instanced.ifc", folder / "one", std::chrono::hours(1), 1);
    ViewerRun const six = view(folder / "instanced.ifc", folder / "six", std::chrono::hours(1), 6);
    ASSERT_EQ(one.status, exitWritten) << one.err;
    ASSERT_EQ(six.status, exitWritten) << six.err;
    // Four mapped items of #11 and two direct uses of #31 make six instances of two face sets.
    EXPECT_NE(one.out.find("2 face sets made ready once each for 6 instances"), std::string::npos) << one.out;
    EXPECT_EQ(readText(folder / "one" / "instanced.glb"), readText(folder / "six" / "instanced.glb"));
    EXPECT_EQ(readText(folder / "one" / "instanced.png"), readText(folder / "six" / "instanced.png"));

    tinygltf::TinyGLTF reader;
    tinygltf::Model gltf;
    std::string error;
    std::string warning;
    ASSERT_TRUE(reader.LoadBinaryFromFile(&gltf, &error, &warning, (folder / "one" / "instanced.glb").string()))
        << error;
    // One glTF mesh per face set and appearance, over two sets of accessors; a node with its matrix per item.
    EXPECT_EQ(gltf.meshes.size(), 3u);
    // Collects the accessor that holds each mesh's positions. The three meshes are #11 in the
    // default appearance, #11 in blue and #31; the first two must refer to the same accessor,
    // which leaves two in the set.
    std::set<int> positions;
    for (auto const& mesh : gltf.meshes) {
        positions.insert(mesh.primitives.at(0).attributes.at("POSITION"));
    }
    EXPECT_EQ(positions.size(), 2u);
    // The root, the six items' nodes (each its product's, with its extras), then the project's, which holds no mesh.
    ASSERT_EQ(gltf.nodes.size(), 8u);
    // Node 0 is the root and node 7 the project, so nodes 1 to 6 are the ones with a mesh.
    for (std::size_t n = 0; n < gltf.nodes.size(); ++n) {
        EXPECT_EQ(gltf.nodes[n].mesh >= 0, n >= 1 && n <= 6) << n;
    }
    std::size_t mirrored = 0;
    for (std::size_t n = 1; n <= 6; ++n) {
        // glTF stores matrices column by column, so m[0], m[1], m[2] are the first column and m[4]
        // and m[8] start the next two. The determinant of this 3 × 3 part is negative when the
        // matrix mirrors. That is so for #110, whose x axis points to (-1, 0, 0); stretching by
        // 1.5 and 0.5, as #120 does, leaves the sign positive.
        auto const& m = gltf.nodes[n].matrix;
        ASSERT_EQ(m.size(), 16u) << gltf.nodes[n].name;
        double const det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[4] * (m[1] * m[10] - m[2] * m[9]) +
                           m[8] * (m[1] * m[6] - m[2] * m[5]);
        mirrored += det < 0 ? 1 : 0;
    }
    EXPECT_EQ(mirrored, 1u);
    // Nodes follow the order of the products in the file, so node 2 belongs to the second one.
    EXPECT_EQ(gltf.nodes[2].name, "IFCBUILDINGELEMENTPROXY #110 'proxy 110'");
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
    // The shift is in whole metres, although the placement is at 2600000.4. Near 2600000
    // neighbouring 32-bit floats are 0.25 apart, too coarse for a model of this size.
    EXPECT_NE(run.out.find("moved by (-2600001, -1200001, -401) m to the origin"), std::string::npos) << run.out;
}


// The JSON chunk of a .glb.
nlohmann::json glbJson(std::filesystem::path const& path)
{
    std::string const bytes = readText(path);
    std::uint32_t length = 0;
    // A .glb starts with a header of 12 bytes. The first chunk follows, which holds the JSON: its
    // length in 4 bytes at offset 12, its type in 4 bytes at 16, and its text from 20.
    std::memcpy(&length, bytes.data() + 12, 4);
    return nlohmann::json::parse(bytes.substr(20, length));
}

TEST(Viewer, TheGlbTellsEachProductItsPlaceAndWhereTheModelStands)
{
    auto const folder = outputFolder();
    // A proxy far out on a storey (with a property set), and one in no structure; a map conversion.
    std::string const text =
        ifcText(project("$") + cubeCorners(10, 2.0) + triangulatedCube(11, 10) +
                "#93=IFCLOCALPLACEMENT(#90,#94);#94=IFCAXIS2PLACEMENT3D(#95,$,$);"
                "#95=IFCCARTESIANPOINT((2600000.4,1200000.,400.));\n"
                "#5=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#91,$);\n"
                "#6=IFCPROJECTEDCRS('EPSG:2056',$,'CH1903+',$,$,$,$);\n"
                "#7=IFCMAPCONVERSION(#5,#6,2600000.,1200000.,400.,$,$,$);\n"
                "#30=IFCSITE('3sSiteGlobalId00000000',$,'Site',$,$,#90,$,$,.ELEMENT.,$,$,$,$,$);\n"
                "#32=IFCBUILDINGSTOREY('3sStoreyGlobalId000000',$,'Level 1',$,'Floor',#90,$,$,.ELEMENT.,0.);\n"
                "#33=IFCRELAGGREGATES('3sRel1',$,$,$,#1,(#30));#34=IFCRELAGGREGATES('3sRel2',$,$,$,#30,(#32));\n"
                "#35=IFCRELCONTAINEDINSPATIALSTRUCTURE('3sRel3',$,$,$,(#100),#32);\n"
                "#40=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$);\n"
                "#41=IFCPROPERTYENUMERATEDVALUE('Status',$,(IFCLABEL('NEW')),$);\n"
                "#42=IFCPROPERTYSET('3sPset',$,'Pset_Common',$,(#40,#41,#47,#48,#49,#50));\n"
                "#47=IFCPROPERTYBOUNDEDVALUE('Range',$,IFCREAL(10.),IFCREAL(2.),$,$);\n"
                "#48=IFCPROPERTYTABLEVALUE('Curve',$,(IFCREAL(1.)),(IFCREAL(10.)),$,$,$,$);\n"
                "#49=IFCPROPERTYREFERENCEVALUE('Material',$,$,#52);#52=IFCMATERIAL('Oak',$,$);\n"
                "#50=IFCCOMPLEXPROPERTY('Frame',$,'Sizes',(#51,#51));\n"
                "#51=IFCPROPERTYSINGLEVALUE('Width',$,IFCLENGTHMEASURE(90.),$);\n"
                "#43=IFCQUANTITYVOLUME('NetVolume',$,$,8.,$);\n"
                "#44=IFCELEMENTQUANTITY('3sQto',$,'Qto_Base',$,$,(#43));\n"
                "#45=IFCRELDEFINESBYPROPERTIES('3sRel4',$,$,$,(#100),#42);\n"
                "#46=IFCRELDEFINESBYPROPERTIES('3sRel5',$,$,$,(#100),#44);\n" +
                proxy(100, "#11", "#93") + proxy(200, "#11", "#93"));
    writeText(folder / "identity.ifc", text);
    // Calls runViewer directly, so the settings that view would impose do not apply. The
    // properties file is asked for and the picture is left out.
    ViewerOptions options;
    options.input = folder / "identity.ifc";
    options.outputDirectory = folder;
    options.writePng = false;
    options.writeProperties = true;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(runViewer(options, out, err), exitWritten) << err.str();

    nlohmann::json const gltf = glbJson(folder / "identity.glb");
    auto const& nodes = gltf["nodes"];
    // Walks down from the root: each node's name and extras, with its children.
    std::map<std::string, nlohmann::json> byClass;
    std::map<std::string, std::string> parentClass;
    // Nodes still to visit, each with the label of the nearest node above it that has extras. The
    // walk starts at node 0, the root, with no label.
    std::vector<std::pair<std::size_t, std::string>> todo{{0, ""}};
    std::size_t meshNodes = 0;
    while (!todo.empty()) {
        // This copies the pair. A reference would dangle as soon as pop_back removes the element.
        auto const [n, parent] = todo.back();
        todo.pop_back();
        nlohmann::json const& node = nodes[n];
        // A node without extras hands its parent's label on, so plain nodes in between do not
        // break the chain. One with extras sets a new label from class and entity number, such as
        // "IFCSITE 30".
        std::string cls = parent;
        if (node.contains("extras")) {
            cls = node["extras"]["ifcClass"].get<std::string>() + " " +
                  std::to_string(node["extras"]["expressId"].get<int>());
            byClass[cls] = node["extras"];
            parentClass[cls] = parent;
        }
        meshNodes += node.contains("mesh") ? 1 : 0;
        // A mesh node with an empty label above it would hang outside the project's structure.
        if (node.contains("mesh")) {
            EXPECT_FALSE(parent.empty()) << "an instance outside its product";
        }
        // A leaf has no "children" key; the empty array given as default lets the loop pass over
        // it.
        for (auto const& child : node.value("children", nlohmann::json::array())) {
            todo.emplace_back(child.get<std::size_t>(), cls);
        }
    }
    EXPECT_EQ(meshNodes, 2u);
    EXPECT_EQ(parentClass["IFCBUILDINGELEMENTPROXY 100"], "IFCBUILDINGSTOREY 32");
    EXPECT_EQ(parentClass["IFCBUILDINGSTOREY 32"], "IFCSITE 30");
    EXPECT_EQ(parentClass["IFCSITE 30"], "IFCPROJECT 1");
    // #200 is in no storey, so it has to hang directly from the project and not get lost.
    EXPECT_EQ(parentClass["IFCBUILDINGELEMENTPROXY 200"], "IFCPROJECT 1");
    EXPECT_EQ(parentClass["IFCPROJECT 1"], "");
    nlohmann::json const& product = byClass["IFCBUILDINGELEMENTPROXY 100"];
    EXPECT_EQ(product["globalId"], "1kTvXnbbzCWw8lcMd1dR4o");
    EXPECT_EQ(product["name"], "proxy 100");
    // The helper's products have no object type, and the key is then left out, not written as
    // null.
    EXPECT_FALSE(product.contains("objectType"));
    EXPECT_EQ(byClass["IFCBUILDINGSTOREY 32"]["objectType"], "Floor");

    // Where it stands: the shift back and the map conversion, in the scene's extras.
    nlohmann::json const& extras = gltf["scenes"][0]["extras"];
    // The same numbers as in the report's "moved by": what was added to the model. Subtracting
    // them leads back to the file's coordinates, to which the map conversion applies.
    EXPECT_EQ(extras["originShift"], nlohmann::json::parse("[-2600001, -1200001, -401]"));
    EXPECT_EQ(extras["georeference"]["eastings"], 2600000.0);
    EXPECT_EQ(extras["georeference"]["crsName"], "EPSG:2056");
    // The conversion in the file leaves its scale unset, which reads as 1.
    EXPECT_EQ(extras["georeference"]["scale"], 1.0);

    nlohmann::json const properties = nlohmann::json::parse(readText(folder / "identity.properties.json"));
    // Products are keyed by global id, the same value as in the node's extras, which ties the two
    // files together.
    nlohmann::json const& sets = properties["products"]["1kTvXnbbzCWw8lcMd1dR4o"];
    EXPECT_EQ(sets["propertySets"]["Pset_Common"]["IsExternal"], true);
    // An enumerated value is a list even when it holds one entry.
    EXPECT_EQ(sets["propertySets"]["Pset_Common"]["Status"], nlohmann::json::parse(R"(["NEW"])"));
    // The file gives the upper bound first and the lower second, so a mix-up of the two would
    // show. The set point is missing and written as null.
    EXPECT_EQ(sets["propertySets"]["Pset_Common"]["Range"],
              nlohmann::json::parse(R"({"lower": 2.0, "upper": 10.0, "setPoint": null})"));
    EXPECT_EQ(sets["propertySets"]["Pset_Common"]["Curve"],
              nlohmann::json::parse(R"({"defining": [1.0], "defined": [10.0]})"));
    // A reference is not followed into the whole entity: class, number and name are enough to
    // identify it.
    EXPECT_EQ(sets["propertySets"]["Pset_Common"]["Material"],
              nlohmann::json::parse(R"({"class": "IFCMATERIAL", "expressId": 52, "name": "Oak"})"));
    // Parts of one name are told apart by their place, as sets by their instance.
    EXPECT_EQ(sets["propertySets"]["Pset_Common"]["Frame"], nlohmann::json::parse(R"({"Width": 90.0, "Width #2": 90.0})"));
    EXPECT_EQ(sets["quantities"]["Qto_Base"]["NetVolume"], 8.0);
    EXPECT_EQ(properties["products"].size(), 1u); // #200 has none
    // No partly written file may remain beside the finished outputs.
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    }

    // A properties file that cannot be written is an output failure; the .glb is written all the same.
    std::filesystem::remove(folder / "identity.properties.json");
    // Removed so that its existence after the second run proves that this run wrote it.
    std::filesystem::remove(folder / "identity.glb");
    // The same obstacle as for the other outputs: a directory with something in it, under the name
    // of the file. The old file had to go first, since no directory can be created where a file
    // stands.
    std::filesystem::create_directories(folder / "identity.properties.json" / "taken");
    std::ostringstream again;
    std::ostringstream failed;
    EXPECT_EQ(runViewer(options, again, failed), exitOutputFailed);
    EXPECT_NE(failed.str().find("identity.properties.json"), std::string::npos) << failed.str();
    EXPECT_TRUE(std::filesystem::exists(folder / "identity.glb"));
}

} // namespace
} // namespace zet::viewer
