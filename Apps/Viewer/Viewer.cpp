#include "Viewer.h"

#include "DemoScene.h"
#include "GlbWriter.h"
#include "Ifc/Memory/MemoryBudget.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"
#include "Ifc/Step/StepString.h"
#include "IfcMapping.h"
#include "ItemDrawing.h"
#include "OffscreenRenderer.h"
#include "Parallel.h"
#include "ProgressLine.h"
#include "TextureImages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <system_error>
#include <utility>
#include <vector>

namespace zet::viewer {

namespace {

using Clock = std::chrono::steady_clock;
using math::_3d::Vector;

constexpr std::size_t diagnosticsShown = 200;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string milliseconds(double ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", ms);
    return text;
}

std::string plural(std::size_t n, char const* one, char const* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string kibibytes(std::uint64_t bytes)
{
    return std::to_string((bytes + 1023) / 1024) + " KiB";
}

// "map 0.012, transform 0.003, draw 0.020 ms" for the stages that ran.
std::string stageTimes(StageTimes const& times)
{
    std::string text;
    for (std::size_t i = 0; i < stageCount; ++i) {
        if (times.ran[i]) {
            text += (text.empty() ? "" : ", ") + std::string(stageName(static_cast<Stage>(i))) + " " +
                    milliseconds(times.milliseconds[i]);
        }
    }
    return text.empty() ? "nothing ran" : text + " ms";
}

// "IFCWALL #12", the type cut as messages cut it.
std::string identity(ifc::Product const& product)
{
    return ifc::shortenedText(product.type) + " #" + std::to_string(product.entityId);
}

// "IFCWALL #12 'name'", the name cut when long.
std::string label(ifc::Product const& product)
{
    std::string text = identity(product);
    if (!product.name.empty()) {
        text += " '" + ifc::shortenedText(product.name, shownNameBytes) + "'";
    }
    return text;
}

// The item a record was made from: the face set, or the solid, brep or surface model turned into it.
std::string entityOf(ifc::FaceSetGeometry const& geometry)
{
    if (!geometry.sourceType.empty()) {
        return geometry.sourceType + " #" + std::to_string(geometry.entityId);
    }
    return std::string(geometry.kind == ifc::GeometryKind::triangulatedFaceSet ? "IfcTriangulatedFaceSet"
                                                                               : "IfcPolygonalFaceSet") +
           " #" + std::to_string(geometry.entityId);
}

// The budget in force: the cap the program set, or a lower one it was started under (ulimit -v).
std::uint64_t effectiveBudget(ViewerOptions const& options)
{
    std::uint64_t const cap = ifc::addressSpaceCap();
    return cap != 0 ? std::min(cap, memoryBudget(options)) : memoryBudget(options);
}

// Maps the file (no copy of it is made); absent, with a message, when it cannot be.
std::optional<ifc::StepText> mapFile(std::filesystem::path const& path, std::string& error)
{
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = code ? code.message() : (std::filesystem::exists(path, code) ? "not a regular file" : "no such file");
        return std::nullopt;
    }
    try {
        return ifc::StepText::map(path);
    } catch (std::runtime_error const& e) {
        error = e.what();
        return std::nullopt;
    }
}

// The type keyword of instance #id as the file spells it ("IFCWALL"), found by a plain scan; empty when the
// instance or a keyword followed by its parameters is not there (as in a file cut off inside it).
std::string entityType(ifc::StepText const& text, std::uint64_t id)
{
    std::string const name = "#" + std::to_string(id);
    std::string_view const all(text.data(), text.size());
    auto const isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto const isWord = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        std::size_t i = at + name.size();
        if (i < all.size() && all[i] >= '0' && all[i] <= '9') {
            continue; // #12 within #123
        }
        while (i < all.size() && isSpace(all[i])) {
            ++i;
        }
        if (i >= all.size() || all[i] != '=') {
            continue; // a reference, not the instance
        }
        ++i;
        while (i < all.size() && isSpace(all[i])) {
            ++i;
        }
        std::size_t const start = i;
        while (i < all.size() && isWord(all[i])) {
            ++i;
        }
        std::size_t const end = i;
        while (i < all.size() && isSpace(all[i])) {
            ++i;
        }
        return end > start && i < all.size() && all[i] == '(' ? ifc::shortenedText(all.substr(start, end - start))
                                                              : std::string();
    }
    return {};
}

// "line L, entity #N (TYPE): reason", the type where the file still shows it.
std::string describe(ifc::StepError const& e, std::filesystem::path const& path)
{
    std::string text = "line " + std::to_string(e.line);
    if (e.entityId) {
        text += ", entity #" + std::to_string(*e.entityId);
        std::string ignored;
        if (auto const again = mapFile(path, ignored)) {
            if (std::string const type = entityType(*again, *e.entityId); !type.empty()) {
                text += " (" + type + ")";
            }
        }
    }
    return text + ": " + e.reason;
}

// The move that brings a model far from the origin back to it: minus the middle of its items (each at the centre of
// its face set's bounds), in whole metres; zero for a model near the origin.
Vector originShift(ifc::TessellatedModel const& model)
{
    double constexpr big = std::numeric_limits<double>::max();
    std::vector<ifc::Vector3> centres;
    centres.reserve(model.geometries.size());
    for (ifc::FaceSetGeometry const& geometry : model.geometries) {
        ifc::Vector3 low{big, big, big};
        ifc::Vector3 high{-big, -big, -big};
        for (auto const& c : geometry.coordinates) {
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], c[k]);
                high[k] = std::max(high[k], c[k]);
            }
        }
        centres.push_back(
            geometry.coordinates.empty()
                ? ifc::Vector3{0, 0, 0} // Halves first: the sum of two finite coordinates can overflow.
                : ifc::Vector3{low[0] / 2 + high[0] / 2, low[1] / 2 + high[1] / 2, low[2] / 2 + high[2] / 2});
    }
    Vector low{big, big, big};
    Vector high{-big, -big, -big};
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            ifc::Vector3 const c = ifc::transformPoint(centres[item.geometry], item.transform);
            Vector const t = Vector{c[0], c[1], c[2]} * model.lengthUnitInMetres;
            if (std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) {
                low = {std::min(low.x, t.x), std::min(low.y, t.y), std::min(low.z, t.z)};
                high = {std::max(high.x, t.x), std::max(high.y, t.y), std::max(high.z, t.z)};
            }
        }
    }
    if (low.x > high.x) {
        return {};
    }
    Vector const centre = low * 0.5 + high * 0.5;
    if (std::max({std::abs(centre.x), std::abs(centre.y), std::abs(centre.z)}) <= largestUnshiftedOffset) {
        return {};
    }
    return {0.0 - std::round(centre.x), 0.0 - std::round(centre.y), 0.0 - std::round(centre.z)}; // +0, never -0
}

void printHeader(std::ostream& out, ViewerOptions const& options, ifc::TessellatedModel const& model,
                 std::size_t itemCount, std::uint64_t bytes, double readMs, double parseMs, double extractMs)
{
    std::size_t products = 0;
    for (ifc::Product const& product : model.products) {
        products += product.items.empty() ? 0 : 1;
    }
    out << "zetdraw-view: " << options.input.string() << " ("
        << (model.schema.empty() ? "no schema" : ifc::shortenedText(model.schema)) << "), length unit "
        << ifc::shortenedText(model.lengthUnitName) << " = " << model.lengthUnitInMetres << " m\n";
    out << "  read " << kibibytes(bytes) << " " << milliseconds(readMs) << " ms, parse " << milliseconds(parseMs)
        << " ms, extract " << milliseconds(extractMs) << " ms\n";
    out << "  " << plural(products, "element", "elements") << " with geometry, "
        << plural(model.geometries.size(), "face set", "face sets") << ", " << plural(itemCount, "item", "items")
        << '\n';
    // Where the colours come from, so that a grey model says why.
    std::array<std::size_t, 6> sources{};
    std::size_t colourMaps = 0;
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            ++sources[static_cast<std::size_t>(item.styleSource)];
        }
    }
    for (ifc::FaceSetGeometry const& geometry : model.geometries) {
        colourMaps += geometry.colourMap ? 1 : 0;
    }
    out << "  styles of the items: " << sources[1] + sources[2] << " styled, " << sources[3] << " by material, "
        << sources[4] << " by the type's material, " << sources[5] << " by class colour";
    if (sources[0] != 0) {
        out << ", " << sources[0] << " unstyled";
    }
    out << "; " << plural(colourMaps, "face set", "face sets") << " with colours per face, "
        << plural(model.textures.size(), "texture", "textures") << '\n';
    if (!model.leftOutByClass.empty()) {
        out << "  left out by class:";
        for (auto const& [type, count] : model.leftOutByClass) {
            out << ' ' << ifc::shortenedText(type) << " (" << count << ")";
        }
        out << '\n';
    }
    if (!model.skippedItemTypes.empty()) {
        out << "  not drawn:";
        for (auto const& [type, count] : model.skippedItemTypes) {
            out << ' ' << ifc::shortenedText(type) << " (" << count << ")";
        }
        out << '\n';
    }
    if (!model.diagnostics.empty()) {
        out << "  " << plural(model.diagnostics.size(), "diagnostic", "diagnostics")
            << " of the reader (what the file holds that could not be used as it stands):\n";
        std::size_t const shown = std::min(model.diagnostics.size(), diagnosticsShown);
        for (std::size_t i = 0; i < shown; ++i) {
            out << "    " << model.diagnostics[i].toString() << '\n';
        }
        if (shown < model.diagnostics.size()) {
            out << "    ... and " << model.diagnostics.size() - shown << " more\n";
        }
    }
}

// What packing left out of a face set, if anything.
std::string leftOutBy(demo::MeshStats const& stats)
{
    std::string text;
    if (stats.degenerateTriangles > 0) {
        text += plural(stats.degenerateTriangles, "triangle", "triangles") +
                " of zero area (or with a normal of no direction)";
    }
    if (stats.droppedTriangles > 0) {
        text += (text.empty() ? "" : "; ") + std::to_string(stats.droppedTriangles) + " with indices out of range";
    }
    if (stats.nonFiniteTriangles > 0) {
        text += (text.empty() ? "" : "; ") + plural(stats.nonFiniteTriangles, "triangle", "triangles") +
                " beyond the range of 32-bit floats";
    }
    if (stats.droppedNormals) {
        text += (text.empty() ? "" : "; ") + std::string("normals not one per vertex");
    }
    if (stats.droppedTexCoords) {
        text += (text.empty() ? "" : "; ") + std::string("texture coordinates not one per vertex");
    }
    if (stats.droppedColors) {
        text += (text.empty() ? "" : "; ") + std::string("colours not one per vertex");
    }
    return text;
}

std::string sizeOf(std::filesystem::path const& path)
{
    std::error_code error;
    auto const bytes = std::filesystem::file_size(path, error);
    return error ? std::string("?") : kibibytes(bytes);
}

// The appearance of items in `style` (none: unstyled), named after the style.
demo::Appearance appearanceOfStyle(ifc::SurfaceStyle const* style)
{
    demo::Appearance appearance = demo::appearanceOf(materialOf(style));
    if (style == nullptr) {
        appearance.name = "unstyled";
    } else if (appearance.name.empty()) {
        appearance.name = "IfcSurfaceStyle #" + std::to_string(style->entityId);
    }
    return appearance;
}

// Frees the lists of a face set that has been made ready: only its kind and id are printed after.
void releaseLists(ifc::FaceSetGeometry& geometry)
{
    geometry.coordinates = {};
    geometry.normals = {};
    geometry.triangles = {};
    geometry.faces = {};
    geometry.pnIndex = {};
    geometry.textureMaps = {};
}

// What a face set adds to the appearance of the items that show it.
struct FaceSetLook {
    bool doubleSided = false;                          // not declared closed: an open shell, both sides surface
    float opacity = -1;                                // of its colour map, when it gives one (else negative)
    std::shared_ptr<demo::TextureImage const> texture; // the image of its first texture map, when it can be shown
    bool operator==(FaceSetLook const&) const = default;
};

// A face set made ready, as the printout and the instances need it.
struct ReadyFaceSet {
    std::optional<demo::MeshId> mesh; // the same in every back end; absent when there is nothing to draw
    bool textured = true;             // with its texture coordinates: the image of its texture map can be shown
    std::uint32_t look = 0;           // index of its part of the appearance (FaceSetLook)
    math::_3d::Point origin;
    StageTimes times;
    std::size_t triangles = 0;
    std::size_t vertices = 0;
    demo::MeshStats stats;
    std::vector<std::string> notes;
    bool printed = false; // its stages and notes went with the first element that shows it
};

// Why nothing was drawn, counted: "3 face sets gave no triangles (12 triangles of zero area ...); 1 item not placed".
std::string nothingDrawnReasons(std::span<ReadyFaceSet const> ready, std::size_t unplaceable)
{
    std::size_t empty = 0;
    demo::MeshStats all;
    for (ReadyFaceSet const& r : ready) {
        empty += r.triangles == 0 ? 1 : 0;
        all.degenerateTriangles += r.stats.degenerateTriangles;
        all.droppedTriangles += r.stats.droppedTriangles;
        all.nonFiniteTriangles += r.stats.nonFiniteTriangles;
    }
    std::string text;
    if (empty > 0) {
        text = plural(empty, "face set", "face sets") + " gave no triangles";
        if (std::string const left = leftOutBy(all); !left.empty()) {
            text += " (left out: " + left + ")";
        }
    }
    if (unplaceable > 0) {
        text += (text.empty() ? "" : "; ") + plural(unplaceable, "item", "items") +
                " not placed (singular or not finite placements)";
    }
    return text;
}

// What the run is doing, for the message should memory run out: "making face set 3 of 40 ready".
struct RunStage {
    std::string what;
    std::size_t step = 0;  ///< 1-based; 0 when the stage has no steps
    std::size_t steps = 0; ///< of the stage
    char const* unit = "";
    bool makingOutput = false; ///< from drawing on: running out then fails an output, not the input

    RunStage& operator=(std::string text)
    {
        what = std::move(text);
        step = 0;
        return *this;
    }
    [[nodiscard]] std::string text() const
    {
        return step == 0 ? what : what + ", " + unit + " " + std::to_string(step) + " of " + std::to_string(steps);
    }
};

// Runs the viewer, keeping `stage` up to date.
int run(ViewerOptions const& options, std::ostream& out, std::ostream& err, RunStage& stage)
{
    std::string const fileName = options.input.string();
    stage = "reading " + fileName;
    ProgressLine progress(err, !options.quiet, standardErrorIsTerminal(), options.progressAfter);
    auto const inMiB = [&progress](char const* what) {
        return [&progress, what](std::uint64_t done, std::uint64_t total) {
            progress.update(what, done, total, "MiB", std::uint64_t{1} << 20);
        };
    };

    auto const readStart = Clock::now();
    std::string readError;
    std::optional<ifc::StepText> buffer = mapFile(options.input, readError);
    progress.finish();
    if (!buffer) {
        err << "zetdraw-view: cannot read " << fileName << ": " << readError << "\n";
        return exitBadInput;
    }
    double const readMs = millisecondsSince(readStart);
    std::uint64_t const bytes = buffer->size();

    stage = "parsing " + fileName;
    ifc::ParseOptions parseOptions;
    parseOptions.progress = inMiB("parsing");
    parseOptions.threads = options.threads == 0 ? demo::defaultThreadCount() : options.threads;
    auto const parseStart = Clock::now();
    ifc::StepFile file;
    try {
        file = ifc::parseStep(std::move(*buffer), parseOptions);
    } catch (ifc::StepError const& e) {
        progress.finish();
        err << "zetdraw-view: " << fileName << " is not a well-formed IFC file: " << describe(e, options.input) << "\n";
        return exitBadInput;
    }
    progress.finish();
    double const parseMs = millisecondsSince(parseStart);

    stage = "extracting the geometry of " + fileName;
    auto const extractStart = Clock::now();
    ifc::ExtractOptions extractOptions;
    extractOptions.threads = parseOptions.threads;
    extractOptions.progress = [&progress](std::uint64_t done, std::uint64_t total) {
        progress.update("extracting", done, total, "instances");
    };
    // Image textures are named relative to the IFC file.
    extractOptions.textureDirectory =
        options.input.parent_path().empty() ? std::filesystem::path(".") : options.input.parent_path();
    extractOptions.includeUnusedTypeMaps = options.includeTypes;
    extractOptions.includedClasses = options.includedClasses;
    if (options.excludedClasses) {
        extractOptions.excludedClasses = *options.excludedClasses;
    }
    ifc::TessellatedModel model = ifc::extractTessellatedModel(file, extractOptions);
    progress.finish();
    double const extractMs = millisecondsSince(extractStart);
    file = {};

    std::size_t itemCount = 0;
    for (ifc::Product const& product : model.products) {
        itemCount += product.items.size();
    }
    printHeader(out, options, model, itemCount, bytes, readMs, parseMs, extractMs);
    if (itemCount == 0) {
        err << "zetdraw-view: " << fileName << " holds no geometry that can be drawn";
        if (!model.skippedItemTypes.empty()) {
            err << " (its products' items are all listed under \"not drawn\")";
        }
        if (!model.diagnostics.empty()) {
            err << "; the reader's diagnostics above say what it left out";
        }
        err << ": nothing written\n";
        return exitNoGeometry;
    }

    // The folders this run makes, so that a run that draws nothing leaves none behind.
    std::vector<std::filesystem::path> madeFolders;
    for (std::filesystem::path folder = options.outputDirectory; !folder.empty() && !std::filesystem::exists(folder);
         folder = folder.parent_path()) {
        madeFolders.push_back(folder);
        if (folder == folder.parent_path()) {
            break;
        }
    }
    std::error_code directoryError;
    std::filesystem::create_directories(options.outputDirectory, directoryError);
    if (directoryError) {
        err << "zetdraw-view: cannot make " << options.outputDirectory.string() << ": " << directoryError.message()
            << "\n";
        return exitOutputFailed;
    }
    std::string const stem = options.input.stem().string();
    std::filesystem::path const glbPath = options.outputDirectory / (stem + ".glb");
    std::filesystem::path const pngPath = options.outputDirectory / (stem + ".png");

    Vector const shift = originShift(model);
    if (shift.x != 0.0 || shift.y != 0.0 || shift.z != 0.0) {
        // Whole metres print as integers up to 15 digits; beyond that, with an exponent rather than 300 digits.
        char moved[128];
        std::snprintf(moved, sizeof moved, "(%.15g, %.15g, %.15g)", shift.x, shift.y, shift.z);
        out << "  moved by " << moved << " m to the origin: the back ends draw in 32-bit floats\n";
    }
    out << '\n';

    unsigned const threads = options.threads == 0 ? demo::defaultThreadCount() : options.threads;
    demo::GlbWriter glb(demo::GlbOptions{options.flatten, threads});
    demo::RenderSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.threads = threads;
    settings.showBackFaces = options.showBackFaces;
    settings.view = options.view;
    settings.frameAll = options.frameAll;
    settings.edges = options.edges;
    demo::OffscreenRenderer renderer(settings);
    std::vector<demo::DemoBackEnd*> backEnds;
    if (options.writeGlb) {
        backEnds.push_back(&glb);
    }
    if (options.writePng) {
        backEnds.push_back(&renderer);
    }

    // The face sets the items show, each once, in order of first use.
    constexpr std::uint32_t notShown = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> slotOf(model.geometries.size(), notShown);
    std::vector<std::uint32_t> shown;
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            if (slotOf[item.geometry] == notShown) {
                slotOf[item.geometry] = static_cast<std::uint32_t>(shown.size());
                shown.push_back(item.geometry);
            }
        }
    }

    // Each face set made ready once, on every thread; handed to the back ends in order, so that the files do
    // not depend on the number of threads.
    stage = "drawing " + fileName;
    stage.makingOutput = true;
    std::vector<ReadyFaceSet> ready(shown.size());
    std::vector<generate::draw::Tesselator> tesselators(threads);
    demo::ReportCapture capture;
    auto const drawStart = Clock::now();
    // Textures are decoded once, here, before the threads start; so is what each face set adds to appearances.
    TextureImages textures(model.textures);
    std::vector<FaceSetLook> looks;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        ifc::FaceSetGeometry const& geometry = model.geometries[shown[i]];
        FaceSetLook look;
        look.doubleSided = geometry.closed != true;
        if (geometry.colourMap && geometry.colourMap->opacity) {
            look.opacity = static_cast<float>(*geometry.colourMap->opacity);
        }
        if (!geometry.textureMaps.empty()) {
            std::string why;
            look.texture = textures.imageOf(geometry.textureMaps.front(), why);
            if (!look.texture) {
                ready[i].textured = false;
                ready[i].notes.push_back("no texture shown (" + why + "): drawn in its colour");
            }
        }
        auto const known = std::find(looks.begin(), looks.end(), look);
        ready[i].look = static_cast<std::uint32_t>(known - looks.begin());
        if (known == looks.end()) {
            looks.push_back(std::move(look));
        }
    }
    demo::orderedParallel<PreparedMesh>(
        shown.size(), threads, 4 * static_cast<std::size_t>(threads),
        [&](std::size_t i, unsigned worker) {
            PreparedMesh prepared = prepareMesh(model.geometries[shown[i]], tesselators[worker], ready[i].textured);
            for (auto& report : capture.takeFromThisThread()) {
                prepared.notes.push_back("report: " + report);
            }
            return prepared;
        },
        [&](std::size_t i, PreparedMesh&& prepared) {
            ifc::FaceSetGeometry& geometry = model.geometries[shown[i]];
            ReadyFaceSet& r = ready[i];
            auto const start = Clock::now();
            if (prepared.mesh) {
                // Each back end numbers its meshes in the order it gets them: alike.
                std::string const name = entityOf(geometry);
                for (demo::DemoBackEnd* const backEnd : backEnds) {
                    r.mesh = backEnd->addMesh(prepared.mesh, name);
                }
                r.triangles = prepared.mesh->triangles.size();
                r.vertices = prepared.mesh->positions.size();
            }
            r.origin = prepared.origin;
            r.times = prepared.times;
            r.times.add(Stage::draw, millisecondsSince(start));
            r.stats = prepared.stats;
            r.notes.insert(r.notes.end(), prepared.notes.begin(), prepared.notes.end());
            if (std::string const left = leftOutBy(r.stats); !left.empty()) {
                r.notes.push_back("left out: " + left);
            }
            releaseLists(geometry);
            stage.step = i + 1;
            stage.steps = shown.size();
            stage.unit = "face set";
            progress.update("drawing", i + 1, shown.size(), "face sets");
        });

    // Every item an instance of its face set, placed on every thread into its own slot, then handed to the back
    // ends in file order. An item's appearance is its style's (the style's name for the material) with what its face
    // set adds; each pair that items use is given to the back ends once, beforehand, and they number them alike,
    // since each gets the same calls.
    std::size_t const styleSlots = model.styles.size() + 1; // [0]: unstyled
    std::vector<std::optional<demo::Appearance>> styleLooks(styleSlots);
    std::map<std::pair<std::size_t, std::uint32_t>, demo::AppearanceId> appearanceIds;
    std::vector<demo::AppearanceId> itemAppearances;
    itemAppearances.reserve(itemCount);
    std::pair<std::size_t, std::uint32_t> previous{std::numeric_limits<std::size_t>::max(), 0};
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            std::size_t const style = item.style ? *item.style + 1 : 0;
            std::uint32_t const look = ready[slotOf[item.geometry]].look;
            if (std::pair{style, look} == previous) { // neighbouring items mostly look alike
                itemAppearances.push_back(itemAppearances.back());
                continue;
            }
            previous = {style, look};
            auto const [it, inserted] = appearanceIds.try_emplace({style, look}, 0);
            if (!inserted) {
                itemAppearances.push_back(it->second);
                continue;
            }
            if (!styleLooks[style]) {
                styleLooks[style] = appearanceOfStyle(style == 0 ? nullptr : &model.styles[style - 1]);
            }
            demo::Appearance appearance = *styleLooks[style];
            appearance.doubleSided = looks[look].doubleSided;
            if (looks[look].opacity >= 0) {
                appearance.opacity = looks[look].opacity;
            }
            appearance.texture = looks[look].texture;
            for (demo::DemoBackEnd* const backEnd : backEnds) {
                it->second = backEnd->addAppearance(appearance);
            }
            itemAppearances.push_back(it->second);
        }
    }
    std::vector<std::size_t> firstItem(model.products.size() + 1, 0);
    for (std::size_t p = 0; p < model.products.size(); ++p) {
        firstItem[p + 1] = firstItem[p] + model.products[p].items.size();
    }
    enum class Placement : std::uint8_t { nothingToDraw, placed, notPlaceable };
    stage = "placing the items of " + fileName;
    std::vector<demo::Instance> instances(itemCount);
    std::vector<Placement> placements(itemCount, Placement::nothingToDraw);
    std::atomic<std::size_t> itemsPlaced{0};
    auto const placeStart = Clock::now();
    demo::parallelFor(model.products.size(), threads, [&](std::size_t p, unsigned worker) {
        ifc::Product const& product = model.products[p];
        std::string const name = label(product);
        std::string const shortName = identity(product);
        for (std::size_t i = 0; i < product.items.size(); ++i) {
            ifc::GeometryItem const& item = product.items[i];
            ReadyFaceSet const& r = ready[slotOf[item.geometry]];
            std::size_t const slot = firstItem[p] + i;
            demo::Instance& instance = instances[slot];
            if (!r.mesh) {
                instance.mesh = std::numeric_limits<demo::MeshId>::max(); // drawn by no back end
                continue;
            }
            instance.mesh = *r.mesh;
            instance.appearance = itemAppearances[slot];
            instance.world = instanceMatrix(r.origin, worldMatrix(item.transform, model.lengthUnitInMetres, shift));
            // The name goes into the output once, with the first item; the others are told by type and number.
            instance.name = product.items.size() == 1 ? name
                            : i == 0                  ? name + " item 1"
                                                      : shortName + " item " + std::to_string(i + 1);
            placements[slot] = demo::isPlaceable(instance.world) ? Placement::placed : Placement::notPlaceable;
        }
        std::size_t const done = itemsPlaced += product.items.size();
        if (worker == 0) { // the calling thread: the only one that may print
            progress.update("placing", done, itemCount, "items");
        }
    });
    progress.update("placing", itemCount, itemCount, "items");
    for (std::size_t b = 0; b < backEnds.size(); ++b) {
        if (b + 1 < backEnds.size()) {
            backEnds[b]->drawInstances(std::span<demo::Instance const>(instances));
        } else {
            backEnds[b]->drawInstances(std::move(instances)); // the last one takes the names over
        }
    }
    instances = {};
    progress.finish();
    double const placeMs = millisecondsSince(placeStart);
    double const drawMs = millisecondsSince(drawStart);

    StageTimes allTimes;
    allTimes.add(Stage::draw, placeMs);
    std::size_t allTriangles = 0;
    std::size_t allVertices = 0;
    std::size_t number = 0;
    for (std::size_t p = 0; p < model.products.size(); ++p) {
        ifc::Product const& product = model.products[p];
        if (product.items.empty()) {
            continue;
        }
        ++number;
        StageTimes times;
        std::size_t triangles = 0;
        std::size_t vertices = 0;
        bool repeated = false;
        std::vector<std::string> notes;
        for (std::size_t i = 0; i < product.items.size(); ++i) {
            ifc::GeometryItem const& item = product.items[i];
            ifc::FaceSetGeometry const& geometry = model.geometries[item.geometry];
            ReadyFaceSet& r = ready[slotOf[item.geometry]];
            std::string const where = entityOf(geometry);
            if (!r.printed) {
                r.printed = true;
                times += r.times;
                for (auto const& note : r.notes) {
                    notes.push_back(where + ": " + note);
                }
            } else {
                repeated = true;
            }
            Placement const placement = placements[firstItem[p] + i];
            if (placement == Placement::notPlaceable) {
                notes.push_back(where + ": not drawn: its placement is singular or not finite");
            } else if (placement == Placement::placed) {
                triangles += r.triangles;
                vertices += r.vertices;
            }
        }

        // One item, even when a solid gave a set of flat faces and one of round sides, is named as such.
        std::string what = entityOf(model.geometries[product.items[0].geometry]);
        for (ifc::GeometryItem const& item : product.items) {
            if (entityOf(model.geometries[item.geometry]) != what) {
                what = std::to_string(product.items.size()) + " face sets";
                break;
            }
        }
        if (product.isType) {
            what += " (type object: at its mapping origin)";
        }
        char index[16];
        std::snprintf(index, sizeof index, "%5zu  ", number);
        bool const ran = std::find(times.ran.begin(), times.ran.end(), true) != times.ran.end();
        out << index << label(product) << ": " << what << ", " << plural(triangles, "triangle", "triangles") << ", "
            << plural(vertices, "vertex", "vertices") << "  ["
            << (repeated ? (ran ? "instance, " + stageTimes(times) : std::string("instance")) : stageTimes(times))
            << "]\n";
        for (auto const& note : notes) {
            out << "         " << note << '\n';
        }
        allTimes += times;
        allTriangles += triangles;
        allVertices += vertices;
    }
    std::size_t degenerate = 0;
    for (ReadyFaceSet const& r : ready) {
        degenerate += r.stats.degenerateTriangles;
    }

    out << "\n  " << plural(number, "element", "elements") << ", " << plural(itemCount, "item", "items") << ", "
        << plural(allTriangles, "triangle", "triangles") << ", " << plural(allVertices, "vertex", "vertices") << "  ["
        << stageTimes(allTimes) << "]\n";
    out << "  " << plural(shown.size(), "face set", "face sets") << " made ready once each for "
        << plural(itemCount, "instance", "instances") << "; zero-area triangles not written: " << degenerate
        << "; draw stage " << milliseconds(drawMs) << " ms on " << plural(threads, "thread", "threads") << "\n";

    if (allTriangles == 0) {
        // Items there were, but every face dropped out: as for a file without drawable items, nothing is written.
        err << "zetdraw-view: " << fileName << " holds no geometry that can be drawn: "
            << nothingDrawnReasons(ready, static_cast<std::size_t>(std::count(placements.begin(), placements.end(),
                                                                              Placement::notPlaceable)))
            << ": nothing written\n";
        for (std::filesystem::path const& folder : madeFolders) {
            std::error_code ignored;
            std::filesystem::remove(folder, ignored); // only when empty
        }
        return exitNoGeometry;
    }

    bool ok = true;
    std::vector<std::string> written;
    if (options.writeGlb) {
        stage = "writing " + glbPath.string();
        std::string error;
        auto const start = Clock::now();
        std::string const writing = "writing " + glbPath.filename().string();
        bool const done = glb.write(glbPath, error, [&](std::uint64_t at, std::uint64_t total) {
            progress.update(writing, at, total, "MiB", std::uint64_t{1} << 20);
        });
        progress.finish();
        if (done) {
            out << "  glb: " << (options.flatten ? "flattened, " : "") << "written "
                << milliseconds(millisecondsSince(start)) << " ms\n";
            written.push_back(glbPath.string() + " (" + sizeOf(glbPath) + ")");
        } else {
            err << "zetdraw-view: " << error << "\n";
            ok = false;
        }
    }
    if (options.writePng) {
        stage = "rendering the picture of " + fileName;
        std::string error;
        auto const start = Clock::now();
        std::optional<demo::Image> image = renderer.render(
            error, [&](std::uint64_t at, std::uint64_t total) { progress.update("rendering", at, total, "steps"); });
        progress.finish();
        if (image) {
            out << "  png: rendered offscreen with OSMesa " << milliseconds(millisecondsSince(start)) << " ms\n";
            auto const encodeStart = Clock::now();
            stage = "writing " + pngPath.string();
            std::string const writing = "writing " + pngPath.filename().string();
            bool const done = demo::writePng(pngPath, *image, error, [&](std::uint64_t rows, std::uint64_t total) {
                progress.update(writing, rows, total, "rows");
            });
            progress.finish();
            if (done) {
                out << "  png: encoded and written " << milliseconds(millisecondsSince(encodeStart)) << " ms\n";
                written.push_back(pngPath.string() + " (" + std::to_string(image->width) + "x" +
                                  std::to_string(image->height) + ", " + sizeOf(pngPath) + ")");
            } else {
                err << "zetdraw-view: " << error << "\n";
                ok = false;
            }
        } else {
            err << "zetdraw-view: " << error << "\n";
            ok = false;
        }
    }
    out << "  peak memory " << ifc::describeMemorySize(ifc::peakResidentMemory()) << " of a budget of "
        << ifc::describeMemorySize(effectiveBudget(options)) << "\n\n";
    for (auto const& path : written) {
        out << "wrote " << path << '\n';
    }
    return ok ? exitWritten : exitOutputFailed;
}

} // namespace

int runViewer(ViewerOptions const& options, std::ostream& out, std::ostream& err)
{
    RunStage stage;
    try {
        return run(options, out, err, stage);
    } catch (std::bad_alloc const&) {
        // Unwinding has freed what the run held (progress lines are ended); the stage says where memory ran out.
        err << "zetdraw-view: out of memory while " << stage.text() << ": the run needs more than its budget of "
            << ifc::describeMemorySize(effectiveBudget(options)) << " (--max-memory; peak resident so far "
            << ifc::describeMemorySize(ifc::peakResidentMemory()) << ")\n";
        return stage.makingOutput ? exitOutputFailed : exitBadInput;
    }
}

} // namespace zet::viewer
