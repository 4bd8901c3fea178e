/*
 * Encodes 8-bit RGB or RGBA pixel buffers as PNG, in memory or straight to a file, and makes two
 * kinds of image itself: a grey checker pattern and a half-size copy. Both PNG routes check the
 * buffer's size, build a table of row pointers and hand it to encodeRows, which drives libpng and
 * sends its output through a PngSink. Errors inside libpng leave by longjmp with their text in a
 * 256-byte buffer of the caller, which turns it into `error`. File output counts only once
 * OutputFile's commit() has succeeded.
 */
#include "Image.h"

#include "OutputFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <png.h>

namespace zet::demo {

namespace {

// Where the encoded bytes go: appended to `bytes`, or written to `file`.
struct PngSink {
    // Used only when `file` is null, and must then point to a vector.
    std::vector<std::uint8_t>* bytes = nullptr;
    OutputFile* file = nullptr;
};

// libpng's write callback. It has no return value, so a failure is reported through png_error,
// which does not return but ends in keepMessage's jump.
void appendToSink(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    if (sink->file != nullptr) {
        if (!sink->file->write(data, length)) {
            png_error(png, "the file could not be written");
        }
        return;
    }
    // An exception must not cross libpng's C frames: turn it into libpng's own error path.
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
    } catch (std::exception const&) {
        png_error(png, "out of memory while encoding");
    }
}

// Passed because, given a null flush function, libpng would use its default one, which treats the
// I/O pointer as a FILE*.
void flushNothing(png_structp) {}

// libpng requires that an error handler never returns, hence the jump to encodeRows' setjmp. The
// error pointer must be a buffer of at least 256 bytes; longer messages are cut.
void keepMessage(png_structp png, png_const_charp message)
{
    auto* text = static_cast<char*>(png_get_error_ptr(png));
    std::snprintf(text, 256, "%s", message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Kept free of objects with destructors: libpng leaves it by longjmp on error. `fast` trades size for time (see
// writePng).
bool encodeRows(Image const& image, png_bytep const* rows, PngSink sink, char* message, bool fast,
                ProgressCallback const* progress = nullptr, RowsReady const* ready = nullptr)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, message, keepMessage, ignoreWarning);
    if (png == nullptr) {
        std::snprintf(message, 256, "libpng could not start");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(message, 256, "libpng could not start");
        return false;
    }
    // Reached a second time, with a nonzero value, when a later libpng call fails; `message` is
    // already filled by then. It has to stand before the calls below, which may jump to it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, appendToSink, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Level 2 compresses lightly, and fixing the Sub filter spares libpng trying several filters
    // on every row.
    if (fast) {
        png_set_compression_level(png, 2);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_write_info(png, info);
    auto const height = static_cast<std::uint64_t>(image.height);
    for (std::uint64_t y = 0; y < height; ++y) {
        // Row y is read only after `ready` has accepted y + 1, the number of rows needed so far,
        // so later rows may still be unfilled at this point. False abandons the encoding.
        if (ready != nullptr && *ready && !(*ready)(y + 1)) {
            png_error(png, "the image was not finished");
        }
        png_write_row(png, rows[y]);
        // Reports every 64 rows and at the last one: an image of 100 rows reports 64, then 100.
        if (progress != nullptr && *progress && (y % 64 == 63 || y + 1 == height)) {
            (*progress)(y + 1, height);
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The signs are tested first, so the casts to std::size_t never see a negative size. Rows have no
// padding: 2 by 2 pixels in RGB must be exactly 12 bytes.
bool isWellFormed(Image const& image)
{
    return image.width > 0 && image.height > 0 && (image.channels == 3 || image.channels == 4) &&
           image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) *
                                      static_cast<std::size_t>(image.channels);
}

// The pointers refer into image.pixels, so the image must outlive them and its vector must not
// reallocate meanwhile. The const_cast only suits the pointer type; encoding just reads the rows.
std::vector<png_bytep> rowsOf(Image const& image)
{
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    std::size_t const stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
    for (std::size_t y = 0; y < rows.size(); ++y) {
        rows[y] = const_cast<png_bytep>(image.pixels.data() + y * stride);
    }
    return rows;
}

constexpr char const* malformedImage = "the image to encode has no pixels or the wrong number of bytes";

} // namespace

std::optional<std::vector<std::uint8_t>> encodePng(Image const& image, std::string& error)
{
    if (!isWellFormed(image)) {
        error = malformedImage;
        return std::nullopt;
    }
    // The row table and the output vector live here rather than in encodeRows, so a longjmp there
    // skips no destructor.
    std::vector<png_bytep> const rows = rowsOf(image);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(image.pixels.size() / 4 + 1024);
    char message[256] = {};
    if (!encodeRows(image, rows.data(), PngSink{&bytes, nullptr}, message, false)) {
        error = std::string("PNG encoding failed: ") + message;
        return std::nullopt;
    }
    return bytes;
}

bool writeFile(std::filesystem::path const& path, std::vector<std::uint8_t> const& bytes, std::string& error)
{
    OutputFile file(path);
    // The result is not looked at here; a failed write is expected to show in commit().
    file.write(bytes.data(), bytes.size());
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

bool writePng(std::filesystem::path const& path, Image const& image, std::string& error,
              ProgressCallback const& progress)
{
    return writePng(path, image, error, progress, RowsReady());
}

bool writePng(std::filesystem::path const& path, Image const& image, std::string& error,
              ProgressCallback const& progress, RowsReady const& ready)
{
    if (!isWellFormed(image)) {
        error = malformedImage;
        return false;
    }
    std::vector<png_bytep> const rows = rowsOf(image);
    OutputFile file(path);
    char message[256] = {};
    bool const encoded = file.ok() && encodeRows(image, rows.data(), PngSink{nullptr, &file}, message, true, &progress, &ready);
    // Tested before `encoded`, since a failed write also makes encodeRows return false.
    if (!file.ok()) {
        error = file.error(); // the write that failed, rather than libpng's account of it
        return false;
    }
    if (!encoded) {
        error = std::string("PNG encoding failed: ") + message;
        return false;
    }
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

Image checkerTexture(int size)
{
    size = std::max(size, 8);
    Image image{size, size, 4, std::vector<std::uint8_t>(static_cast<std::size_t>(size * size * 4))};
    int const half = size / 2;
    int const rim = std::max(1, size / 64);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // True in exactly two diagonally opposite quarters, top right and bottom left. With
            // size 128, half is 64 and the rim is 2 pixels wide.
            bool const dark = (x < half) != (y < half);
            bool const onRim = x < rim || y < rim || x >= size - rim || y >= size - rim;
            std::uint8_t const value = onRim ? 150 : (dark ? 196 : 255);
            std::size_t const i = static_cast<std::size_t>((y * size + x) * 4);
            image.pixels[i] = value;
            image.pixels[i + 1] = value;
            image.pixels[i + 2] = value;
            image.pixels[i + 3] = 255;
        }
    }
    return image;
}

// Averages blocks of 2 by 2 pixels, channel by channel. An odd last column or row is dropped:
// width 5 gives 2, from columns 0 to 3. A side of 1 stays 1, so a caller halving repeatedly must
// stop by itself at 1 by 1.
Image halved(Image const& image)
{
    Image next{std::max(1, image.width / 2), std::max(1, image.height / 2), image.channels, {}};
    next.pixels.resize(static_cast<std::size_t>(next.width * next.height * next.channels));
    auto const sample = [&image](int x, int y, int c) {
        // Takes effect only when a side is 1, where the second sample then repeats the first.
        x = std::min(x, image.width - 1);
        y = std::min(y, image.height - 1);
        return static_cast<int>(image.pixels[static_cast<std::size_t>((y * image.width + x) * image.channels + c)]);
    };
    for (int y = 0; y < next.height; ++y) {
        for (int x = 0; x < next.width; ++x) {
            for (int c = 0; c < image.channels; ++c) {
                int const sum = sample(2 * x, 2 * y, c) + sample(2 * x + 1, 2 * y, c) + sample(2 * x, 2 * y + 1, c) +
                                sample(2 * x + 1, 2 * y + 1, c);
                // Adding 2 rounds to nearest: samples 1, 2, 2 and 2 sum to 7, and 9 / 4 gives 2
                // rather than 1.
                next.pixels[static_cast<std::size_t>((y * next.width + x) * next.channels + c)] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
    }
    return next;
}

} // namespace zet::demo
