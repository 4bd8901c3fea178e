#pragma once

#include "DemoBackEnd.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zet::demo {

/// Back end that collects every element as a glTF 2.0 mesh and writes them as one binary file (.glb).
///
/// Per element one node and one mesh: each drawn triangle set becomes a triangle primitive with
/// POSITION, NORMAL, TEXCOORD_0 and COLOR_0 (float RGBA) where the set has them, and 32-bit indices exactly
/// as handed over; texture coordinates go in with t turned into glTF's v = 1 - t, since glTF's images start at
/// the top. Drawn polygons become one line primitive of their loops. The element's appearance becomes a
/// metallic-roughness material (base colour, opacity as alpha with alpha mode BLEND below 1, metallic,
/// roughness, double-sided for open shells, name); a primitive with vertex colours or the appearance's texture
/// image has a white base colour. Textured primitives carry the appearance's image (embedded once as given,
/// PNG or JPEG, with a sampler that repeats or clamps as it says) or else a generated checker texture, so that
/// texture coordinates show in any viewer. The model is z up; a root node turns it into glTF's y up.
class GlbWriter final : public DemoBackEnd {
public:
    /// An empty model.
    GlbWriter();
    ~GlbWriter() override;
    GlbWriter(GlbWriter const&) = delete;
    GlbWriter& operator=(GlbWriter const&) = delete;

    /// Ends the open element and writes the model; false, with a message in `error`, when that fails.
    bool write(std::filesystem::path const& path, std::string& error);

private:
    void onBeginElement() override;
    void onEndElement() override;
    void addMesh(MeshView const& mesh) override;
    void addLoops(std::span<std::vector<math::_3d::Point> const* const> loops) override;

    struct Model;
    std::unique_ptr<Model> model_;
};

} // namespace zet::demo
