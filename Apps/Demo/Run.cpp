/*
 * Builds the sample, sends each element through the selected back ends and prints what happened to
 * it, then writes the files. Elements are handed over one at a time between beginElement and
 * endElement, and the back ends gather them until the loop is done; only then are the glTF file
 * written and the picture rendered. Timings, library reports and element statistics are collected
 * along the way for the printout. A failed output is noted and the other is still attempted, and
 * the result shows up in the exit status.
 */
#include "Run.h"

#include "DemoScene.h"
#include "ExitStatus.h"
#include "GlbWriter.h"
#include "OffscreenRenderer.h"

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace zet::demo {

namespace {

using Clock = std::chrono::steady_clock;

// Clock is steady_clock, so a change of the system time during a run cannot distort a duration or
// make it negative.
double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One line of the printout: the operation, then its time in a right-hand column.
void printStage(std::ostream& out, std::string const& operation, double milliseconds)
{
    // The indent counts towards the column: a 20-character operation makes a line of 26, which
    // gets 74 spaces. Text that already reaches column 100 gets a single space, so its time shifts
    // right but never runs into it.
    constexpr std::size_t column = 100;
    std::string line = "      " + operation;
    line.append(line.size() < column ? column - line.size() : 1, ' ');
    char time[32];
    std::snprintf(time, sizeof time, "%9.3f ms", milliseconds);
    out << line << time << '\n';
}

// Builds the summary from the counts a back end reports. Meshes and polygons can both be present
// and are then joined by a comma; the remarks on omitted data follow only where there is something
// to tell.
std::string whatArrived(ElementStats const& stats)
{
    std::string text;
    if (stats.meshes > 0) {
        text = std::to_string(stats.triangles) + " triangles, " + std::to_string(stats.vertices) + " vertices";
    }
    if (stats.polygons > 0) {
        text += (text.empty() ? "" : ", ") + std::to_string(stats.polygons) +
                (stats.polygons == 1 ? " polygon of " : " polygons of ") + std::to_string(stats.loops) + " loops, " +
                std::to_string(stats.points) + " points";
    }
    // This has to be tested before the remarks are appended, since they would make the text
    // non-empty and hide that nothing arrived.
    if (text.empty()) {
        text = "nothing drawn";
    }
    if (stats.degenerateTriangles > 0) {
        text += " (" + std::to_string(stats.degenerateTriangles) + " more of zero area not written)";
    }
    if (stats.droppedTriangles > 0) {
        text += "; " + std::to_string(stats.droppedTriangles) + " triangles left out for indices out of range";
    }
    if (stats.droppedNormals) {
        text += "; normals left out (not one per vertex)";
    }
    if (stats.droppedTexCoords) {
        text += "; texture coordinates left out (not one per vertex)";
    }
    return text;
}

// The size is only for the printout, so a failed query gives a question mark instead of an
// exception.
std::string sizeOf(std::filesystem::path const& path)
{
    std::error_code error;
    auto const bytes = std::filesystem::file_size(path, error);
    if (error) {
        return "?";
    }
    // Rounds up to whole KiB: 1 byte gives 1, 1024 give 1 and 1025 give 2, so only an empty file
    // shows as 0.
    return std::to_string((bytes + 1023) / 1024) + " KiB";
}

} // namespace

// Returns exitWritten when each requested output was written, otherwise exitOutputFailed. Progress
// goes to out and failures to err. options.help is not looked at here.
int run(Options const& options, std::ostream& out, std::ostream& err)
{
    std::error_code directoryError;
    // Creates missing parent directories too. A directory that already exists is not an error, so
    // repeated runs can share one.
    std::filesystem::create_directories(options.outputDirectory, directoryError);
    if (directoryError) {
        err << "zetdraw-demo: cannot make " << options.outputDirectory.string() << ": " << directoryError.message()
            << "\n";
        return exitOutputFailed;
    }
    std::filesystem::path const glbPath = options.outputDirectory / "zetdraw-demo.glb";
    std::filesystem::path const pngPath = options.outputDirectory / "zetdraw-demo.png";

    out << "zetdraw-demo: a small building fragment through ZetDraw, to "
        << (options.writeGlb && options.writePng ? "glTF and PNG" : (options.writeGlb ? "glTF" : "PNG")) << ", "
        << options.width << "x" << options.height << ", into " << options.outputDirectory.string() << "/\n\n";

    // Building is timed apart from drawing; the figure is printed after the elements as the time
    // of the whole sample.
    auto const sceneStart = Clock::now();
    std::vector<DemoElement> scene = buildDemoScene();
    double const sceneMilliseconds = millisecondsSince(sceneStart);

    GlbWriter glb;
    RenderSettings settings;
    settings.width = options.width;
    settings.height = options.height;
    settings.showBackFaces = options.showBackFaces;
    settings.view = options.view;
    settings.edges = options.edges;
    OffscreenRenderer renderer(settings);
    struct Target {
        char const* name;
        DemoBackEnd* backEnd;
    };
    // Targets hold plain pointers to glb and renderer, which live on this stack frame and outlast
    // the list. Both objects exist even if only one is selected.
    std::vector<Target> targets;
    if (options.writeGlb) {
        targets.push_back({"glb", &glb});
    }
    if (options.writePng) {
        targets.push_back({"png", &renderer});
    }

    // Set up after the scene is built, so it gathers what drawing reports; reports from building
    // already travel in element.reports.
    ReportCapture capture;
    std::size_t number = 0;
    for (DemoElement const& element : scene) {
        ++number;
        std::vector<Stage> drawn;
        ElementStats stats;
        for (auto const& target : targets) {
            // Made anew for each target because beginElement is given it by move.
            Appearance look = appearanceOf(element.material);
            // Only closed elements are drawn single-sided; an open surface such as a tube would
            // otherwise vanish where its inside faces the viewer.
            look.doubleSided = !element.closed;
            target.backEnd->beginElement(std::move(look));
            // The clock covers the library call and the back end's receiving of the geometry, not
            // beginElement or endElement.
            auto const start = Clock::now();
            std::string_view const entryPoint = drawElement(element, *target.backEnd);
            double const ms = millisecondsSince(start);
            target.backEnd->endElement();
            // Overwritten by each target, so the line printed below shows the counts of the last
            // one: the renderer's when both outputs are selected.
            stats = target.backEnd->elementStats();
            drawn.push_back({std::string(target.name) + ": " + std::string(entryPoint), ms});
        }
        std::vector<std::string> reports = element.reports;
        // take() is called once per element, after all targets have drawn it, so the reports are
        // printed under the element that caused them.
        for (auto& report : capture.take()) {
            reports.push_back(std::move(report));
        }

        auto const look = appearanceOf(element.material);
        out << std::setw(2) << number << "  " << look.name << ": " << whatArrived(stats);
        if (look.opacity < 1.0f) {
            out << " (opacity " << look.opacity << ")";
        }
        out << "; glTF metallic " << look.metallic << ", roughness " << look.roughness
            << (element.closed ? ", single-sided" : ", double-sided");
        out << '\n';
        if (!element.note.empty()) {
            out << "      (" << element.note << ")\n";
        }
        for (auto const& stage : element.stages) {
            printStage(out, stage.operation, stage.milliseconds);
        }
        for (auto const& stage : drawn) {
            printStage(out, stage.operation, stage.milliseconds);
        }
        for (auto const& report : reports) {
            out << "      report: " << report << '\n';
        }
    }
    out << '\n';
    printStage(out, "the whole sample through the library", sceneMilliseconds);

    bool ok = true;
    std::vector<std::string> written;
    if (options.writeGlb) {
        std::string error;
        auto const start = Clock::now();
        if (glb.write(glbPath, error)) {
            printStage(out, "glb: model encoded and written", millisecondsSince(start));
            written.push_back(glbPath.string() + " (" + sizeOf(glbPath) + ")");
        } else {
            err << "zetdraw-demo: " << error << "\n";
            ok = false;
        }
    }
    if (options.writePng) {
        std::string error;
        auto const start = Clock::now();
        // Rendering waits until the loop has handed over all elements. An empty result means
        // failure, with the reason in error.
        std::optional<Image> image = renderer.render(error);
        if (image) {
            printStage(out, "png: rendered offscreen with OSMesa", millisecondsSince(start));
            auto const encodeStart = Clock::now();
            if (writePng(pngPath, *image, error)) {
                printStage(out, "png: encoded and written", millisecondsSince(encodeStart));
                written.push_back(pngPath.string() + " (" + std::to_string(image->width) + "x" +
                                  std::to_string(image->height) + ", " + sizeOf(pngPath) + ")");
            } else {
                err << "zetdraw-demo: " << error << "\n";
                ok = false;
            }
        } else {
            err << "zetdraw-demo: " << error << "\n";
            ok = false;
        }
    }
    // Files that were written are listed even when the other output failed, so the list and a
    // failing exit status can appear together.
    out << '\n';
    for (auto const& path : written) {
        out << "wrote " << path << '\n';
    }
    return ok ? exitWritten : exitOutputFailed;
}

} // namespace zet::demo
