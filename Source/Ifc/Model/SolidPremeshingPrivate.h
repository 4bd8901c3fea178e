#pragma once

#include "Ifc/Geometry/MeshPrivate.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepFile.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace zet::ifc {

/// Meshes the solids that products show directly (extrusions, revolutions, breps: kinds that read nothing beyond the
/// item and its own placement and profile) ahead of the walk that reads the products, on several threads. Each thread
/// keeps a reader of its own; a mesh is handed on only when making it reported nothing, and a thread whose reader
/// reported anything starts afresh, so that its caches hold nothing that would have been reported. The walk that takes
/// such a mesh over, instead of making it, then gives the same records and diagnostics as without it.
class SolidPremesher {
public:
    /// For `file`, whose length unit is `metres`, cutting curves by `options`, on up to `threads` threads.
    SolidPremesher(StepFile const& file, double metres, ExtractOptions::Geometry const& options, unsigned threads);
    ~SolidPremesher();
    SolidPremesher(SolidPremesher const&) = delete;
    SolidPremesher& operator=(SolidPremesher const&) = delete;

    /// The meshes of the solids that the shape representations of the IfcProductDefinitionShapes `shapes` list
    /// (all but those identified as no body), each as (position of the item in the file's entities, mesh in the
    /// item's coordinates), shapes in order; an item whose mesh reported anything is left out (the walk makes it).
    [[nodiscard]] std::vector<std::pair<std::uint32_t, geometry::Mesh>> mesh(std::span<Entity const* const> shapes);

private:
    struct Worker;
    StepFile const& file_;
    double metres_;
    ExtractOptions::Geometry options_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::vector<std::uint32_t> kinds_;

    std::unique_ptr<Worker> freshWorker() const;
};

} // namespace zet::ifc
