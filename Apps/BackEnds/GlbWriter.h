#pragma once

#include "DemoBackEnd.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace zet::demo {

/// How a GlbWriter lays out instances.
struct GlbOptions {
    /// Writes every instance as a mesh of its own in model coordinates (no node matrices), for hosts that do not
    /// place meshes: the file grows with every use of a mesh.
    bool expandInstances = false;
    /// Threads that lay out the file, make its JSON, gather its binary chunk and place expanded instances; the
    /// file is the same for any number.
    unsigned threads = 1;
    /// Instances of one mesh in one appearance that hang under one node are drawn by one node with
    /// EXT_mesh_gpu_instancing (translation, rotation and scale per instance) once there are at least this many;
    /// 0: never (a node per instance). Products drawn by one instance each are then told apart by
    /// EXT_instance_features: a feature id per instance and, in the node's extras, `products`, their identities
    /// by feature id.
    std::uint32_t gpuInstancesFrom = 0;
    /// Compresses the lists with EXT_meshopt_compression and stores them with KHR_mesh_quantization: positions
    /// as 16-bit integers in a frame of each mesh that the node's matrix (or instance's scale) undoes, within
    /// 0.1 mm (a mesh too large for that, and one that more than 16 nodes draw when gpuInstancesFrom is 0, whose
    /// matrices would then outgrow what it saves, keep 32-bit floats), normals as 8-bit, texture coordinates from 0 to 1
    /// as 16-bit and colours as 8-bit normalized integers; indices and instances' lists encoded as they are.
    bool compress = false;
    /// A mesh of at least this many triangles also gets a simplified version (meshoptimizer's simplifier, a
    /// quarter of the triangles where it can keep within 1 % of the mesh's size) as MSFT_lod: a node drawing it
    /// names a node drawing the simplified mesh (the same vertices, fewer triangles) as its lower level of detail.
    /// 0: none.
    std::uint64_t lodFrom = 0;
};

struct GlbExtra;

/// The members of a glTF `extras` object, in order.
using GlbExtras = std::vector<GlbExtra>;

/// One member of an `extras` object: a plain identifier as its key (written unescaped) and a text, a number, an
/// integer, a list of numbers or an object as its value. Texts that are not UTF-8 are written with U+FFFD.
struct GlbExtra {
    std::string key;                                                                           ///< the member's name
    std::variant<std::string, double, std::uint64_t, std::vector<double>, GlbExtras> value; ///< its value
};

/// A node that holds others: an object of the model (a product, a storey) with its identity in `extras`.
struct GlbGroup {
    std::string name;         ///< shown in viewers
    GroupId parent = noGroup; ///< the group it hangs under; noGroup: under the root
    GlbExtras extras;         ///< written as the node's extras, when not empty and no product is named
    /// When set, its identity is the node's extras: globalId, ifcClass, name, expressId and objectType (when set),
    /// texts cut as names are (scene::shownNameBytes). It must outlive the writing.
    scene::Product const* product = nullptr;
    /// No node of its own: the first instance's node in it carries its extras (a product drawn by one item needs no
    /// node around it). Only for a group that no group hangs under; its instances hang under its parent.
    bool onInstance = false;
};

/// What a file says of the model beyond its meshes: groups that its instances hang under, and the scene's extras.
struct GlbIdentity {
    /// By GroupId. A parent that is not a group, or a chain of parents that loops, puts the group under the root.
    std::vector<GlbGroup> groups;
    /// Written as the extras of the file's scene, when not empty.
    GlbExtras sceneExtras;
};

/// Back end that writes what it was given as one binary glTF 2.0 file (.glb), straight to the file.
///
/// Every mesh becomes one set of accessors (POSITION, NORMAL, TEXCOORD_0 and COLOR_0 (float RGBA) where it
/// has them, 32-bit indices) written once, however many nodes draw it; texture coordinates go in with t turned
/// into glTF's v = 1 - t, since glTF's images start at the top. Without compression the meshes' lists share a
/// few buffer views (of about 256 MiB at most, one per element size: positions and normals, texture coordinates,
/// colours, indices; the vertex views with their byteStride, as glTF asks of views that several accessors use),
/// each accessor at its byteOffset; so do the elements' outlines and the simplified triangles. An element is a node with a mesh of its own,
/// one triangle primitive per drawn set and one line primitive for its polygons' loops. An instance is a node
/// with the instance's matrix and a glTF mesh shared by every instance of the same mesh in the same appearance:
/// items of one geometry in different styles share the accessors with another material. A mirroring matrix
/// stays one (negative determinant): glTF readers then turn the winding, so the faces stay outward. An
/// instance whose matrix shears, which a glTF node matrix may not, and every instance with
/// `GlbOptions::expandInstances`, is written expanded: placed by `placed` into a mesh of its own.
/// The appearance becomes a metallic-roughness material (base colour, opacity as alpha with alpha mode BLEND
/// below 1 or with translucent vertex colours, metallic, roughness, double-sided for open shells, name); a
/// primitive with vertex colours or the appearance's texture image has a white base colour. Textured
/// primitives carry the appearance's image (embedded once as given, PNG or JPEG, with a sampler that repeats
/// or clamps as it says) or else a generated checker texture, so that texture coordinates show in any viewer.
/// The model is z up; a root node turns it into glTF's y up.
class GlbWriter final : public DemoBackEnd {
public:
    /// Nothing drawn yet.
    explicit GlbWriter(GlbOptions options = {});
    ~GlbWriter() override;

    /// Ends the open element and writes the file: the JSON chunk streams to the file first (made in pieces of a
    /// few thousand nodes, meshes or accessors on the threads and written in order, the headers' lengths written
    /// once it is complete), then the binary chunk from the meshes (gathered in pieces of a few mebibytes on the
    /// threads), placing expanded instances on the way; neither is ever whole in memory, and the layout keeps a
    /// few tens of bytes per mesh and node (the accessors of the meshes are made from the meshes as written). Written under a temporary name and
    /// renamed when complete (see OutputFile); false, with a message in `error` naming the file and the reason
    /// (a write that failed, a model larger than the 4 GiB a .glb can hold, no memory), when it fails: then no
    /// part of it is left behind, and a file of that name from before stays as it was. `progress` hears of the
    /// bytes written.
    bool write(std::filesystem::path const& path, std::string& error, ProgressCallback const& progress = {});

    /// Sets the groups and the scene's extras: each group becomes a node after the instances' nodes, with its
    /// groups and the nodes of the instances in it (Instance::group; one not a group hangs under the root) as its
    /// children, in order. Without groups the instances' nodes hang under the root, as before.
    void setIdentity(GlbIdentity identity);

private:
    GlbOptions options_;
    GlbIdentity identity_;
};

} // namespace zet::demo
