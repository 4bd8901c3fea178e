#pragma once

#include "DemoBackEnd.h"
#include "GlbWriter.h"
#include "SceneTypes.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace zet::demo {

/// A mesh drawn this often under one node goes into the .glb as one node with EXT_mesh_gpu_instancing: below it a
/// node per instance costs little, above it the nodes' JSON and matrices outgrow the mesh (and viewers slow down).
inline constexpr std::uint32_t gpuInstancesFrom = 16;

/// "IFCWALL #12": the product's class, cut as messages cut it, and its express id.
std::string productIdentity(scene::Product const& product);
/// "IFCWALL #12 'name'": productIdentity and the name, cut when long (none when the product has none).
std::string productLabel(scene::Product const& product);

/// What the back ends were handed for each mesh, for a printout.
struct HandedOver {
    std::vector<scene::StageTimes> meshTimes; ///< by mesh: the scene's times, with the time of handing it over
    double placeMs = 0;                       ///< placing the items (the scene's) and handing the instances over
};

/// Hands `scene` to `backEnds`: its meshes, materials and instances (named by their products, in their groups),
/// every back end the same calls in the same order, so that each numbers meshes and appearances alike. `glb`, when
/// not null (one of `backEnds`), also gets the identity: the products' groups under the spatial structure and the
/// scene's extras (origin shift, unit, schema, georeference). The instances are named on `threads` threads.
HandedOver handOver(scene::Scene const& scene, std::span<DemoBackEnd* const> backEnds, GlbWriter* glb,
                    unsigned threads);

/// Writes `scene` into the .glb at `path` as zetdraw-view writes it by default (the same nodes, names, identity and
/// extras, GPU instancing from gpuInstancesFrom instances; every instance a mesh of its own with `flatten`, as
/// --flatten), on `threads` threads (0: every core), under a temporary name renamed when complete. False, with a
/// message in `error` naming the file and the reason, when it fails: then nothing of it is left behind. For hosts
/// that hold a scene already (the Python module).
bool writeSceneGlb(scene::Scene const& scene, std::filesystem::path const& path, bool flatten, unsigned threads,
                   std::string& error);

} // namespace zet::demo
