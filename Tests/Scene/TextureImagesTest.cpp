/*
 * Checks how texture data becomes RGBA images, first by calling decodeTexture directly, then
 * through TextureImages, which picks an image for a texture map and remembers the outcome. The
 * second test's steps share one TextureImages object, so its closing counts depend on every
 * earlier lookup.
 */
#include "Scene/TextureImages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zet::scene {
namespace {

TEST(TextureImages, PixelsOfOneToFourComponentsBecomeRgbaRowsFromTheTop)
{
    // Two pixels in a column, the lower one first, as IfcPixelTexture lists them.
    struct Case {
        std::uint32_t components;
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> rgba;
    };
    // With two components the bytes are grey and alpha: {10, 1, 200, 2} has the lower pixel (10,
    // 1) first, so the output starts with the upper one as 200, 200, 200, 2. Without an alpha
    // component, alpha becomes 255.
    std::vector<Case> const cases{
        {1, {10, 200}, {200, 200, 200, 255, 10, 10, 10, 255}},
        {2, {10, 1, 200, 2}, {200, 200, 200, 2, 10, 10, 10, 1}},
        {3, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 255, 1, 2, 3, 255}},
        {4, {1, 2, 3, 4, 5, 6, 7, 8}, {5, 6, 7, 8, 1, 2, 3, 4}},
    };
    for (Case const& c : cases) {
        ifc::Texture texture;
        texture.entityId = 7;
        texture.source = ifc::TextureSource::pixels;
        texture.format = ifc::ImageFormat::raw;
        texture.width = 1;
        texture.height = 2;
        texture.components = c.components;
        texture.data = c.pixels;
        texture.repeatT = false;
        std::string error;
        auto const image = decodeTexture(texture, error);
        ASSERT_TRUE(image) << error;
        EXPECT_EQ(image->image.pixels, c.rgba) << c.components;
        EXPECT_EQ(image->name, "IfcPixelTexture #7");
        EXPECT_TRUE(image->encoded.empty());
        EXPECT_FALSE(image->repeatT);
    }
}

TEST(TextureImages, WhatCannotBeDecodedSaysWhyAndTheNextTextureIsTried)
{
    // The maps below refer to these textures by index, while messages use entityId, which is one
    // higher here.
    std::vector<ifc::Texture> textures(3);
    textures[0].entityId = 1;
    textures[0].url = "missing.png"; // the reader had no image
    textures[1].entityId = 2;
    textures[1].format = ifc::ImageFormat::png;
    textures[1].data = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3}; // a PNG signature, then nonsense
    textures[2].entityId = 3;
    textures[2].format = ifc::ImageFormat::raw;
    textures[2].width = 1;
    textures[2].height = 1;
    textures[2].components = 3;
    textures[2].data = {9, 8, 7};
    TextureImages images(textures);
    ifc::TextureMap map;
    map.textures = {0, 1};
    std::string error;
    EXPECT_EQ(images.imageOf(map, error), nullptr);
    EXPECT_NE(error.find("texture #1 ('missing.png'): its image could not be read"), std::string::npos) << error;
    EXPECT_NE(error.find("texture #2: not a readable image"), std::string::npos) << error;
    // Index 1 has already failed, so the lookup must pass over it to reach index 2.
    map.textures = {1, 2};
    auto const image = images.imageOf(map, error);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->image.pixels, (std::vector<std::uint8_t>{9, 8, 7, 255}));
    EXPECT_EQ(images.imageOf(map, error), image); // decoded once
    EXPECT_EQ(images.decoded(), 1U);
    // Indices 0 and 1 failed; index 1 counts once although both maps list it.
    EXPECT_EQ(images.failed(), 2U);
}

} // namespace
} // namespace zet::scene
