/*
 * Checks PNG encoding by decoding the result with stb_image and comparing bytes, and checks that
 * repeated halving takes a checker tile down to one pixel.
 */
#include "Image.h"

#include <gtest/gtest.h>

#include <stb_image.h>

namespace zet::demo {
namespace {

TEST(Image, EncodedPngDecodesToTheSamePixels)
{
    for (int channels : {3, 4}) {
        Image image{5, 3, channels, {}};
        for (int i = 0; i < 5 * 3 * channels; ++i) {
            // The cast wraps modulo 256, so the last three-channel byte, 44 * 7 = 308, becomes 52.
            // No value repeats within an image, so swapped channels or rows would show.
            image.pixels.push_back(static_cast<std::uint8_t>(i * 7));
        }
        std::string error;
        auto const png = encodePng(image, error);
        ASSERT_TRUE(png.has_value()) << error;
        int w = 0;
        int h = 0;
        int c = 0;
        // The last argument fixes the channels in the returned buffer, while c reports those
        // stored in the PNG.
        unsigned char* decoded =
            stbi_load_from_memory(png->data(), static_cast<int>(png->size()), &w, &h, &c, channels);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(w, 5);
        EXPECT_EQ(h, 3);
        EXPECT_EQ(c, channels);
        EXPECT_EQ(std::vector<std::uint8_t>(decoded, decoded + image.pixels.size()), image.pixels);
        stbi_image_free(decoded);
    }
}

TEST(Image, AnImageWithoutPixelsIsNotEncoded)
{
    std::string error;
    EXPECT_FALSE(encodePng(Image{}, error).has_value());
    // 2 * 2 * 3 needs 12 bytes; only 5 are given.
    EXPECT_FALSE(encodePng(Image{2, 2, 3, std::vector<std::uint8_t>(5)}, error).has_value());
    EXPECT_NE(error, "");
}

TEST(Image, CheckerTileAndItsMipmapChain)
{
    Image level = checkerTexture(128);
    ASSERT_EQ(level.width, 128);
    EXPECT_EQ(level.at(0, 0), level.at(127, 127)); // the rim
    EXPECT_NE(level.at(32, 32), level.at(96, 32)); // two checks side by side
    EXPECT_EQ(level.at(32, 32), level.at(96, 96));
    int levels = 1;
    // Seven halvings, 128 to 1, plus the starting level make 8.
    while (level.width > 1) {
        level = halved(level);
        ++levels;
    }
    EXPECT_EQ(levels, 8);
    EXPECT_EQ(level.height, 1);
}

} // namespace
} // namespace zet::demo
