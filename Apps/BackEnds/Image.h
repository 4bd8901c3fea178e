#pragma once

#include <Scene/ZetScene.h>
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

/// The scene's image types and decoder, which the back ends draw and write.
using scene::decodeImage;
using scene::Image;
using scene::Rgb;

/// The image as PNG file contents, compressed well (for textures that go into other files); absent, with a message
/// in `error`, when libpng fails.
std::optional<std::vector<std::uint8_t>> encodePng(Image const& image, std::string& error);

/// Writes the image as a PNG file, encoded straight into it; false, with a message in `error` naming the file and
/// the reason, when that fails. Written as OutputFile writes: no part of a failed file is left behind. `progress`
/// hears of the rows written. Compressed fast (deflate level 2 over each row's differences from its left
/// neighbour): about a third of libpng's default time on a busy picture of a large model, whose file comes out
/// smaller too, while a picture of plain surfaces comes out some 2.5 times larger (tens of KB).
bool writePng(std::filesystem::path const& path, Image const& image, std::string& error,
              ProgressCallback const& progress = {});

/// Waits until the first `rows` rows of an image are final; false when they never will be.
using RowsReady = std::function<bool(std::uint64_t rows)>;

/// As writePng, for an image being drawn from the top down: each row is encoded once `ready` says it is final, so
/// that encoding keeps pace with the drawing. When `ready` answers false, the file fails ("the image was not
/// finished") and no part of it is left behind. The image's size must not change meanwhile.
bool writePng(std::filesystem::path const& path, Image const& image, std::string& error,
              ProgressCallback const& progress, RowsReady const& ready);

/// Writes bytes to a file as they are, as OutputFile writes; false, with a message in `error`, when that fails.
bool writeFile(std::filesystem::path const& path, std::vector<std::uint8_t> const& bytes, std::string& error);

/// The texture both back ends put on every textured surface: a square RGBA tile of 2 x 2 light and
/// darker checks with a darker rim, so that one unit of texture space shows as one tile.
Image checkerTexture(int size = 128);

/// The next smaller level of a mipmap chain (each side halved, at least 1), by averaging 2 x 2 pixels.
Image halved(Image const& image);

} // namespace zet::demo
