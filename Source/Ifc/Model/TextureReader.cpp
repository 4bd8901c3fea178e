/*
 * Turns texture instances into Texture records whose image, when one can be had, sits in memory as
 * encoded PNG or JPEG bytes or as raw pixels. Control enters at textureOf, which answers repeated
 * requests from a cache, reads the attributes the three kinds share and hands the record to the
 * reader for its kind. Image files take one more step: localPathOf builds a path from the URL text
 * before the disk is touched. The readers set the format only after their last check, so an early
 * return leaves a record without an image, which textureOf still appends and indexes. One byte
 * limit applies to all three kinds.
 */
#include "Ifc/Model/TextureReaderPrivate.h"
#include "Ifc/Step/StepString.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <utility>

namespace zet::ifc {

namespace {

// Paths and URLs are quoted whole in messages up to this many bytes, and cut beyond.
constexpr std::size_t shownPathBytes = 256;

// Maps ASCII letters only and ignores the locale, so scheme, host and hex comparisons give the
// same result on every machine.
char lowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The scheme of an absolute URI (RFC 3986: a letter, then letters, digits, '+', '-' or '.', then ':'); empty when the
// text has none.
std::string_view schemeOf(std::string_view url)
{
    if (url.empty() || !isAlpha(url[0])) {
        return {};
    }
    // The scan stops at the first character a scheme cannot hold, so a colon later in a path does
    // not count: 'tex/a:b.png' ends at the slash and has no scheme, while 'file:/a.png' gives
    // 'file'.
    for (std::size_t i = 1; i < url.size(); ++i) {
        char const c = url[i];
        if (c == ':') {
            return url.substr(0, i);
        }
        if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return {};
        }
    }
    return {};
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerCase(x) == lowerCase(y); });
}

// Gives 0 to 15 for a hex digit in either case, and -1 for any other character; 'B' becomes 'b'
// and gives 11.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = lowerCase(c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// %hh escapes decoded; absent when one is malformed or decodes to a NUL.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // An escape needs two characters after the percent sign, so one cut off at the end of the
        // text ('a%2') yields -1 and fails the whole text instead of reading past it.
        int const high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int const low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0)) {
            return std::nullopt;
        }
        // '%2F' has high 2 and low 15, which gives 47, the slash. The index then skips the two
        // digits, and the loop's own step skips the percent sign.
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// Goes by the leading signature bytes alone, each comparison guarded by a size check, so empty or
// very short data gives none. The rest of the image is not examined.
ImageFormat formatOf(std::vector<std::uint8_t> const& bytes)
{
    static constexpr std::array<std::uint8_t, 8> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= png.size() && std::equal(png.begin(), png.end(), bytes.begin())) {
        return ImageFormat::png;
    }
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) {
        return ImageFormat::jpeg;
    }
    return ImageFormat::none;
}

// A positive integer attribute; 0 for anything else.
std::uint64_t positiveInteger(ExtractContext const& context, Entity const& entity, std::size_t i)
{
    Value const* const value = context.attribute(entity, i);
    if (value == nullptr) {
        return 0;
    }
    Value const& plain = context.file.unwrapped(*value);
    // The sign is tested before the cast, since a negative number would turn into a huge unsigned
    // one. Callers take 0 as the mark of a missing or unusable value.
    return plain.kind == ValueKind::integer && plain.integer() > 0 ? static_cast<std::uint64_t>(plain.integer()) : 0;
}

} // namespace

LocalPath localPathOf(std::string_view url, std::filesystem::path const& directory)
{
    if (url.empty()) {
        return {std::nullopt, "it is empty"};
    }
    if (url.find('\0') != std::string_view::npos) {
        return {std::nullopt, "it holds a NUL character"};
    }
    std::string text;
    std::string_view const scheme = schemeOf(url);
    // A path such as 'C:/a.png' parses as a URL of scheme 'C', so this test has to come before the
    // one for foreign schemes to give the fitting reason.
    if (scheme.size() == 1) {
        return {std::nullopt, "it names a Windows drive"};
    }
    if (!scheme.empty() && !equalsIgnoringCase(scheme, "file")) {
        return {std::nullopt, "only local files are read, not URLs of scheme '" + shortenedText(scheme) + "'"};
    }
    if (!scheme.empty()) {
        // file:/path, file:///path or file://localhost/path; any other host is not this machine.
        std::string_view rest = url.substr(scheme.size() + 1);
        if (rest.starts_with("//")) {
            rest.remove_prefix(2);
            std::size_t const slash = rest.find('/');
            std::string_view const host = rest.substr(0, slash);
            if (!host.empty() && !equalsIgnoringCase(host, "localhost")) {
                return {std::nullopt, "it names the host '" + std::string(host) + "'"};
            }
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        }
        // Decoding waits until the host is split off, so an escaped slash cannot shift the border
        // between host and path. Text without a scheme is not decoded: a percent sign there is
        // part of the name.
        auto decoded = percentDecoded(rest);
        if (!decoded || decoded->empty()) {
            return {std::nullopt, "it is not a well-formed file URL"};
        }
        text = std::move(*decoded);
    } else {
        text = std::string(url);
    }
    // Runs after decoding, so a backslash written as '%5C' becomes a separator too.
    std::replace(text.begin(), text.end(), '\\', '/');
    std::filesystem::path path(text);
    if (path.is_relative()) {
        path = directory / path;
    }
    // Normalising works on the text alone: directory '/m/ifc' with '../tex/a.png' gives
    // '/m/tex/a.png'. Symbolic links are not resolved.
    return {path.lexically_normal(), {}};
}

// The context and the texture list are held by reference and must outlive the reader. Indices
// handed out stay right only while entries of the list are neither removed nor reordered.
TextureReader::TextureReader(ExtractContext const& context, std::vector<Texture>& textures,
                             std::optional<std::filesystem::path> directory, std::uint64_t maxImageBytes)
    : context_(context), textures_(textures), directory_(std::move(directory)), maxImageBytes_(maxImageBytes)
{}

std::optional<std::uint32_t> TextureReader::textureOf(Entity const& entity)
{
    auto const key = context_.position(entity);
    // A hit may hold an empty optional: rejected instances are cached as well, so each is reported
    // once however many styles refer to it.
    if (auto const it = read_.find(key); it != read_.end()) {
        return it->second;
    }
    IfcTypes const& t = context_.types;
    std::optional<std::uint32_t> index;
    if (entity.type != t.imageTexture && entity.type != t.blobTexture && entity.type != t.pixelTexture) {
        context_.report(entity, std::string(entity.complex ? "a complex instance" : context_.shownTypeName(entity)) +
                                    " is no image, blob or pixel texture: not applied");
        read_.emplace(key, index);
        return index;
    }
    // IfcSurfaceTexture(RepeatS, RepeatT, Mode, TextureTransform, Parameter) in IFC4 and later; IFC2X3 has
    // (RepeatS, RepeatT, TextureType, TextureTransform). The subtypes' own attributes follow.
    std::size_t const first = context_.schema == Schema::ifc2x3 ? 4 : 5;
    Texture result;
    result.entityId = entity.id;
    // Only the value F switches repetition off; anything else the context returns leaves it on.
    result.repeatS = context_.enumeration(entity, 0) != "F";
    result.repeatT = context_.enumeration(entity, 1) != "F";
    result.mode = context_.text(entity, 2);
    // The third attribute is text in one schema and an enumeration in the other, so the
    // enumeration is tried when no text is found.
    if (result.mode.empty()) {
        result.mode = std::string(context_.enumeration(entity, 2));
    }
    if (entity.type == t.imageTexture) {
        // IfcImageTexture(..., URLReference)
        result.source = TextureSource::file;
        result.url = context_.text(entity, first);
        readImageFile(entity, result);
    } else if (entity.type == t.blobTexture) {
        result.source = TextureSource::blob;
        readBlob(entity, first, result);
    } else {
        result.source = TextureSource::pixels;
        readPixels(entity, first, result);
    }
    // Taken before the push, so it is the position the new record gets. The record is appended
    // even if its reader gave up, and the cache then keeps callers from adding it twice.
    index = static_cast<std::uint32_t>(textures_.size());
    textures_.push_back(std::move(result));
    read_.emplace(key, index);
    return index;
}

void TextureReader::readImageFile(Entity const& texture, Texture& result) const
{
    if (!directory_) {
        return; // extraction from a parsed text alone opens no files
    }
    LocalPath const local = localPathOf(result.url, *directory_);
    if (!local.path) {
        context_.report(texture, "URLReference '" + shortenedText(result.url, shownPathBytes) + "' is not followed (" +
                                     local.rejection + "): drawn without the image");
        return;
    }
    std::filesystem::path const& path = *local.path;
    // Set before the file is looked at, so the record keeps the resolved path even when the image
    // cannot be loaded.
    result.path = path.string();
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        context_.report(texture, "the image file " + shortenedText(result.path, shownPathBytes) +
                                     " does not exist or is no regular file: drawn "
                                     "without the image");
        return;
    }
    // The size is checked before the buffer is allocated, so the limit also bounds memory. The
    // error code overload reports failure through `error` instead of throwing.
    std::uintmax_t const size = std::filesystem::file_size(path, error);
    if (error || size > maxImageBytes_) {
        context_.report(texture, "the image file " + shortenedText(result.path, shownPathBytes) + " is larger than " +
                                     std::to_string(maxImageBytes_) +
                                     " bytes or its size cannot be had: drawn without the image");
        return;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream stream(path, std::ios::binary);
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A file that shrank after its size was taken ends the read early and is reported, not kept
    // half filled. An empty file passes here and is turned down by the format check.
    if (!stream || static_cast<std::uintmax_t>(stream.gcount()) != size) {
        context_.report(texture, "the image file " + shortenedText(result.path, shownPathBytes) +
                                     " cannot be read: drawn without the image");
        return;
    }
    ImageFormat const format = formatOf(bytes);
    if (format == ImageFormat::none) {
        context_.report(texture, "the image file " + shortenedText(result.path, shownPathBytes) +
                                     " is no PNG or JPEG file: drawn without the image");
        return;
    }
    result.format = format;
    result.data = std::move(bytes);
}

void TextureReader::readBlob(Entity const& texture, std::size_t first, Texture& result) const
{
    // IfcBlobTexture(..., RasterFormat, RasterCode)
    std::string const label = context_.text(texture, first);
    Value const* const code = context_.attribute(texture, first + 1);
    if (code == nullptr || code->kind != ValueKind::binary) {
        context_.report(texture, "RasterCode is not a binary value: drawn without the image");
        return;
    }
    std::optional<StepBinary> binary = decodeStepBinary(context_.file.rawText(*code));
    // The image formats are byte streams, so a bit count that leaves a remainder, such as 12,
    // cannot be one.
    if (!binary || binary->bits % 8 != 0) {
        context_.report(texture, "RasterCode is not a whole number of bytes: drawn without the image");
        return;
    }
    if (binary->bytes.size() > maxImageBytes_) {
        context_.report(texture, "RasterCode is larger than " + std::to_string(maxImageBytes_) +
                                     " bytes: drawn without the image");
        return;
    }
    // The bytes decide: a label that names another format than the bytes hold is of no consequence.
    ImageFormat const format = formatOf(binary->bytes);
    if (format == ImageFormat::none) {
        context_.report(texture, "RasterCode holds no PNG or JPEG image (RasterFormat '" + label +
                                     "'): drawn without the image");
        return;
    }
    result.format = format;
    result.data = std::move(binary->bytes);
}

void TextureReader::readPixels(Entity const& texture, std::size_t first, Texture& result) const
{
    // IfcPixelTexture(..., Width, Height, ColourComponents, Pixel)
    std::uint64_t const width = positiveInteger(context_, texture, first);
    std::uint64_t const height = positiveInteger(context_, texture, first + 1);
    std::uint64_t const components = positiveInteger(context_, texture, first + 2);
    if (width == 0 || height == 0 || components == 0 || components > 4 || width > UINT32_MAX || height > UINT32_MAX) {
        context_.report(texture, "Width, Height or ColourComponents is not a positive integer (components 1 to 4): "
                                 "drawn without the image");
        return;
    }
    // Dividing avoids the overflow that multiplying three large numbers could cause. With a limit
    // of 67108864 bytes, height 4096 and 4 components, the quotient is 4096: that width passes and
    // 4097 is reported. Passing also means the products below fit in 64 bits.
    if (width > maxImageBytes_ / height / components) {
        context_.report(texture, "the pixels take more than " + std::to_string(maxImageBytes_) +
                                     " bytes: drawn without the image");
        return;
    }
    auto const pixels = context_.list(texture, first + 3);
    if (pixels.size() != width * height) {
        context_.report(texture, "Pixel holds " + std::to_string(pixels.size()) + " values for " +
                                     std::to_string(width) + " x " + std::to_string(height) +
                                     " pixels: drawn without the image");
        return;
    }
    result.data.resize(static_cast<std::size_t>(width * height * components));
    // At most 32, as there are at most 4 components, so a pixel that passes the length check below
    // fits the 32-bit value it is gathered in.
    std::size_t const bits = static_cast<std::size_t>(components) * 8;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        Value const& pixel = context_.file.unwrapped(pixels[i]);
        std::optional<StepBinary> const binary =
            pixel.kind == ValueKind::binary ? decodeStepBinary(context_.file.rawText(pixel)) : std::nullopt;
        if (!binary || binary->bits > bits) {
            context_.report(texture, "pixel " + std::to_string(i + 1) + " is not a binary of at most " +
                                         std::to_string(bits) + " bits: drawn without the image");
            // Pixels already stored are dropped, so a record without a format carries no partial
            // data.
            result.data.clear();
            return;
        }
        // A value of fewer bits is a number: its missing leading bits are zero.
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < binary->bits; ++b) {
            // Bits are taken from the highest of each byte downwards. Twelve bits held in the
            // bytes AB C0 (hex) give the value ABC; the four filler bits at the end are not read.
            value = (value << 1) | ((binary->bytes[b / 8] >> (7 - b % 8)) & 1U);
        }
        for (std::size_t k = 0; k < components; ++k) {
            // The first component comes from the highest byte of the value, and the components of
            // a pixel lie side by side. With three components, ABC (hex) is stored as 00, 0A, BC.
            result.data[i * components + k] = static_cast<std::uint8_t>(value >> (8 * (components - 1 - k)));
        }
    }
    result.format = ImageFormat::raw;
    // Neither cast loses digits, since larger values were turned away at the start. Only raw
    // pixels get their dimensions here; the file and blob readers leave these fields alone.
    result.width = static_cast<std::uint32_t>(width);
    result.height = static_cast<std::uint32_t>(height);
    result.components = static_cast<std::uint32_t>(components);
}

} // namespace zet::ifc
