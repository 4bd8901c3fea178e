#include "Viewer.h"

#include "GlbWriter.h"
#include "Ifc/Memory/MemoryBudget.h"
#include "Ifc/Step/StepString.h"
#include "OffscreenRenderer.h"
#include "ProgressLine.h"
#include "PropertiesWriter.h"
#include "SceneHandOver.h"
#include "SceneTypes.h"

#include <Scene/IfcMapping.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace zet::viewer {

namespace {

using Clock = std::chrono::steady_clock;
using scene::Scene;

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
std::string stageTimes(scene::StageTimes const& times)
{
    std::string text;
    for (std::size_t i = 0; i < scene::meshStageCount; ++i) {
        if (times.ran[i]) {
            text += (text.empty() ? "" : ", ") + std::string(scene::meshStageName(static_cast<scene::MeshStage>(i))) +
                    " " + milliseconds(times.milliseconds[i]);
        }
    }
    return text.empty() ? "nothing ran" : text + " ms";
}

// What packing left out of a face set, if anything.
std::string leftOutBy(scene::MeshStats const& stats)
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

// The budget in force: the cap the program set, or a lower one it was started under (ulimit -v).
std::uint64_t effectiveBudget(ViewerOptions const& options)
{
    std::uint64_t const cap = ifc::addressSpaceCap();
    return cap != 0 ? std::min(cap, memoryBudget(options)) : memoryBudget(options);
}

// ": the run needs more than its budget of 4 GiB (--max-memory; peak resident so far 1 GiB)".
std::string overBudget(ViewerOptions const& options)
{
    return ": the run needs more than its budget of " + ifc::describeMemorySize(effectiveBudget(options)) +
           " (--max-memory; peak resident so far " + ifc::describeMemorySize(ifc::peakResidentMemory()) + ")";
}

// Why nothing was drawn, counted: "3 face sets gave no triangles (12 triangles of zero area ...); 1 item not placed".
std::string nothingDrawnReasons(Scene const& scene)
{
    std::size_t empty = 0;
    scene::MeshStats all;
    for (scene::MeshInfo const& info : scene.meshes) {
        empty += info.mesh ? 0 : 1;
        all.degenerateTriangles += info.stats.degenerateTriangles;
        all.droppedTriangles += info.stats.droppedTriangles;
        all.nonFiniteTriangles += info.stats.nonFiniteTriangles;
    }
    auto const unplaceable = static_cast<std::size_t>(
        std::count_if(scene.instances.begin(), scene.instances.end(), [](scene::Instance const& instance) {
            return instance.status == scene::InstanceStatus::notPlaceable;
        }));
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

// What the run is doing, for the message should memory run out.
struct RunStage {
    std::string what;
    bool makingOutput = false; ///< from drawing on: running out then fails an output, not the input
    RunStage& operator=(std::string text)
    {
        what = std::move(text);
        return *this;
    }
};

// The scene's options for the command line's, its progress shown on `progress`.
scene::SceneOptions sceneOptions(ViewerOptions const& options, ProgressLine& progress)
{
    scene::SceneOptions result;
    result.threads = options.threads;
    result.properties = options.writeProperties;
    result.extract.includeUnusedTypeMaps = options.includeTypes;
    result.extract.includedClasses = options.includedClasses;
    if (options.excludedClasses) {
        result.extract.excludedClasses = *options.excludedClasses;
    }
    result.progress = [&progress, last = scene::Stage::reading](scene::Stage stage, std::uint64_t done,
                                                               std::uint64_t total) mutable {
        if (stage != last) {
            progress.finish();
            last = stage;
        }
        switch (stage) {
        case scene::Stage::reading:
        case scene::Stage::parsing:
            progress.update(scene::stageName(stage), done, total, "MiB", std::uint64_t{1} << 20);
            break;
        case scene::Stage::extracting:
            progress.update("extracting", done, total, "instances");
            break;
        case scene::Stage::preparing:
            progress.update("drawing", done, total, "face sets");
            break;
        case scene::Stage::placing:
            progress.update("placing", done, total, "items");
            break;
        }
        return true;
    };
    return result;
}

// Says why the file gave no scene; answers the exit status.
int reportFailure(scene::SceneResult const& result, ViewerOptions const& options, std::ostream& err)
{
    std::string const fileName = options.input.string();
    switch (result.status) {
    case scene::SceneStatus::unreadable:
        err << "zetdraw-view: cannot read " << fileName << ": " << result.message << "\n";
        break;
    case scene::SceneStatus::malformed:
        err << "zetdraw-view: " << fileName << " is not a well-formed IFC file: " << result.message << "\n";
        break;
    case scene::SceneStatus::outOfMemory:
        err << "zetdraw-view: " << result.message << overBudget(options) << "\n";
        // From preparing the meshes on, the input has been read: running out fails the outputs.
        return result.stage >= scene::Stage::preparing ? exitOutputFailed : exitBadInput;
    default:
        err << "zetdraw-view: " << result.message << "\n";
        break;
    }
    return exitBadInput;
}

void printHeader(std::ostream& out, ViewerOptions const& options, Scene const& scene)
{
    scene::SceneCounts const& counts = scene.counts;
    out << "zetdraw-view: " << options.input.string() << " ("
        << (scene.schema.empty() ? "no schema" : ifc::shortenedText(scene.schema)) << "), length unit "
        << ifc::shortenedText(scene.lengthUnitName) << " = " << scene.lengthUnitInMetres << " m\n";
    out << "  read " << kibibytes(counts.bytes) << " " << milliseconds(scene.times.read) << " ms, parse "
        << milliseconds(scene.times.parse) << " ms, extract " << milliseconds(scene.times.extract) << " ms\n";
    out << "  " << plural(counts.productsWithGeometry, "element", "elements") << " with geometry, "
        << plural(counts.faceSets, "face set", "face sets") << ", " << plural(counts.items, "item", "items") << '\n';
    // Where the colours come from, so that a grey model says why.
    auto const& sources = counts.styleSources;
    out << "  styles of the items: " << sources[1] + sources[2] << " styled, " << sources[3] << " by material, "
        << sources[4] << " by the type's material, " << sources[5] << " by class colour";
    if (sources[0] != 0) {
        out << ", " << sources[0] << " unstyled";
    }
    out << "; " << plural(counts.colourMaps, "face set", "face sets") << " with colours per face, "
        << plural(counts.textures, "texture", "textures") << '\n';
    if (!scene.leftOutByClass.empty()) {
        out << "  left out by class:";
        for (auto const& [type, count] : scene.leftOutByClass) {
            out << ' ' << ifc::shortenedText(type) << " (" << count << ")";
        }
        out << '\n';
    }
    if (!scene.skippedItemTypes.empty()) {
        out << "  not drawn:";
        for (auto const& [type, count] : scene.skippedItemTypes) {
            out << ' ' << ifc::shortenedText(type) << " (" << count << ")";
        }
        out << '\n';
    }
    if (!scene.diagnostics.empty()) {
        out << "  " << plural(scene.diagnostics.size(), "diagnostic", "diagnostics")
            << " of the reader (what the file holds that could not be used as it stands):\n";
        std::size_t const shown = std::min(scene.diagnostics.size(), diagnosticsShown);
        for (std::size_t i = 0; i < shown; ++i) {
            out << "    " << scene.diagnostics[i].toString() << '\n';
        }
        if (shown < scene.diagnostics.size()) {
            out << "    ... and " << scene.diagnostics.size() - shown << " more\n";
        }
    }
}

// A mesh this large gets a simplified version with --lod: smaller ones draw fast enough as they are.
constexpr std::uint64_t lodFrom = 1024;

// The back ends the options ask for, and where they write.
struct Outputs {
    demo::GlbWriter glb;
    demo::OffscreenRenderer renderer;
    std::vector<demo::DemoBackEnd*> backEnds;
    std::filesystem::path glbPath;
    std::filesystem::path pngPath;
    std::filesystem::path propertiesPath;
    bool writesGlb = false;

    Outputs(ViewerOptions const& options, unsigned threads)
        : glb(demo::GlbOptions{options.flatten, threads, options.gpuInstancing ? demo::gpuInstancesFrom : 0U,
                               options.compress, options.lod ? lodFrom : 0U}), renderer(renderSettings(options, threads))
    {
        if (options.writeGlb) {
            backEnds.push_back(&glb);
            writesGlb = true;
        }
        if (options.writePng && options.writeGlb) {
            renderer.drawWhatRecords(&glb); // both get the same calls: the scene is held once
        } else if (options.writePng) {
            backEnds.push_back(&renderer);
        }
        std::string const stem = options.input.stem().string();
        glbPath = options.outputDirectory / (stem + ".glb");
        pngPath = options.outputDirectory / (stem + ".png");
        propertiesPath = options.outputDirectory / (stem + ".properties.json");
    }

    static demo::RenderSettings renderSettings(ViewerOptions const& options, unsigned threads)
    {
        demo::RenderSettings settings;
        settings.width = options.width;
        settings.height = options.height;
        settings.threads = threads;
        settings.showBackFaces = options.showBackFaces;
        settings.view = options.view;
        settings.frameAll = options.frameAll;
        settings.edges = options.edges;
        return settings;
    }
};

// With `list`, one line per element with geometry (what it shows, its triangles, the stages of its face sets) and
// its notes; then the totals. Without it only the totals: a model of millions of elements would print hundreds of
// megabytes, and the texts cost more than the counting.
void printElements(std::ostream& out, Scene const& scene, demo::HandedOver const& handed, unsigned threads,
                   bool list)
{
    std::vector<bool> printed(scene.meshes.size(), false); // its stages and notes go with the first element
    scene::StageTimes allTimes;
    allTimes.add(scene::MeshStage::draw, handed.placeMs);
    std::size_t allTriangles = 0;
    std::size_t allVertices = 0;
    std::size_t number = 0;
    for (std::uint32_t p = 0; p < scene.products.size(); ++p) {
        scene::Product const& product = scene.products[p];
        if (product.instanceCount == 0) {
            continue;
        }
        ++number;
        scene::StageTimes times;
        std::size_t triangles = 0;
        std::size_t vertices = 0;
        bool repeated = false;
        std::vector<std::string> notes;
        for (scene::Instance const& instance : scene.instancesOf(p)) {
            scene::MeshInfo const& info = scene.meshes[instance.mesh];
            if (!printed[instance.mesh]) {
                printed[instance.mesh] = true;
                times += handed.meshTimes[instance.mesh];
                if (list) {
                    for (auto const& note : info.notes) {
                        notes.push_back(info.source + ": " + note);
                    }
                    if (std::string const left = leftOutBy(info.stats); !left.empty()) {
                        notes.push_back(info.source + ": left out: " + left);
                    }
                }
            } else {
                repeated = true;
            }
            if (instance.status == scene::InstanceStatus::notPlaceable) {
                if (list) {
                    notes.push_back(info.source + ": not drawn: its placement is singular or not finite");
                }
            } else if (instance.status == scene::InstanceStatus::drawn) {
                triangles += info.mesh->triangles.size();
                vertices += info.mesh->positions.size();
            }
        }
        allTimes += times;
        allTriangles += triangles;
        allVertices += vertices;
        if (!list) {
            continue;
        }

        // One item, even when a solid gave a set of flat faces and one of round sides, is named as such.
        auto const items = scene.instancesOf(p);
        std::string what = scene.meshes[items[0].mesh].source;
        for (scene::Instance const& instance : items) {
            if (scene.meshes[instance.mesh].source != what) {
                what = std::to_string(items.size()) + " face sets";
                break;
            }
        }
        if (product.isType) {
            what += " (type object: at its mapping origin)";
        }
        char index[16];
        std::snprintf(index, sizeof index, "%5zu  ", number);
        bool const ran = std::find(times.ran.begin(), times.ran.end(), true) != times.ran.end();
        out << index << demo::productLabel(product) << ": " << what << ", " << plural(triangles, "triangle", "triangles") << ", "
            << plural(vertices, "vertex", "vertices") << "  ["
            << (repeated ? (ran ? "instance, " + stageTimes(times) : std::string("instance")) : stageTimes(times))
            << "]\n";
        for (auto const& note : notes) {
            out << "         " << note << '\n';
        }
    }
    double const drawMs = scene.times.prepare + handed.placeMs;
    out << (list ? "\n  " : "  ") << plural(number, "element", "elements") << ", " << plural(scene.counts.items, "item", "items")
        << ", " << plural(allTriangles, "triangle", "triangles") << ", " << plural(allVertices, "vertex", "vertices")
        << "  [" << stageTimes(allTimes) << "]\n";
    out << "  " << plural(scene.meshes.size(), "face set", "face sets") << " made ready once each for "
        << plural(scene.counts.items, "instance", "instances")
        << "; zero-area triangles not written: " << scene.counts.degenerateTriangles << "; draw stage "
        << milliseconds(drawMs) << " ms on " << plural(threads, "thread", "threads") << "\n";
}

// The picture's outcome: what to print, and whether its file was written.
struct PictureOutcome {
    std::string report;  // lines for the standard output
    std::string error;   // empty when the picture was written
    std::string written; // the "wrote" entry
};

// How far the picture is, for the progress line of the thread that prints.
struct PictureProgress {
    std::atomic<std::uint64_t> steps{0}; // of the render
    std::atomic<std::uint64_t> totalSteps{0};
    std::atomic<std::uint64_t> rows{0}; // of the file, once rendered
    std::atomic<std::uint64_t> totalRows{0};
    std::atomic<bool> cancelled{false}; // the run ends early: no file to write
    std::function<void()> shown;        // when the picture is made on the thread that prints: shows the steps
};

// The rows of the picture that are final, told by the painters, waited for by the writer.
class RowsFinal {
public:
    void tell(int rows)
    {
        {
            std::lock_guard const lock(mutex_);
            rows_ = std::max(rows_, static_cast<std::uint64_t>(rows));
        }
        changed_.notify_all();
    }
    // No more rows come: the render failed, or ended by an exception.
    void end()
    {
        {
            std::lock_guard const lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
    }
    bool waitFor(std::uint64_t rows)
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rows_ >= rows || ended_; });
        return rows_ >= rows;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t rows_ = 0;
    bool ended_ = false;
};

// Renders the picture and writes it, the file encoded on a thread of its own as the bands come done from the top;
// runs on a thread of its own while the .glb is written (both read the scene, which no longer changes), so it
// prints nothing itself.
PictureOutcome makePicture(Outputs& outputs, PictureProgress& at)
{
    PictureOutcome outcome;
    demo::Image image = outputs.renderer.blankPicture();
    RowsFinal rows;
    std::string pngError;
    auto const encode = [&] {
        return demo::writePng(
            outputs.pngPath, image, pngError,
            [&at](std::uint64_t done, std::uint64_t total) {
                at.totalRows = total;
                at.rows = done;
            },
            [&rows, &at](std::uint64_t needed) { return !at.cancelled && rows.waitFor(needed); });
    };
    std::future<bool> encoded;
    try {
        encoded = std::async(std::launch::async, encode);
    } catch (std::system_error const&) {
        // No thread: the file is written once the picture is rendered.
    }
    struct EndRows { // the writer waits for no rows once the render is left, also by an exception
        RowsFinal& rows;
        ~EndRows() { rows.end(); }
    };
    auto const start = Clock::now();
    bool rendered = false;
    {
        EndRows const ending{rows};
        rendered = outputs.renderer.render(
            image, outcome.error,
            [&at](std::uint64_t done, std::uint64_t total) {
                at.totalSteps = total;
                at.steps = done;
                if (at.shown) {
                    at.shown();
                }
            },
            [&rows](int done) { rows.tell(done); });
    }
    double const renderMs = millisecondsSince(start);
    auto const renderEnd = Clock::now();
    bool const written = encoded.valid() ? encoded.get() : rendered && !at.cancelled && encode();
    if (!rendered) {
        return outcome; // the render's message, not the writer's account of it
    }
    outcome.report = "  png: rendered offscreen with OSMesa " + milliseconds(renderMs) + " ms\n";
    if (!written) {
        outcome.error = at.cancelled ? "the run ended before " + outputs.pngPath.string() + " was written" : pngError;
        return outcome;
    }
    outcome.report += "  png: encoded as the bands were drawn, written " + milliseconds(millisecondsSince(renderEnd)) +
                      " ms after the render\n";
    outcome.written = outputs.pngPath.string() + " (" + std::to_string(image.width) + "x" +
                      std::to_string(image.height) + ", " + sizeOf(outputs.pngPath) + ")";
    return outcome;
}

// The picture made on a thread of its own, or on the calling one when no thread can start.
class PictureJob {
public:
    // With `aside`, the picture is made on a thread of its own from now on; else on the calling thread when asked
    // for.
    PictureJob(Outputs& outputs, bool aside) : outputs_(outputs)
    {
        try {
            if (aside) {
                future_ = std::async(std::launch::async, [this] { return makePicture(outputs_, progress_); });
            }
        } catch (std::system_error const&) {
            // No thread: made when asked for.
        }
    }
    // A run left early (an exception) writes no picture after it, and waits for the thread.
    ~PictureJob()
    {
        progress_.cancelled = true;
        if (future_.valid()) {
            future_.wait();
        }
    }
    PictureJob(PictureJob const&) = delete;
    PictureJob& operator=(PictureJob const&) = delete;

    // Waits for the picture, showing its progress on `progress`; rethrows what its thread threw.
    PictureOutcome wait(ProgressLine& progress, std::string const& pngName)
    {
        // What the thread did while the .glb was written shows as done, with what it still does.
        std::string const writing = "writing " + pngName;
        bool rendered = false; // the render's line is ended
        auto const show = [&] {
            bool const png = progress_.totalRows > 0;
            if (!rendered && progress_.totalSteps > 0) {
                std::uint64_t const total = progress_.totalSteps;
                progress.update("rendering", png ? total : progress_.steps.load(), total, "steps");
            }
            if (png) {
                rendered = true;
                progress.update(writing, progress_.rows, progress_.totalRows, "rows");
            }
        };
        if (!future_.valid()) {
            progress_.shown = show; // made here: the render tells of its steps on this thread
            PictureOutcome outcome = makePicture(outputs_, progress_);
            show();
            progress.finish();
            return outcome;
        }
        while (future_.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            show();
        }
        show();
        progress.finish();
        return future_.get();
    }

private:
    Outputs& outputs_;
    PictureProgress progress_;
    std::future<PictureOutcome> future_;
};

// A scene of this many instances or more is rendered after its .glb is written, not while, and on the calling
// thread: the memory of the two would add up, the render's lists taking fresh memory on a thread of its own rather
// than what the writer gave back (some 55 MB for a million instances, whose run must stay within 500 MB), while
// the render, not the writer, takes most of the time there.
constexpr std::size_t pictureBesideGlbBelow = std::size_t{1} << 18;

// Writes the files the options ask for, the picture on a thread of its own while the others are written; false
// when one failed (said on `err`). What was written goes to `written`. Reports and errors come in the order of
// the files: .glb, .png, properties.
bool writeOutputs(ViewerOptions const& options, Scene const& scene, Outputs& outputs, ProgressLine& progress,
                  RunStage& stage, std::ostream& out, std::ostream& err, std::vector<std::string>& written)
{
    std::string const fileName = options.input.string();
    std::optional<PictureJob> picture;
    bool const together = scene.instances.size() < pictureBesideGlbBelow;
    if (options.writePng && together) {
        picture.emplace(outputs, true);
    }
    std::string glbReport;
    std::string glbError;
    bool glbDone = false;
    if (options.writeGlb) {
        stage = "writing " + outputs.glbPath.string() + (options.writePng ? " and rendering the picture" : "");
        auto const start = Clock::now();
        std::string const writing = "writing " + outputs.glbPath.filename().string();
        glbDone = outputs.glb.write(outputs.glbPath, glbError, [&](std::uint64_t at, std::uint64_t total) {
            progress.update(writing, at, total, "MiB", std::uint64_t{1} << 20);
        });
        progress.finish();
        if (glbDone) {
            glbReport = std::string("  glb: ") + (options.flatten ? "flattened, " : "") + "written " +
                        milliseconds(millisecondsSince(start)) + " ms\n";
        }
    }
    std::string propertiesReport;
    std::string propertiesError;
    bool propertiesDone = false;
    if (options.writeProperties) {
        stage = "writing " + outputs.propertiesPath.string();
        auto const start = Clock::now();
        propertiesDone = demo::writeProperties(outputs.propertiesPath, scene, propertiesError);
        if (propertiesDone) {
            propertiesReport = "  properties: written " + milliseconds(millisecondsSince(start)) + " ms\n";
        }
    }
    std::optional<PictureOutcome> image;
    if (options.writePng && !together) {
        picture.emplace(outputs, false); // on this thread, whose heap the writer's freed memory went back to
    }
    if (picture) {
        stage = "rendering the picture of " + fileName;
        image = picture->wait(progress, outputs.pngPath.filename().string());
    }

    bool ok = true;
    auto const tell = [&](bool wanted, bool done, std::string const& report, std::string const& error,
                          std::string const& entry) {
        if (!wanted) {
            return;
        }
        out << report;
        if (done) {
            written.push_back(entry);
        } else {
            err << "zetdraw-view: " << error << "\n";
            ok = false;
        }
    };
    tell(options.writeGlb, glbDone, glbReport, glbError,
         glbDone ? outputs.glbPath.string() + " (" + sizeOf(outputs.glbPath) + ")" : std::string());
    if (image) {
        tell(true, image->error.empty(), image->report, image->error, image->written);
    }
    tell(options.writeProperties, propertiesDone, propertiesReport, propertiesError,
         propertiesDone ? outputs.propertiesPath.string() + " (" + sizeOf(outputs.propertiesPath) + ")"
                        : std::string());
    return ok;
}

// Runs the viewer, keeping `stage` up to date: the scene, its printout, the back ends, the files.
int run(ViewerOptions const& options, std::ostream& out, std::ostream& err, RunStage& stage, HeldAtEnd* keep)
{
    std::string const fileName = options.input.string();
    stage = "converting " + fileName;
    ProgressLine progress(err, !options.quiet, standardErrorIsTerminal(), options.progressAfter);
    // On the heap, so that a caller may take them at the end instead of waiting for millions of frees.
    auto const converted =
        std::make_shared<scene::SceneResult>(scene::openScene(options.input, sceneOptions(options, progress)));
    scene::SceneResult const& result = *converted;
    progress.finish();
    if (!result.scene) {
        return reportFailure(result, options, err);
    }
    Scene const& scene = *result.scene;

    printHeader(out, options, scene);
    if (scene.counts.items == 0) {
        err << "zetdraw-view: " << fileName << " holds no geometry that can be drawn";
        if (!scene.skippedItemTypes.empty()) {
            err << " (its products' items are all listed under \"not drawn\")";
        }
        if (!scene.diagnostics.empty()) {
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
    math::_3d::Vector const& shift = scene.originShift;
    if (shift.x != 0.0 || shift.y != 0.0 || shift.z != 0.0) {
        // Whole metres print as integers up to 15 digits; beyond that, with an exponent rather than 300 digits.
        char moved[128];
        std::snprintf(moved, sizeof moved, "(%.15g, %.15g, %.15g)", shift.x, shift.y, shift.z);
        out << "  moved by " << moved << " m to the origin: the back ends draw in 32-bit floats\n";
    }
    out << '\n';

    stage = "drawing " + fileName;
    stage.makingOutput = true;
    unsigned const threads = options.threads == 0 ? demo::defaultThreadCount() : options.threads;
    auto const madeOutputs = std::make_shared<Outputs>(options, threads);
    Outputs& outputs = *madeOutputs;
    if (options.writePng) {
        outputs.renderer.startContexts(); // made while the scene is handed over
    }
    demo::HandedOver const handed =
        demo::handOver(scene, outputs.backEnds, outputs.writesGlb ? &outputs.glb : nullptr, threads);
    printElements(out, scene, handed, threads, !options.quiet);
    if (scene.counts.triangles == 0) {
        // Items there were, but every face dropped out: as for a file without drawable items, nothing is written.
        err << "zetdraw-view: " << fileName << " holds no geometry that can be drawn: " << nothingDrawnReasons(scene)
            << ": nothing written\n";
        for (std::filesystem::path const& folder : madeFolders) {
            std::error_code ignored;
            std::filesystem::remove(folder, ignored); // only when empty
        }
        return exitNoGeometry;
    }

    std::vector<std::string> written;
    bool const ok = writeOutputs(options, scene, outputs, progress, stage, out, err, written);
    out << "  peak memory " << ifc::describeMemorySize(ifc::peakResidentMemory()) << " of a budget of "
        << ifc::describeMemorySize(effectiveBudget(options)) << "\n\n";
    for (auto const& path : written) {
        out << "wrote " << path << '\n';
    }
    // Only after a complete run: then the renderer's painters have gone with its render, and no thread of the
    // back ends is left waiting.
    if (keep != nullptr && ok) {
        keep->reserve(keep->size() + 2);
        keep->push_back(madeOutputs); // the back ends point into the scene: freed first
        keep->push_back(converted);
    }
    return ok ? exitWritten : exitOutputFailed;
}

} // namespace

int runViewer(ViewerOptions const& options, std::ostream& out, std::ostream& err, HeldAtEnd* keep)
{
    RunStage stage;
    try {
        return run(options, out, err, stage, keep);
    } catch (std::bad_alloc const&) {
        // Unwinding has freed what the run held (progress lines are ended); the stage says where memory ran out.
        err << "zetdraw-view: out of memory while " << stage.what << overBudget(options) << "\n";
        return stage.makingOutput ? exitOutputFailed : exitBadInput;
    }
}

} // namespace zet::viewer
