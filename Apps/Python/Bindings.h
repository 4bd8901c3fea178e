#pragma once

// The parts of the Python module _zetdraw, each adding its names to the module.

#include <pybind11/pybind11.h>

namespace zet::python {

/// Scene, Mesh, Product, Material, Georeference, Diagnostic, property sets, counts: read-only views of a scene.
void bindSceneTypes(pybind11::module_& m);
/// _open(path, **options) and _open_bytes(data, **options): a conversion's end as a dictionary.
void bindOpen(pybind11::module_& m);
/// _write_glb(scene, path) and _run_viewer(arguments): the viewer's back ends and its command.
void bindOutput(pybind11::module_& m);

} // namespace zet::python
