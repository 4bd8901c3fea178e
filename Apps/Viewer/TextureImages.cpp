/*
 * Decodes textures on demand, trying each entry at most once. imageOf goes through a texture map's
 * indices in order and answers the first image that decodes; the outcome, image or error, stays in
 * the entry of that index, so maps that name the same texture share one image. decodeTexture
 * expands raw pixels here and leaves PNG and JPEG data to demo::decodeImage.
 */
#include "TextureImages.h"

#include "Ifc/Step/StepString.h"
#include "IfcMapping.h"

#include <filesystem>
#include <utility>

namespace zet::viewer {

namespace {

std::string nameOf(ifc::Texture const& texture)
{
    if (texture.source == ifc::TextureSource::file && !texture.url.empty()) {
        // Cut as names are: the image's name goes into the .glb.
        std::string const name = std::filesystem::path(texture.url).filename().string();
        // A url ending in a slash has no file name part, so the whole url serves instead.
        return ifc::shortenedText(name.empty() ? texture.url : name, shownNameBytes);
    }
    return std::string(texture.source == ifc::TextureSource::blob ? "IfcBlobTexture" : "IfcPixelTexture") + " #" +
           std::to_string(texture.entityId);
}

// Raw pixels, rows from the bottom, as RGBA rows from the top.
demo::Image fromPixels(ifc::Texture const& texture)
{
    // Checks nothing itself: the data must hold exactly width * height * components bytes, with 1
    // to 4 components, as decodeTexture ensures before the call.
    demo::Image image{static_cast<int>(texture.width), static_cast<int>(texture.height), 4, {}};
    std::size_t const width = texture.width;
    std::size_t const height = texture.height;
    std::size_t const components = texture.components;
    image.pixels.resize(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        // Flips the rows: with a height of 3, output row 0 reads source row 2.
        std::uint8_t const* from = texture.data.data() + (height - 1 - y) * width * components;
        std::uint8_t* to = image.pixels.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x, from += components, to += 4) {
            // One or two components mean grey, the second being alpha: (90, 128) becomes (90, 90,
            // 90, 128). With one or three components the pixel is opaque.
            bool const grey = components <= 2;
            to[0] = from[0];
            to[1] = grey ? from[0] : from[1];
            to[2] = grey ? from[0] : from[2];
            to[3] = components == 2 ? from[1] : components == 4 ? from[3] : 255;
        }
    }
    return image;
}

} // namespace

std::optional<demo::TextureImage> decodeTexture(ifc::Texture const& texture, std::string& error)
{
    demo::TextureImage result;
    result.name = nameOf(texture);
    result.repeatS = texture.repeatS;
    result.repeatT = texture.repeatT;
    switch (texture.format) {
    case ifc::ImageFormat::none:
        error = "its image could not be read (see the reader's diagnostics)";
        return std::nullopt;
    case ifc::ImageFormat::raw:
        // The product is taken in size_t from the first factor on, so large sizes are not
        // multiplied in a narrower type. A 2 x 2 image of 3 components needs 12 bytes.
        if (texture.components < 1 || texture.components > 4 ||
            texture.data.size() != std::size_t{texture.width} * texture.height * texture.components) {
            error = "its pixels do not fill its size";
            return std::nullopt;
        }
        result.image = fromPixels(texture);
        return result;
    case ifc::ImageFormat::png:
    case ifc::ImageFormat::jpeg:
        break;
    }
    std::optional<demo::Image> image = demo::decodeImage(texture.data, error);
    if (!image) {
        return std::nullopt;
    }
    result.image = std::move(*image);
    // The encoded bytes travel with the decoded pixels; a raw texture has returned above without
    // them or a MIME type.
    result.encoded = texture.data;
    result.mimeType = texture.format == ifc::ImageFormat::png ? "image/png" : "image/jpeg";
    return result;
}

// Entries run parallel to the textures, so one index serves both.
TextureImages::TextureImages(std::vector<ifc::Texture> const& textures) : textures_(textures), entries_(textures.size())
{}

std::shared_ptr<demo::TextureImage const> TextureImages::imageOf(ifc::TextureMap const& map, std::string& error)
{
    // May hold the failures of earlier textures even when a later one succeeds, so success shows
    // in the returned pointer, not in an empty error.
    error = map.textures.empty() ? "the texture map has no texture that can be read" : "";
    for (std::uint32_t const index : map.textures) {
        if (index >= entries_.size()) {
            continue;
        }
        Entry& entry = entries_[index];
        if (!entry.tried) {
            // Set before decoding, so a failure is remembered too: later calls reuse entry.error,
            // and each texture is counted once.
            entry.tried = true;
            if (auto decoded = decodeTexture(textures_[index], entry.error)) {
                entry.image = std::make_shared<demo::TextureImage const>(std::move(*decoded));
                ++decoded_;
            } else {
                ++failed_;
            }
        }
        if (entry.image) {
            return entry.image;
        }
        ifc::Texture const& texture = textures_[index];
        error += (error.empty() ? "" : "; ") + std::string("texture #") + std::to_string(texture.entityId) +
                 (texture.url.empty() ? "" : " ('" + ifc::shortenedText(texture.url, shownNameBytes) + "')") + ": " +
                 entry.error;
    }
    return nullptr;
}

} // namespace zet::viewer
