#pragma once

#include "Scene/ZetScene.h"
#include "Ifc/Model/TessellatedModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zet::scene {

/// The image of a texture record as the back ends take it: PNG and JPEG data decoded (and kept as given, for
/// embedding), raw pixels of 1 to 4 components (intensity, intensity and alpha, RGB, RGBA; rows from the bottom)
/// turned into RGBA rows from the top; named after the file, or the texture's entity. Absent, with the reason in
/// `error`, when the record holds no image or it cannot be decoded.
ZETSCENE_EXPORT std::optional<Texture> decodeTexture(ifc::Texture const& texture, std::string& error);

/// The images of a model's textures, each decoded once, on first use.
class ZETSCENE_EXPORT TextureImages {
public:
    /// For the textures of `textures`, which must outlive this.
    explicit TextureImages(std::vector<ifc::Texture> const& textures);

    /// The image of the first texture of `map` that can be shown; null, with why not in `error`, when none can.
    std::shared_ptr<Texture const> imageOf(ifc::TextureMap const& map, std::string& error);
    /// How many textures were decoded.
    [[nodiscard]] std::size_t decoded() const { return decoded_; }
    /// How many textures could not be shown.
    [[nodiscard]] std::size_t failed() const { return failed_; }

private:
    struct Entry {
        bool tried = false;
        std::shared_ptr<Texture const> image;
        std::string error;
    };
    std::vector<ifc::Texture> const& textures_;
    std::vector<Entry> entries_;
    std::size_t decoded_ = 0;
    std::size_t failed_ = 0;
};

} // namespace zet::scene
