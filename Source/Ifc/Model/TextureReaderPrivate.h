#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// The local file a texture's URLReference names, or why none is followed: URLs with a scheme other than file:
/// (http:, https:, ftp:, data: and every other) are never followed, and neither are file: URLs naming another host
/// or paths with a Windows drive. Backslashes count as separators; a relative path is taken relative to `directory`.
/// The path is only built here, nothing is opened.
struct LocalPath {
    std::optional<std::filesystem::path> path; ///< the file, lexically normal; absent when rejected
    std::string rejection;                     ///< why it was rejected
};
[[nodiscard]] LocalPath localPathOf(std::string_view url, std::filesystem::path const& directory);

/// Reads IfcImageTexture, IfcBlobTexture and IfcPixelTexture instances into Texture records, each once. Image
/// textures' files are read when a directory to resolve them against is given: only regular files, up to a size, and
/// only PNG and JPEG files are kept. Every fault is reported; the texture is then kept without its image
/// (ImageFormat::none), so that its surfaces are drawn in their colour.
class TextureReader {
public:
    /// Reads from `context` into `textures`; image files relative to `directory` (none read when absent), no image
    /// larger than `maxImageBytes`.
    TextureReader(ExtractContext const& context, std::vector<Texture>& textures,
                  std::optional<std::filesystem::path> directory, std::uint64_t maxImageBytes);

    /// Index in `textures` of the texture `entity`, read on first use; nothing when `entity` is no texture of a kind
    /// read here (reported).
    [[nodiscard]] std::optional<std::uint32_t> textureOf(Entity const& entity);

private:
    ExtractContext const& context_;
    std::vector<Texture>& textures_;
    std::optional<std::filesystem::path> directory_;
    std::uint64_t maxImageBytes_;
    std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> read_;

    void readImageFile(Entity const& texture, Texture& result) const;
    void readBlob(Entity const& texture, std::size_t first, Texture& result) const;
    void readPixels(Entity const& texture, std::size_t first, Texture& result) const;
};

} // namespace zet::ifc
