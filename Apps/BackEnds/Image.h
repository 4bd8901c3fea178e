#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zet::demo {

/// Progress of a long step: `done` of `total` units.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

/// An 8-bit colour.
struct Rgb {
    std::uint8_t r = 0; ///< red
    std::uint8_t g = 0; ///< green
    std::uint8_t b = 0; ///< blue

    /// Exact equality.
    constexpr bool operator==(Rgb const&) const = default;
};

/// An 8-bit image, rows from the top, `channels` bytes per pixel (3: RGB, 4: RGBA).
struct Image {
    int width = 0;                    ///< pixels per row
    int height = 0;                   ///< rows
    int channels = 3;                 ///< bytes per pixel
    std::vector<std::uint8_t> pixels; ///< width * height * channels bytes

    /// The colour at column x, row y (from the top); both must be inside the image.
    [[nodiscard]] Rgb at(int x, int y) const
    {
        std::size_t const i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
            static_cast<std::size_t>(channels);
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

/// Decodes the contents of a PNG or JPEG file (stb_image) into an RGBA image, rows from the top; absent, with a
/// message in `error`, when they are no such image or it has more than `maxPixels` pixels.
std::optional<Image> decodeImage(std::span<std::uint8_t const> bytes, std::string& error,
                                 std::uint64_t maxPixels = std::uint64_t{1} << 26);

/// The image as PNG file contents; absent, with a message in `error`, when libpng fails.
std::optional<std::vector<std::uint8_t>> encodePng(Image const& image, std::string& error);

/// Writes the image as a PNG file, encoded straight into it; false, with a message in `error` naming the file and
/// the reason, when that fails. Written as OutputFile writes: no part of a failed file is left behind. `progress`
/// hears of the rows written.
bool writePng(std::filesystem::path const& path, Image const& image, std::string& error,
              ProgressCallback const& progress = {});

/// Writes bytes to a file as they are, as OutputFile writes; false, with a message in `error`, when that fails.
bool writeFile(std::filesystem::path const& path, std::vector<std::uint8_t> const& bytes, std::string& error);

/// The texture both back ends put on every textured surface: a square RGBA tile of 2 x 2 light and
/// darker checks with a darker rim, so that one unit of texture space shows as one tile.
Image checkerTexture(int size = 128);

/// The next smaller level of a mipmap chain (each side halved, at least 1), by averaging 2 x 2 pixels.
Image halved(Image const& image);

} // namespace zet::demo
