#include "Viewer.h"

#include "DemoScene.h"
#include "GlbWriter.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"
#include "Ifc/Step/StepString.h"
#include "IfcMapping.h"
#include "ItemDrawing.h"
#include "OffscreenRenderer.h"
#include "ProgressLine.h"
#include "TextureImages.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <ostream>
#include <string>
#include <string_view>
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

// Reads the whole file; absent, with a message, when it cannot be.
std::optional<std::vector<char>> readFile(std::filesystem::path const& path, std::string& error)
{
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) {
        error = code ? code.message() : (std::filesystem::exists(path, code) ? "not a regular file" : "no such file");
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::uintmax_t const size = std::filesystem::file_size(path, code);
    if (code) {
        error = code.message();
        return std::nullopt;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    stream.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    if (static_cast<std::uintmax_t>(stream.gcount()) != size) {
        error = "the file could not be read in full";
        return std::nullopt;
    }
    return buffer;
}

// The type keyword of instance #id as the file spells it ("IFCWALL"), found by a plain scan; empty when the
// instance or a keyword followed by its parameters is not there (as in a file cut off inside it).
std::string entityType(std::vector<char> const& text, std::uint64_t id)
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
        if (auto const again = readFile(path, ignored)) {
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
        // Halves first: the sum of two finite coordinates can overflow.
        centres.push_back(
            geometry.coordinates.empty()
                ? ifc::Vector3{0, 0, 0}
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

// What the back ends left out of an element, if anything.
std::string leftOutBy(demo::ElementStats const& stats)
{
    std::string text;
    if (stats.droppedTriangles > 0) {
        text += std::to_string(stats.droppedTriangles) + " triangles with indices out of range";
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
    if (stats.droppedNonFinite > 0) {
        text += (text.empty() ? "" : "; ") + plural(stats.droppedNonFinite, "mesh", "meshes") +
                " with values beyond the range of 32-bit floats";
    }
    return text;
}

// What the run is doing, for the message should memory run out: "drawing IFCWALL #12 (element 3)", and while it
// draws an element, which of its items.
struct RunStage {
    std::string what;
    std::size_t item = 0;  ///< 1-based; 0 outside the items of an element
    std::size_t items = 0; ///< the element's items

    RunStage& operator=(std::string text)
    {
        what = std::move(text);
        item = 0;
        return *this;
    }
    [[nodiscard]] std::string text() const
    {
        return item == 0 ? what : what + ", item " + std::to_string(item) + " of " + std::to_string(items);
    }
};

// Runs the viewer, keeping `stage` up to date.
int run(ViewerOptions const& options, std::ostream& out, std::ostream& err, RunStage& stage)
{
    std::string const fileName = options.input.string();
    stage = "reading " + fileName;

    auto const readStart = Clock::now();
    std::string readError;
    std::optional<std::vector<char>> buffer = readFile(options.input, readError);
    if (!buffer) {
        err << "zetdraw-view: cannot read " << fileName << ": " << readError << "\n";
        return exitBadInput;
    }
    double const readMs = millisecondsSince(readStart);
    std::uint64_t const bytes = buffer->size();

    ProgressLine progress(err, bytes >= options.progressFromBytes, standardErrorIsTerminal());
    ifc::ParseOptions parseOptions;
    parseOptions.progress = [&progress](std::uint64_t done, std::uint64_t total) {
        progress.update("parsing", done, total, "MiB", std::uint64_t{1} << 20);
    };
    stage = "parsing " + fileName;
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
    // Image textures are named relative to the IFC file.
    extractOptions.textureDirectory =
        options.input.parent_path().empty() ? std::filesystem::path(".") : options.input.parent_path();
    ifc::TessellatedModel const model = ifc::extractTessellatedModel(file, extractOptions);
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

    demo::GlbWriter glb;
    demo::RenderSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.showBackFaces = options.showBackFaces;
    demo::OffscreenRenderer renderer(settings);
    std::vector<demo::DemoBackEnd*> backEnds;
    if (options.writeGlb) {
        backEnds.push_back(&glb);
    }
    if (options.writePng) {
        backEnds.push_back(&renderer);
    }
    std::vector<generate::draw::DrawInterfaceBase*> targets(backEnds.begin(), backEnds.end());

    demo::ReportCapture capture;
    generate::draw::Tesselator tesselator;
    TextureImages textures(model.textures);
    StageTimes allTimes;
    std::size_t allTriangles = 0;
    std::size_t allVertices = 0;
    std::size_t number = 0;
    std::size_t itemsDone = 0;
    ProgressLine drawing(err, bytes >= options.progressFromBytes, standardErrorIsTerminal());
    for (ifc::Product const& product : model.products) {
        if (product.items.empty()) {
            continue;
        }
        ++number;
        StageTimes times;
        std::size_t triangles = 0;
        std::size_t vertices = 0;
        std::vector<std::string> notes;
        std::string const name = label(product);
        stage = "drawing " + identity(product) + " (element " + std::to_string(number) + ")";
        stage.items = product.items.size();
        for (std::size_t i = 0; i < product.items.size(); ++i) {
            stage.item = i + 1;
            ifc::GeometryItem const& item = product.items[i];
            ifc::FaceSetGeometry const& geometry = model.geometries[item.geometry];
            std::string const where = entityOf(geometry);
            generate::draw::Material const material = materialOf(item.style ? &model.styles[*item.style] : nullptr);
            demo::Appearance appearance = demo::appearanceOf(material);
            // The name goes into the output once, with the first item; the others are told by type and number.
            appearance.name = product.items.size() == 1 ? name
                              : i == 0                  ? name + " item 1"
                                                        : identity(product) + " item " + std::to_string(i + 1);
            // Sets the file does not declare closed are open shells: both their sides are surface.
            appearance.doubleSided = geometry.closed != true;
            if (geometry.colourMap && geometry.colourMap->opacity) {
                appearance.opacity = static_cast<float>(*geometry.colourMap->opacity);
            }
            bool textured = true;
            if (!geometry.textureMaps.empty()) {
                std::string why;
                appearance.texture = textures.imageOf(geometry.textureMaps.front(), why);
                if (!appearance.texture) {
                    textured = false;
                    notes.push_back(where + ": no texture shown (" + why + "): drawn in its colour");
                }
            }
            for (demo::DemoBackEnd* const backEnd : backEnds) {
                backEnd->beginElement(appearance);
            }
            ItemResult result = drawItem(geometry, worldMatrix(item.transform, model.lengthUnitInMetres, shift),
                                         tesselator, targets, textured);
            std::string dropped;
            for (demo::DemoBackEnd* const backEnd : backEnds) {
                backEnd->endElement();
                if (dropped.empty()) {
                    dropped = leftOutBy(backEnd->elementStats());
                }
            }
            for (auto& note : result.notes) {
                notes.push_back(where + ": " + note);
            }
            if (!dropped.empty()) {
                notes.push_back(where + ": left out by the back ends: " + dropped);
            }
            times += result.times;
            triangles += result.triangles;
            vertices += result.vertices;
            drawing.update("drawing", ++itemsDone, itemCount, "items");
        }
        for (auto& report : capture.take()) {
            notes.push_back("report: " + report);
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
        out << index << name << ": " << what << ", " << plural(triangles, "triangle", "triangles") << ", "
            << plural(vertices, "vertex", "vertices") << "  [" << stageTimes(times) << "]\n";
        for (auto const& note : notes) {
            out << "         " << note << '\n';
        }
        allTimes += times;
        allTriangles += triangles;
        allVertices += vertices;
    }
    drawing.finish();

    out << "\n  " << plural(number, "element", "elements") << ", " << plural(itemCount, "item", "items") << ", "
        << plural(allTriangles, "triangle", "triangles") << ", " << plural(allVertices, "vertex", "vertices") << "  ["
        << stageTimes(allTimes) << "]\n";

    bool ok = true;
    std::vector<std::string> written;
    if (options.writeGlb) {
        stage = "writing " + glbPath.string();
        std::string error;
        auto const start = Clock::now();
        if (glb.write(glbPath, error)) {
            out << "  glb: encoded and written " << milliseconds(millisecondsSince(start)) << " ms\n";
            written.push_back(glbPath.string());
        } else {
            err << "zetdraw-view: " << error << "\n";
            ok = false;
        }
    }
    if (options.writePng) {
        stage = "rendering the picture of " + fileName;
        std::string error;
        auto const start = Clock::now();
        std::optional<demo::Image> image = renderer.render(error);
        if (image) {
            out << "  png: rendered offscreen with OSMesa " << milliseconds(millisecondsSince(start)) << " ms\n";
            stage = "writing " + pngPath.string();
            auto const encodeStart = Clock::now();
            if (demo::writePng(pngPath, *image, error)) {
                out << "  png: encoded and written " << milliseconds(millisecondsSince(encodeStart)) << " ms\n";
                written.push_back(pngPath.string() + " (" + std::to_string(image->width) + "x" +
                                  std::to_string(image->height) + ")");
            } else {
                err << "zetdraw-view: " << error << "\n";
                ok = false;
            }
        } else {
            err << "zetdraw-view: " << error << "\n";
            ok = false;
        }
    }
    out << '\n';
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
        err << "zetdraw-view: out of memory while " << stage.text() << "\n";
        return exitBadInput;
    }
}

} // namespace zet::viewer
