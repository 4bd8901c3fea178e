#pragma once

#include "DemoBackEnd.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zet::demo {

/// How a GlbWriter lays out instances.
struct GlbOptions {
    /// Writes every instance as a mesh of its own in model coordinates (no node matrices), for hosts that do not
    /// place meshes: the file grows with every use of a mesh.
    bool expandInstances = false;
    /// Threads that place expanded instances; the file is the same for any number.
    unsigned threads = 1;
};

/// Back end that writes what it was given as one binary glTF 2.0 file (.glb), straight to the file.
///
/// Every mesh becomes one set of accessors (POSITION, NORMAL, TEXCOORD_0 and COLOR_0 (float RGBA) where it
/// has them, 32-bit indices) written once, however many nodes draw it; texture coordinates go in with t turned
/// into glTF's v = 1 - t, since glTF's images start at the top. An element is a node with a mesh of its own,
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

    /// Ends the open element and writes the file: the JSON chunk is made first, then the binary chunk streams
    /// from the meshes to the file, placing expanded instances on the way. Written under a temporary name and
    /// renamed when complete (see OutputFile); false, with a message in `error` naming the file and the reason
    /// (a write that failed, a model larger than the 4 GiB a .glb can hold, no memory), when it fails: then no
    /// part of it is left behind, and a file of that name from before stays as it was. `progress` hears of the
    /// bytes written.
    bool write(std::filesystem::path const& path, std::string& error, ProgressCallback const& progress = {});

private:
    GlbOptions options_;
};

} // namespace zet::demo
