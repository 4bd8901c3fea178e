// What leaves a scene for files: the viewer's own back ends and its command, run from Python with the GIL released.

#include "Bindings.h"

#include "ExitStatus.h"
#include "SceneHandOver.h"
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
            std::string error;
            py::gil_scoped_release released;
            if (!demo::writeSceneGlb(*s, path, flatten, threads, error) && error.empty()) {
                error = "cannot write " + path.string();
            }
            return error;
        },
        py::arg("scene"), py::arg("path"), py::arg("flatten") = false, py::arg("threads") = 0);
}

} // namespace zet::python
