// Opening a scene from Python: the options from keywords, the conversion with the GIL released (taken again only to
// call the progress callback), and its end as a plain dictionary that the Python side turns into a scene or an
// exception.

#include "Bindings.h"

#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <Ifc/Model/ClassFilter.h>
#include <Scene/ZetScene.h>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace zet::scene;

namespace zet::python {
namespace {

/// What a progress callback left behind: the exception it raised, kept to be raised again once the conversion ended.
struct CallbackState {
    py::object callback; ///< touched only with the GIL held
    py::object error;    ///< likewise
};

SceneOptions sceneOptions(py::dict const& keywords, CallbackState& state)
{
    SceneOptions options;
    if (keywords.contains("threads")) {
        options.threads = keywords["threads"].cast<unsigned>();
    }
    // As zetdraw-view's --exclude and --include: a list given replaces the default exclusions (openings, voids,
    // spaces); the names were checked on the Python side.
    if (keywords.contains("exclude") && !keywords["exclude"].is_none()) {
        options.extract.excludedClasses = keywords["exclude"].cast<std::vector<std::string>>();
    }
    if (keywords.contains("include") && !keywords["include"].is_none()) {
        options.extract.includedClasses = keywords["include"].cast<std::vector<std::string>>();
    }
    if (keywords.contains("include_types")) {
        options.extract.includeUnusedTypeMaps = keywords["include_types"].cast<bool>();
    }
    if (keywords.contains("memory_budget")) {
        options.memoryBudgetBytes = keywords["memory_budget"].cast<std::uint64_t>();
    }
    if (keywords.contains("properties")) {
        options.properties = keywords["properties"].cast<bool>();
    }
    if (keywords.contains("cut_openings")) {
        options.extract.cutOpenings = keywords["cut_openings"].cast<bool>();
    }
    if (keywords.contains("texture_directory") && !keywords["texture_directory"].is_none()) {
        options.extract.textureDirectory = keywords["texture_directory"].cast<std::filesystem::path>();
    }
    if (keywords.contains("progress") && !keywords["progress"].is_none()) {
        state.callback = keywords["progress"];
    }
    // Called on the converting thread with the GIL released: take it, look at the signals (Ctrl-C ends the conversion
    // as KeyboardInterrupt, callback or not), call, and let nothing Python-made escape into the library (an exception
    // ends the conversion as a cancellation and is raised again afterwards).
    options.progress = [&state](Stage stage, std::uint64_t done, std::uint64_t total) {
        py::gil_scoped_acquire gil;
        try {
            if (PyErr_CheckSignals() != 0) {
                throw py::error_already_set();
            }
            if (!state.callback) {
                return true;
            }
            py::object const answer = state.callback(stageName(stage), done, total);
            return answer.ptr() != Py_False;
        } catch (py::error_already_set& e) {
            state.error = e.value();
            return false;
        }
    };
    return options;
}

char const* statusName(SceneStatus status)
{
    static constexpr std::array<char const*, 6> names{"ok",        "unreadable",         "malformed",
                                                      "cancelled", "over_memory_budget", "out_of_memory"};
    return names[static_cast<std::size_t>(status)];
}

py::dict answerOf(SceneResult&& result, CallbackState& state)
{
    py::dict answer;
    answer["status"] = statusName(result.status);
    answer["message"] = result.message;
    answer["stage"] = stageName(result.stage);
    answer["callback_error"] = state.error ? state.error : py::none();
    answer["scene"] = py::none();
    if (result.scene) {
        answer["scene"] = std::make_shared<Scene>(std::move(*result.scene));
    }
    if (result.stepError) {
        answer["line"] = result.stepError->line;
        answer["entity"] = result.stepError->entityId ? py::cast(*result.stepError->entityId) : py::none();
        answer["reason"] = result.stepError->reason;
        answer["entity_type"] =
            result.stepErrorEntityType.empty() ? py::none() : py::cast(result.stepErrorEntityType);
    }
    return answer;
}

py::dict openPath(std::filesystem::path const& path, py::kwargs const& keywords)
{
    CallbackState state;
    auto const options = sceneOptions(keywords, state);
    SceneResult result;
    {
        py::gil_scoped_release released;
        result = openScene(path, options);
    }
    return answerOf(std::move(result), state);
}

py::dict openBuffer(py::buffer const& data, py::kwargs const& keywords)
{
    CallbackState state;
    auto const options = sceneOptions(keywords, state);
    py::buffer_info const info = data.request();
    if (info.ndim != 1 || info.itemsize != 1 || info.strides[0] != 1) {
        throw py::type_error("open_bytes needs contiguous bytes (bytes, bytearray, memoryview of bytes)");
    }
    std::span<char const> const bytes(static_cast<char const*>(info.ptr), static_cast<std::size_t>(info.size));
    SceneResult result;
    {
        py::gil_scoped_release released;
        result = openSceneFromMemory(bytes, options);
    }
    return answerOf(std::move(result), state);
}

} // namespace

void bindOpen(py::module_& m)
{
    m.def("_open", &openPath, py::arg("path"));
    m.def("_open_bytes", &openBuffer, py::arg("data"));
    m.def("_is_known_class", [](std::string const& name) { return ifc::isKnownClass(name); });
    m.def("_closest_classes", [](std::string const& name) { return ifc::closestClasses(name); });
    m.attr("DEFAULT_EXCLUDE") = py::tuple(py::cast(ifc::ExtractOptions{}.excludedClasses));
}

} // namespace zet::python
