/*
 * Checks how images are encoded as PNG, written to disk and scaled down. One test decodes the
 * encoded bytes again with stb_image and compares pixels. Another writes the same picture in one
 * go and row by row, compares the two files byte for byte, then refuses rows part-way. The tests
 * share no state, but those on disk use one folder, emptied first.
 */
#include "Image.h"

#include <gtest/gtest.h>

#include <stb_image.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace zet::demo {
namespace {

TEST(Image, EncodedPngDecodesToTheSamePixels)
{
    for (int channels : {3, 4}) {
        Image image{5, 3, channels, {}};
        // Multiplying by 7 and wrapping at 256 gives each byte of the image a different value, so
        // swapped channels or shifted rows show; index 44 gives 308, stored as 52.
        for (int i = 0; i < 5 * 3 * channels; ++i) {
            image.pixels.push_back(static_cast<std::uint8_t>(i * 7));
        }
        std::string error;
        auto const png = encodePng(image, error);
        ASSERT_TRUE(png.has_value()) << error;
        int w = 0;
        int h = 0;
        int c = 0;
        // The last argument sets the channels of the returned pixels, while c receives the count
        // stored in the file, so checking c tests the encoder.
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
    // A 2 by 2 image with 3 channels needs 12 bytes, not 5.
    EXPECT_FALSE(encodePng(Image{2, 2, 3, std::vector<std::uint8_t>(5)}, error).has_value());
    EXPECT_NE(error, "");
}

TEST(Image, APngWrittenAsItsRowsComeIsTheSameAndAnUnfinishedOneLeavesNothing)
{
    Image image{7, 40, 3, {}};
    for (int i = 0; i < 7 * 40 * 3; ++i) {
        image.pixels.push_back(static_cast<std::uint8_t>(i * 13 / 7));
    }
    std::filesystem::path const folder = std::filesystem::path(ZETDRAW_DEMO_TEST_OUTPUT) / "png-rows";
    // Leftovers of an earlier run would upset the count of files at the end.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::string error;
    ASSERT_TRUE(writePng(folder / "whole.png", image, error)) << error;
    std::uint64_t asked = 0;
    ASSERT_TRUE(writePng(folder / "rows.png", image, error, {}, [&](std::uint64_t rows) {
        EXPECT_GT(rows, asked); // each row waited for once, from the top
        asked = rows;
        return true;
    })) << error;
    EXPECT_EQ(asked, 40u);
    auto const bytes = [](std::filesystem::path const& path) {
        std::ifstream stream(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(bytes(folder / "rows.png"), bytes(folder / "whole.png"));

    // Rows that never come fail the file, and no part of it stays.
    EXPECT_FALSE(writePng(folder / "cut.png", image, error, {}, [](std::uint64_t rows) { return rows <= 25; }));
    EXPECT_NE(error.find("not finished"), std::string::npos) << error;
    // Just whole.png and rows.png remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
}

TEST(Image, CheckerTileAndItsMipmapChain)
{
    Image level = checkerTexture(128);
    ASSERT_EQ(level.width, 128);
    EXPECT_EQ(level.at(0, 0), level.at(127, 127)); // the rim
    EXPECT_NE(level.at(32, 32), level.at(96, 32)); // two checks side by side
    EXPECT_EQ(level.at(32, 32), level.at(96, 96));
    // Counts the full-size level too: 128 takes seven halvings to reach 1, so eight levels.
    int levels = 1;
    while (level.width > 1) {
        level = halved(level);
        ++levels;
    }
    EXPECT_EQ(levels, 8);
    EXPECT_EQ(level.height, 1);
}

} // namespace
} // namespace zet::demo
