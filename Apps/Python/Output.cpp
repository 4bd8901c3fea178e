// What leaves a scene for files: the viewer's own back ends and its command, run from Python with the GIL released.

#include "Bindings.h"

#include "ExitStatus.h"
#include "GlbWriter.h"
#include "Viewer.h"
#include "ViewerOptions.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <Scene/ZetScene.h>

#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

namespace py = pybind11;

namespace zet::python {
namespace {

/// zetdraw-view's main: the same options, output and exit statuses.
int runViewer(std::vector<std::string> const& arguments)
{
    std::vector<char const*> pointers;
    pointers.reserve(arguments.size());
    for (auto const& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    auto const parsed = viewer::parseViewerOptions(pointers);
    if (!parsed.options) {
        std::cerr << "zetdraw: " << parsed.error << "\n\n" << viewer::viewerUsage();
        return viewer::exitBadArguments;
    }
    if (parsed.options->help) {
        std::cout << viewer::viewerUsage();
        return viewer::exitWritten;
    }
    std::signal(SIGXFSZ, SIG_IGN); // a file-size limit then fails the write, which is reported and cleaned up
    int status = viewer::exitBadInput;
    try {
        status = viewer::runViewer(*parsed.options, std::cout, std::cerr);
    } catch (std::bad_alloc const&) {
        std::cerr << "zetdraw: out of memory\n";
    } catch (std::exception const& e) {
        std::cerr << "zetdraw: " << parsed.options->input.string() << ": " << e.what() << "\n";
    }
    std::cout.flush();
    return status;
}

/// "IFCWALL #12 'name'", the first item's name, the others told by class, number and item.
std::string instanceName(scene::Product const& product, std::size_t item)
{
    std::string const identity = product.ifcClass + " #" + std::to_string(product.expressId);
    std::string const name = product.name.empty() ? identity : identity + " '" + product.name + "'";
    if (product.instanceCount == 1) {
        return name;
    }
    return item == 0 ? name + " item 1" : identity + " item " + std::to_string(item + 1);
}

/// The scene into the glTF writer and out to `path`; the error message, empty when written.
std::string writeGlb(scene::Scene const& s, std::filesystem::path const& path, bool flatten, unsigned threads)
{
    demo::GlbWriter writer(demo::GlbOptions{flatten, threads == 0 ? scene::defaultThreadCount() : threads});
    for (auto const& mesh : s.meshes) {
        writer.addMesh(mesh.mesh, mesh.source);
    }
    std::vector<demo::AppearanceId> appearances; // equal materials become one appearance
    appearances.reserve(s.materials.size());
    for (auto const& material : s.materials) {
        appearances.push_back(writer.addAppearance(material));
    }
    std::vector<demo::Instance> instances;
    instances.reserve(s.counts.drawnInstances);
    for (auto const& product : s.products) {
        for (std::uint32_t i = 0; i < product.instanceCount; ++i) {
            auto const& instance = s.instances[product.firstInstance + i];
            if (instance.status == scene::InstanceStatus::drawn) {
                instances.push_back({instance.mesh, appearances[instance.material], instance.world, instanceName(product, i)});
            }
        }
    }
    writer.drawInstances(std::move(instances));
    std::string error;
    if (!writer.write(path, error)) {
        return error.empty() ? "cannot write " + path.string() : error;
    }
    return {};
}

} // namespace

void bindOutput(py::module_& m)
{
    m.def(
        "_run_viewer",
        [](std::vector<std::string> const& arguments) {
            py::gil_scoped_release released;
            return runViewer(arguments);
        },
        py::arg("arguments"));
    m.def(
        "_write_glb",
        [](std::shared_ptr<scene::Scene> const& s, std::filesystem::path const& path, bool flatten,
           unsigned threads) {
            py::gil_scoped_release released;
            return writeGlb(*s, path, flatten, threads);
        },
        py::arg("scene"), py::arg("path"), py::arg("flatten") = false, py::arg("threads") = 0);
}

} // namespace zet::python
