/*
 * Turns the textures of the IFC reader into RGBA images of four bytes per pixel, top row first.
 * imageOf goes through the candidates of a texture map and keeps the outcome of each, image or
 * error, in an entry, so that a later request does not decode again. decodeTexture expands raw
 * pixels through fromPixels and passes PNG and JPEG bytes to decodeImage, which uses stb_image.
 * Failures come back as an empty result with the reason in `error`.
 */
#include "TextureImages.h"

#include "Ifc/Step/StepString.h"
#include "IfcMapping.h"

#include <filesystem>
#include <limits>
#include <stb_image.h>
#include <utility>

namespace zet::scene {

namespace {

std::string nameOf(ifc::Texture const& texture)
{
    // "maps/brick.png" is named "brick.png"; a url that ends in a slash has no file name, so the
    // whole url is used.
    if (texture.source == ifc::TextureSource::file && !texture.url.empty()) {
        // Cut as names are: the image's name goes into the .glb.
        std::string const name = std::filesystem::path(texture.url).filename().string();
        return ifc::shortenedText(name.empty() ? texture.url : name, shownNameBytes);
    }
    return std::string(texture.source == ifc::TextureSource::blob ? "IfcBlobTexture" : "IfcPixelTexture") + " #" +
           std::to_string(texture.entityId);
}

// Raw pixels, rows from the bottom, as RGBA rows from the top.
Image fromPixels(ifc::Texture const& texture)
{
    // Checks nothing itself: decodeTexture has made sure that there are 1 to 4 components and that
    // the data holds exactly width * height * components bytes.
    Image image{static_cast<int>(texture.width), static_cast<int>(texture.height), 4, {}};
    std::size_t const width = texture.width;
    std::size_t const height = texture.height;
    std::size_t const components = texture.components;
    image.pixels.resize(width * height * 4);
    for (std::size_t y = 0; y < height; ++y) {
        // Flips the rows: with height 3, width 2 and 3 components, y = 0 reads from row 2, which
        // starts at byte 12.
        std::uint8_t const* from = texture.data.data() + (height - 1 - y) * width * components;
        std::uint8_t* to = image.pixels.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x, from += components, to += 4) {
            bool const grey = components <= 2;
            to[0] = from[0];
            to[1] = grey ? from[0] : from[1];
            to[2] = grey ? from[0] : from[2];
            // Two components are grey and alpha, four are RGBA; one or three carry no alpha and
            // become opaque.
            to[3] = components == 2 ? from[1] : components == 4 ? from[3] : 255;
        }
    }
    return image;
}

} // namespace

std::optional<Image> decodeImage(std::span<std::uint8_t const> bytes, std::string& error, std::uint64_t maxPixels)
{
    // stb_image takes the length as an int, so a larger buffer must be refused before the cast
    // below.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        error = "no image data, or more than stb_image reads";
        return std::nullopt;
    }
    int const size = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The size first, so that a hostile header cannot make the decoder take what it claims.
    if (stbi_info_from_memory(bytes.data(), size, &width, &height, &channels) == 0) {
        error = std::string("not a readable image: ") + stbi_failure_reason();
        return std::nullopt;
    }
    // Widened before multiplying, since 65536 x 65536 is 2^32 and would overflow an int.
    if (width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > maxPixels) {
        error = "the image has " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than " +
                std::to_string(maxPixels);
        return std::nullopt;
    }
    // The final 4 makes stb_image deliver RGBA whatever the file holds; `channels` still receives
    // the file's own count, so it must not be used to size the copy.
    stbi_uc* const pixels = stbi_load_from_memory(bytes.data(), size, &width, &height, &channels, 4);
    if (pixels == nullptr) {
        error = std::string("the image cannot be decoded: ") + stbi_failure_reason();
        return std::nullopt;
    }
    Image image{width, height, 4, {}};
    image.pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // The buffer belongs to the caller of stb_image, and `image` has its own copy by now.
    stbi_image_free(pixels);
    return image;
}

std::optional<Texture> decodeTexture(ifc::Texture const& texture, std::string& error)
{
    Texture result;
    result.name = nameOf(texture);
    result.repeatS = texture.repeatS;
    result.repeatT = texture.repeatT;
    switch (texture.format) {
    case ifc::ImageFormat::none:
        error = "its image could not be read (see the reader's diagnostics)";
        return std::nullopt;
    case ifc::ImageFormat::raw:
        // The product starts from a std::size_t, so it is not computed in a narrower type.
        // fromPixels indexes the data on the strength of this check.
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
    std::optional<Image> image = decodeImage(texture.data, error);
    if (!image) {
        return std::nullopt;
    }
    result.image = std::move(*image);
    // The compressed bytes are kept beside the decoded pixels, with their MIME type; raw textures
    // return earlier and set neither.
    result.encoded = texture.data;
    result.mimeType = texture.format == ifc::ImageFormat::png ? "image/png" : "image/jpeg";
    return result;
}

// One entry per texture, in the same order, so an index from a map fits both vectors.
TextureImages::TextureImages(std::vector<ifc::Texture> const& textures) : textures_(textures), entries_(textures.size())
{}

// Returns the first candidate that decodes. `error` may then still hold the reasons why earlier
// ones were passed over, so the returned pointer, not the text, tells success.
std::shared_ptr<Texture const> TextureImages::imageOf(ifc::TextureMap const& map, std::string& error)
{
    error = map.textures.empty() ? "the texture map has no texture that can be read" : "";
    for (std::uint32_t const index : map.textures) {
        if (index >= entries_.size()) {
            continue;
        }
        Entry& entry = entries_[index];
        if (!entry.tried) {
            // Set whatever the outcome, so a failed texture is not decoded again and the two
            // counters count textures, not requests.
            entry.tried = true;
            if (auto decoded = decodeTexture(textures_[index], entry.error)) {
                entry.image = std::make_shared<Texture const>(std::move(*decoded));
                ++decoded_;
            } else {
                ++failed_;
            }
        }
        if (entry.image) {
            return entry.image;
        }
        ifc::Texture const& texture = textures_[index];
        // Reasons add up in map order, as in "texture #12 ('a.png'): reason; texture #15: reason".
        // The stored entry.error lets a repeated request report the same cause.
        error += (error.empty() ? "" : "; ") + std::string("texture #") + std::to_string(texture.entityId) +
                 (texture.url.empty() ? "" : " ('" + ifc::shortenedText(texture.url, shownNameBytes) + "')") + ": " +
                 entry.error;
    }
    return nullptr;
}

} // namespace zet::scene
