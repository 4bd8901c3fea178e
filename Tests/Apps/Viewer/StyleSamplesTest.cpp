#include <gtest/gtest.h>

#include "Image.h"
#include "OffscreenRenderer.h"
#include "Viewer.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace zet::viewer {
namespace {

std::filesystem::path const samples{ZETDRAW_IFC_SAMPLES_DIR};
std::filesystem::path const fixtures{ZETDRAW_VIEW_FIXTURES_DIR};

std::vector<std::uint8_t> readBytes(std::filesystem::path const& path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

// A .glb as written: its JSON chunk parsed, its BIN chunk as bytes.
struct Glb {
    nlohmann::json json;
    std::vector<std::uint8_t> bin;

    // The bytes of buffer view `view`.
    [[nodiscard]] std::vector<std::uint8_t> viewBytes(int view) const
    {
        auto const& v = json.at("bufferViews").at(static_cast<std::size_t>(view));
        std::size_t const offset = v.value("byteOffset", std::size_t{0});
        std::size_t const length = v.at("byteLength").get<std::size_t>();
        EXPECT_LE(offset + length, bin.size());
        return {bin.begin() + static_cast<std::ptrdiff_t>(offset),
                bin.begin() + static_cast<std::ptrdiff_t>(std::min(offset + length, bin.size()))};
    }
    // The floats of a tightly packed float accessor.
    [[nodiscard]] std::vector<float> floats(int accessor) const
    {
        auto const& a = json.at("accessors").at(static_cast<std::size_t>(accessor));
        EXPECT_EQ(a.at("componentType").get<int>(), 5126);
        std::vector<std::uint8_t> const bytes = viewBytes(a.at("bufferView").get<int>());
        std::vector<float> out(bytes.size() / sizeof(float));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
        return out;
    }
    // The material of the first primitive of the mesh of the node named `name`.
    [[nodiscard]] nlohmann::json const& materialOfNode(std::string const& name) const
    {
        for (auto const& node : json.at("nodes")) {
            if (node.value("name", std::string()) == name) {
                auto const& mesh = json.at("meshes").at(node.at("mesh").get<std::size_t>());
                return json.at("materials").at(mesh.at("primitives").at(0).at("material").get<std::size_t>());
            }
        }
        ADD_FAILURE() << "no node " << name;
        return json;
    }
};

Glb readGlb(std::filesystem::path const& path)
{
    std::vector<std::uint8_t> const bytes = readBytes(path);
    Glb glb;
    if (bytes.size() < 20 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
        ADD_FAILURE() << path << " is no .glb";
        return glb;
    }
    auto const word = [&](std::size_t at) {
        std::uint32_t w = 0;
        std::memcpy(&w, bytes.data() + at, 4);
        return static_cast<std::size_t>(w);
    };
    std::size_t const jsonLength = word(12);
    glb.json = nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + 20 + static_cast<std::ptrdiff_t>(jsonLength));
    std::size_t const bin = 20 + jsonLength;
    if (bin + 8 <= bytes.size()) {
        glb.bin.assign(bytes.begin() + static_cast<std::ptrdiff_t>(bin + 8),
                       bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bin + 8 + word(bin), bytes.size())));
    }
    return glb;
}

struct Drawn {
    Glb glb;
    demo::Image picture;
    std::string out;
};

// zetdraw-view on `input`, as a user runs it, into a folder of this test's own.
Drawn view(std::filesystem::path const& input, bool includeTypes = false)
{
    std::filesystem::path const folder = std::filesystem::path(ZETDRAW_VIEW_TEST_OUTPUT) /
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder);
    ViewerOptions options;
    options.input = input;
    options.outputDirectory = folder;
    options.width = 160;
    options.height = 100;
    options.includeTypes = includeTypes;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runViewer(options, out, err), exitWritten) << err.str();
    EXPECT_EQ(err.str(), "");
    Drawn drawn;
    drawn.glb = readGlb(folder / (input.stem().string() + ".glb"));
    std::vector<std::uint8_t> const png = readBytes(folder / (input.stem().string() + ".png"));
    std::string error;
    drawn.picture = demo::decodeImage(png, error).value_or(demo::Image{});
    drawn.out = out.str();
    return drawn;
}

std::array<float, 4> baseColor(nlohmann::json const& material)
{
    auto const factor = material.value("pbrMetallicRoughness", nlohmann::json::object())
                            .value("baseColorFactor", std::vector<float>{1, 1, 1, 1});
    return {factor.at(0), factor.at(1), factor.at(2), factor.at(3)};
}

// Pixels of the picture whose colour `which` accepts.
template <class Which> std::size_t countPixels(demo::Image const& image, Which which)
{
    std::size_t n = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            std::size_t const i =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) *
                static_cast<std::size_t>(image.channels);
            n += which(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]) ? 1 : 0;
        }
    }
    return n;
}

TEST(StyleSamples, ColoursPerFaceReachTheGlbAsVertexColoursAndThePicture)
{
    if (!std::filesystem::exists(samples / "tessellation-with-individual-colors.ifc")) {
        GTEST_SKIP() << "no sample files in " << samples;
    }
    Drawn const drawn = view(samples / "tessellation-with-individual-colors.ifc");
    auto const& primitive = drawn.glb.json.at("meshes").at(0).at("primitives").at(0);
    std::vector<float> const colours = drawn.glb.floats(primitive.at("attributes").at("COLOR_0").get<int>());
    std::vector<std::uint8_t> const indexBytes = drawn.glb.viewBytes(
        drawn.glb.json.at("accessors").at(primitive.at("indices").get<std::size_t>()).at("bufferView").get<int>());
    std::vector<std::uint32_t> indices(indexBytes.size() / 4);
    std::memcpy(indices.data(), indexBytes.data(), indices.size() * 4);
    ASSERT_EQ(indices.size(), 36U);
    // Every triangle in one colour, its own: 8 red, 2 green (0.502), 2 yellow, as ColourIndex gives them.
    std::map<std::array<float, 4>, int> triangles;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        std::array<float, 4> colour{};
        for (std::size_t k = 0; k < 3; ++k) {
            std::array<float, 4> c{};
            std::memcpy(c.data(), colours.data() + 4 * indices[t + k], sizeof c);
            if (k == 0) {
                colour = c;
            }
            EXPECT_EQ(c, colour) << "triangle " << t / 3;
        }
        ++triangles[colour];
    }
    float const green = 0.501960784313725f;
    EXPECT_EQ(triangles,
              (std::map<std::array<float, 4>, int>{{{1, 0, 0, 1}, 8}, {{0, green, 0, 1}, 2}, {{1, 1, 0, 1}, 2}}));
    // The vertex colours give the colour: the material is white, the closed cube single-sided.
    auto const& material = drawn.glb.json.at("materials").at(primitive.at("material").get<std::size_t>());
    EXPECT_EQ(baseColor(material), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_FALSE(material.value("doubleSided", false));

    // The picture shows the red front and the yellow top, lit, and no grey.
    EXPECT_GT(countPixels(drawn.picture, [](int r, int g, int b) { return r > 100 && g < 30 && b < 30; }), 500U);
    EXPECT_GT(countPixels(drawn.picture, [](int r, int g, int b) { return r > 100 && g > 100 && b < 30; }), 200U);
    EXPECT_EQ(countPixels(drawn.picture, [](int r, int g, int b) { return r > 60 && r == g && g == b; }), 0U);
}

TEST(StyleSamples, TheImageTextureIsEmbeddedAsTheFileGivesIt)
{
    if (!std::filesystem::exists(samples / "tessellation-with-image-texture.ifc")) {
        GTEST_SKIP() << "no sample files in " << samples;
    }
    Drawn const drawn = view(samples / "tessellation-with-image-texture.ifc", true); // a type library
    auto const& images = drawn.glb.json.at("images");
    ASSERT_EQ(images.size(), 1U);
    EXPECT_EQ(images[0].at("mimeType"), "image/png");
    EXPECT_EQ(drawn.glb.viewBytes(images[0].at("bufferView").get<int>()), readBytes(samples / "texture.png"));
    auto const& sampler =
        drawn.glb.json.at("samplers").at(drawn.glb.json.at("textures").at(0).at("sampler").get<std::size_t>());
    EXPECT_EQ(sampler.at("wrapS"), 10497); // REPEAT, as RepeatS says
    EXPECT_EQ(sampler.at("wrapT"), 10497);
    auto const& material = drawn.glb.json.at("materials").at(0);
    EXPECT_EQ(material.at("pbrMetallicRoughness").at("baseColorTexture").at("index"), 0);
    EXPECT_EQ(baseColor(material), (std::array<float, 4>{1, 1, 1, 1}));
    EXPECT_NE(drawn.glb.json.at("meshes").at(0).at("primitives").at(0).at("attributes").count("TEXCOORD_0"), 0U);
    // The picture shows the image's green and red cells (M and D), not the checker's greys alone.
    EXPECT_GT(countPixels(drawn.picture, [](int r, int g, int b) { return g > 120 && r < 60 && b < 60; }), 20U);
    EXPECT_GT(countPixels(drawn.picture, [](int r, int g, int b) { return r > 120 && g < 60 && b < 60; }), 20U);
}

// The square of the blob and pixel fixtures faces the camera; its texture has the colours red, green (top row) and
// blue, white (bottom row) in both.
void expectTheTwoByTwoImage(Drawn const& drawn, int wrapS, int wrapT)
{
    auto const& images = drawn.glb.json.at("images");
    ASSERT_EQ(images.size(), 1U);
    std::string error;
    auto const image = demo::decodeImage(drawn.glb.viewBytes(images[0].at("bufferView").get<int>()), error);
    ASSERT_TRUE(image) << error;
    ASSERT_EQ(image->width, 2);
    ASSERT_EQ(image->height, 2);
    EXPECT_EQ(image->at(0, 0), (demo::Rgb{255, 0, 0}));
    EXPECT_EQ(image->at(1, 0), (demo::Rgb{0, 255, 0}));
    EXPECT_EQ(image->at(0, 1), (demo::Rgb{0, 0, 255}));
    EXPECT_EQ(image->at(1, 1), (demo::Rgb{255, 255, 255}));
    auto const& sampler = drawn.glb.json.at("samplers").at(0);
    EXPECT_EQ(sampler.at("wrapS"), wrapS);
    EXPECT_EQ(sampler.at("wrapT"), wrapT);
    // glTF's v runs down the image: the square's corner (0, 0) of texture space, its lower left, takes v = 1.
    auto const& primitive = drawn.glb.json.at("meshes").at(0).at("primitives").at(0);
    std::vector<float> const uv = drawn.glb.floats(primitive.at("attributes").at("TEXCOORD_0").get<int>());
    std::vector<float> const xyz = drawn.glb.floats(primitive.at("attributes").at("POSITION").get<int>());
    // The mesh is in its own coordinates; the node that draws it places it in the world.
    std::vector<double> m;
    for (auto const& node : drawn.glb.json.at("nodes")) {
        if (node.value("mesh", -1) == 0) {
            m = node.at("matrix").get<std::vector<double>>();
        }
    }
    ASSERT_EQ(m.size(), 16U);
    for (std::size_t v = 0; v < uv.size() / 2; ++v) {
        double const x = xyz[3 * v];
        double const y = xyz[3 * v + 1];
        double const z = xyz[3 * v + 2];
        EXPECT_NEAR(uv[2 * v], m[0] * x + m[4] * y + m[8] * z + m[12], 1e-6);              // s along x, 1 m
        EXPECT_NEAR(uv[2 * v + 1], 1.0 - (m[2] * x + m[6] * y + m[10] * z + m[14]), 1e-6); // t up along z
    }
    // In the picture the four colours stand where the image has them: red upper left ... white lower right.
    demo::Image const& p = drawn.picture;
    auto const at = [&](double fx, double fy) {
        return p.at(static_cast<int>(fx * p.width), static_cast<int>(fy * p.height));
    };
    EXPECT_GT(at(0.35, 0.3).r, 2 * at(0.35, 0.3).g);
    EXPECT_GT(at(0.65, 0.3).g, 2 * at(0.65, 0.3).r);
    EXPECT_GT(at(0.35, 0.7).b, 2 * at(0.35, 0.7).r);
}

TEST(StyleSamples, BlobAndPixelTexturesAreEmbeddedAndDrawn)
{
    Drawn const blob = view(fixtures / "tessellation-with-blob-texture.ifc");
    EXPECT_EQ(blob.glb.json.at("images").at(0).at("mimeType"), "image/png");
    expectTheTwoByTwoImage(blob, 33071, 10497); // CLAMP_TO_EDGE along s, REPEAT along t
    Drawn const pixels = view(fixtures / "tessellation-with-pixel-texture.ifc");
    expectTheTwoByTwoImage(pixels, 10497, 33071);
}

TEST(StyleSamples, OpenSetsAreDoubleSidedClosedOnesNot)
{
    Drawn const drawn = view(fixtures / "open-and-closed.ifc");
    EXPECT_FALSE(drawn.glb.materialOfNode("IFCBUILDINGELEMENTPROXY #100 'closed cube'").value("doubleSided", false));
    EXPECT_TRUE(drawn.glb.materialOfNode("IFCBUILDINGELEMENTPROXY #110 'open fin'").value("doubleSided", false));
    EXPECT_TRUE(drawn.glb.materialOfNode("IFCBUILDINGELEMENTPROXY #120 'canopy'").value("doubleSided", false));
    // The fin, on the right, is seen from its back: drawn all the same, and not in the checking colour.
    demo::Image const& p = drawn.picture;
    std::size_t fin = 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = p.width * 7 / 10; x < p.width; ++x) {
            demo::Rgb const c = p.at(x, y);
            EXPECT_NE(c, demo::OffscreenRenderer::backFaceColor);
            fin += c != demo::OffscreenRenderer::backgroundColor ? 1 : 0;
        }
    }
    EXPECT_GT(fin, 100U);
}

} // namespace
} // namespace zet::viewer
