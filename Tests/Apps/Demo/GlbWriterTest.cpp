#include "GlbWriter.h"

#include <gtest/gtest.h>

#include "DemoScene.h"
#include "Image.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <tiny_gltf.h>
#include <variant>

namespace zet::demo {
namespace {

using namespace zet::generate::draw;

std::filesystem::path scratchDirectory()
{
    auto const directory = std::filesystem::temp_directory_path() /
                           ("zetdraw-demo-tests-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(directory);
    return directory;
}

tinygltf::Model readBack(std::filesystem::path const& path)
{
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string error;
    std::string warning;
    bool const ok = reader.LoadBinaryFromFile(&model, &error, &warning, path.string());
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(warning, "");
    return model;
}

// Writes what `writer` holds to a scratch file and reads it back; an empty model when writing fails.
tinygltf::Model writtenAndReadBack(GlbWriter& writer, char const* name)
{
    auto const path = scratchDirectory() / name;
    std::string error;
    if (!writer.write(path, error)) {
        ADD_FAILURE() << error;
        return {};
    }
    tinygltf::Model model = readBack(path);
    std::filesystem::remove(path);
    return model;
}

// The values of an accessor, read through its tightly packed buffer view.
template <class T> std::vector<T> values(tinygltf::Model const& model, int accessorIndex, int components)
{
    auto const& accessor = model.accessors.at(static_cast<std::size_t>(accessorIndex));
    auto const& view = model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
    auto const& buffer = model.buffers.at(static_cast<std::size_t>(view.buffer));
    std::size_t const count = accessor.count * static_cast<std::size_t>(components);
    EXPECT_LE(view.byteOffset + accessor.byteOffset + count * sizeof(T), buffer.data.size());
    std::vector<T> out(count);
    std::memcpy(out.data(), buffer.data.data() + view.byteOffset + accessor.byteOffset, count * sizeof(T));
    return out;
}

// What each element hands to a triangle back end, the IFC set converted as the library's default does.
std::optional<TriangulatedFaceSetOpenGL> handedOver(DemoElement const& element)
{
    if (auto const* ifc = std::get_if<TriangulatedFaceSet>(&element.geometry)) {
        TriangulatedFaceSet copy = *ifc;
        return TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(copy));
    }
    if (auto const* set = std::get_if<TriangulatedFaceSetOpenGL>(&element.geometry)) {
        return *set;
    }
    return std::nullopt;
}

class GlbWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scene_ = new std::vector<DemoElement>(buildDemoScene());
        GlbWriter writer;
        for (auto const& element : *scene_) {
            writer.beginElement(appearanceOf(element.material));
            drawElement(element, writer);
        }
        path_ = new std::filesystem::path(scratchDirectory() / "scene.glb");
        std::string error;
        ASSERT_TRUE(writer.write(*path_, error)) << error;
        model_ = new tinygltf::Model(readBack(*path_));
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove(*path_);
        delete model_;
        delete path_;
        delete scene_;
    }

    static tinygltf::Node const& nodeOf(std::size_t element) { return model_->nodes.at(element + 1); }

    static inline std::vector<DemoElement>* scene_ = nullptr;
    static inline std::filesystem::path* path_ = nullptr;
    static inline tinygltf::Model* model_ = nullptr;
};

TEST_F(GlbWriterTest, EveryElementIsANamedNodeUnderTheZUpRoot)
{
    ASSERT_EQ(model_->nodes.size(), scene_->size() + 1);
    ASSERT_EQ(model_->scenes.size(), 1u);
    EXPECT_EQ(model_->scenes[0].nodes, std::vector<int>{0});
    EXPECT_EQ(model_->nodes[0].children.size(), scene_->size());
    EXPECT_NEAR(model_->nodes[0].rotation.at(0), -std::sqrt(0.5), 1e-12);
    for (std::size_t i = 0; i < scene_->size(); ++i) {
        EXPECT_EQ(nodeOf(i).name, (*scene_)[i].material.getName());
        EXPECT_GE(nodeOf(i).mesh, 0) << nodeOf(i).name;
    }
}

TEST_F(GlbWriterTest, TrianglePrimitivesHoldTheFaceSetsExactlyAsHandedOver)
{
    std::size_t checked = 0;
    for (std::size_t i = 0; i < scene_->size(); ++i) {
        auto const expected = handedOver((*scene_)[i]);
        if (!expected) {
            continue;
        }
        SCOPED_TRACE((*scene_)[i].material.getName());
        auto const& mesh = model_->meshes.at(static_cast<std::size_t>(nodeOf(i).mesh));
        ASSERT_EQ(mesh.primitives.size(), 1u);
        auto const& primitive = mesh.primitives[0];
        EXPECT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
        auto const& data = expected->vertexData;
        std::size_t const n = data.vertices.size();

        auto const& indexAccessor = model_->accessors.at(static_cast<std::size_t>(primitive.indices));
        EXPECT_EQ(indexAccessor.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        auto const indices = values<std::uint32_t>(*model_, primitive.indices, 1);
        ASSERT_EQ(indices.size(), expected->triangles.size() * 3);
        for (std::size_t t = 0; t < expected->triangles.size(); ++t) {
            for (std::size_t c = 0; c < 3; ++c) {
                EXPECT_EQ(indices[t * 3 + c], expected->triangles[t][c]);
                EXPECT_LT(indices[t * 3 + c], n);
            }
        }

        auto const positions = values<float>(*model_, primitive.attributes.at("POSITION"), 3);
        ASSERT_EQ(positions.size(), n * 3);
        for (std::size_t v = 0; v < n; ++v) {
            EXPECT_EQ(positions[v * 3], static_cast<float>(data.vertices[v].x));
            EXPECT_EQ(positions[v * 3 + 1], static_cast<float>(data.vertices[v].y));
            EXPECT_EQ(positions[v * 3 + 2], static_cast<float>(data.vertices[v].z));
        }

        ASSERT_TRUE(data.normals.has_value());
        auto const normals = values<float>(*model_, primitive.attributes.at("NORMAL"), 3);
        ASSERT_EQ(normals.size(), n * 3);
        for (std::size_t v = 0; v < n; ++v) {
            EXPECT_EQ(normals[v * 3], static_cast<float>((*data.normals)[v].x));
            double const length = std::hypot(normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]);
            EXPECT_NEAR(length, 1.0, 1e-6) << "vertex " << v;
        }

        ASSERT_TRUE(data.texCoords.has_value());
        auto const uv = values<float>(*model_, primitive.attributes.at("TEXCOORD_0"), 2);
        ASSERT_EQ(uv.size(), n * 2);
        for (std::size_t v = 0; v < n; ++v) {
            EXPECT_EQ(uv[v * 2], (*data.texCoords)[v].u);
            EXPECT_EQ(uv[v * 2 + 1], 1.0f - (*data.texCoords)[v].v); // glTF's v runs down the image
        }
        ++checked;
    }
    EXPECT_EQ(checked, scene_->size() - 1); // all but the outline
}

TEST_F(GlbWriterTest, MaterialsCarryColourAndOpacityAndLeaveTheNameToTheNode)
{
    for (std::size_t i = 0; i < scene_->size(); ++i) {
        Material const& source = (*scene_)[i].material;
        SCOPED_TRACE(source.getName());
        auto const& mesh = model_->meshes.at(static_cast<std::size_t>(nodeOf(i).mesh));
        auto const& material = model_->materials.at(static_cast<std::size_t>(mesh.primitives.at(0).material));
        auto const& [r, g, b] = source.getSurfaceColor();
        float const opacity = source.getOpacity().value_or(1.0f);
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{r, g, b, opacity}));
        EXPECT_EQ(material.alphaMode, opacity < 1.0f ? "BLEND" : "OPAQUE");
        // The element's name is in the file once, on its node (checked above).
        EXPECT_EQ(material.name, "");
        EXPECT_EQ(mesh.name, "");
    }
    bool const someTranslucent = std::any_of(scene_->begin(), scene_->end(), [](DemoElement const& e) {
        return e.material.getOpacity().value_or(1.0f) < 1.0f;
    });
    EXPECT_TRUE(someTranslucent);
}

TEST_F(GlbWriterTest, TexturedSurfacesShareOneEmbeddedCheckerPng)
{
    ASSERT_EQ(model_->textures.size(), 1u);
    ASSERT_EQ(model_->images.size(), 1u);
    auto const& image = model_->images[0];
    EXPECT_EQ(image.mimeType, "image/png");
    EXPECT_GE(image.bufferView, 0);
    EXPECT_EQ(image.width, 128); // decoded by the reader from the embedded PNG
    EXPECT_EQ(image.height, 128);
    for (auto const& mesh : model_->meshes) {
        for (auto const& primitive : mesh.primitives) {
            auto const& material = model_->materials.at(static_cast<std::size_t>(primitive.material));
            bool const hasUv = primitive.attributes.count("TEXCOORD_0") > 0;
            EXPECT_EQ(material.pbrMetallicRoughness.baseColorTexture.index, hasUv ? 0 : -1);
        }
    }
}

TEST_F(GlbWriterTest, PolygonsBecomeOneLinePrimitiveOfClosedLoops)
{
    std::size_t const outline = scene_->size() - 1;
    auto const& set = std::get<PolygonalFaceSetOpenGL>((*scene_)[outline].geometry);
    auto const& mesh = model_->meshes.at(static_cast<std::size_t>(nodeOf(outline).mesh));
    ASSERT_EQ(mesh.primitives.size(), 1u);
    auto const& lines = mesh.primitives[0];
    EXPECT_EQ(lines.mode, TINYGLTF_MODE_LINE);
    auto const positions = values<float>(*model_, lines.attributes.at("POSITION"), 3);
    auto const indices = values<std::uint32_t>(*model_, lines.indices, 1);
    std::size_t points = set.faces[0].outerLoop.size() + set.faces[0].innerLoops[0].size();
    EXPECT_EQ(positions.size(), points * 3);
    EXPECT_EQ(indices.size(), points * 2); // one segment per point: every loop is closed
    // The outer loop's first point comes first, from the set's own vertices.
    auto const& first = set.vertices[set.faces[0].outerLoop[0]];
    EXPECT_EQ(positions[0], static_cast<float>(first.x));
    EXPECT_EQ(positions[1], static_cast<float>(first.y));
    EXPECT_EQ(indices[indices.size() / 2 - 1], 0u); // the outer loop's last segment closes it
}

TEST(GlbWriterInput, ListsThatDoNotFitAreLeftOutAndTheFileStaysValid)
{
    TriangulatedFaceSetOpenGL set;
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    set.vertexData.normals = std::vector<math::_3d::Vector>{{0, 0, 1}, {0, 0, 1}}; // one short
    set.vertexData.texCoords = std::vector<TexCoord>{{0, 0}, {1, 0}, {0, 1}};
    set.triangles = {{0, 1, 2}, {0, 2, 3}}; // the second one reaches past the vertices

    GlbWriter writer;
    Appearance look;
    look.name = "faulty";
    writer.beginElement(look);
    writer.drawTriangulatedFaceSet(set);
    writer.endElement();
    EXPECT_EQ(writer.elementStats().triangles, 1u);
    EXPECT_EQ(writer.elementStats().droppedTriangles, 1u);
    EXPECT_TRUE(writer.elementStats().droppedNormals);
    EXPECT_FALSE(writer.elementStats().droppedTexCoords);

    writer.beginElement(Appearance{}); // an element that draws nothing has no mesh
    auto const model = writtenAndReadBack(writer, "faulty.glb");
    ASSERT_EQ(model.meshes.size(), 1u);
    auto const& primitive = model.meshes[0].primitives.at(0);
    EXPECT_EQ(primitive.attributes.count("NORMAL"), 0u);
    EXPECT_EQ(primitive.attributes.count("TEXCOORD_0"), 1u);
    EXPECT_EQ(values<std::uint32_t>(model, primitive.indices, 1), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(model.nodes.at(2).mesh, -1);
}

TEST(GlbWriterInput, ValuesBeyondFloatsAreLeftOutAndTheFileHoldsOnlyFiniteNumbers)
{
    // Finite doubles all, but 1e300 and 1e39 are no finite 32-bit floats, which is what glTF holds.
    auto const triangle = [](math::_3d::Point far, math::_3d::Vector normal) {
        TriangulatedFaceSetOpenGL set;
        set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, far};
        set.vertexData.normals = std::vector<math::_3d::Vector>{{0, 0, 1}, {0, 0, 1}, normal};
        set.triangles = {{0, 1, 2}};
        return set;
    };
    GlbWriter writer;
    writer.beginElement(Appearance{});
    writer.drawTriangulatedFaceSet(triangle({0, 1e300, 0}, {0, 0, 1}));
    writer.drawTriangulatedFaceSet(triangle({0, 1, 0}, {0, 0, 1e39}));
    writer.drawPolygon({{{0, 0, 0}, {1, 0, 0}, {0, -1e39, 0}}}, std::nullopt);
    EXPECT_EQ(writer.elementStats().droppedNonFinite, 3u);
    EXPECT_EQ(writer.elementStats().meshes, 0u);
    writer.drawTriangulatedFaceSet(triangle({0, 1, 0}, {0, 0, 1}));
    EXPECT_EQ(writer.elementStats().meshes, 1u);

    auto const model = writtenAndReadBack(writer, "far.glb");
    ASSERT_EQ(model.meshes.size(), 1u);
    for (auto const& accessor : model.accessors) {
        for (double const v : accessor.minValues) {
            EXPECT_TRUE(std::isfinite(v));
        }
        for (double const v : accessor.maxValues) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }
}

TEST(GlbWriterInput, TextureImagesVertexColoursAndSidesGoIntoTheFile)
{
    TriangulatedFaceSetOpenGL set;
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    set.vertexData.texCoords = std::vector<TexCoord>{{0, 0}, {1, 0}, {0, 1}};
    set.triangles = {{0, 1, 2}};
    auto image = std::make_shared<TextureImage>();
    image->name = "tile";
    image->image = Image{2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 255}};
    std::string error;
    image->encoded = encodePng(image->image, error).value();
    image->mimeType = "image/png";
    image->repeatS = false;

    GlbWriter writer;
    Appearance look;
    look.color = {0.2f, 0.3f, 0.4f};
    look.opacity = 0.5f;
    look.metallic = 1.0f;
    look.roughness = 0.25f;
    look.doubleSided = true;
    look.texture = image;
    for (char const* name : {"first", "second"}) { // one image for both
        look.name = name;
        writer.beginElement(look);
        writer.drawTriangulatedFaceSet(set);
    }
    Appearance plain;
    plain.name = "coloured";
    writer.beginElement(plain);
    set.vertexData.texCoords.reset();
    std::vector<std::array<float, 4>> const colors{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    writer.drawColoredTriangulatedFaceSet(set, colors);
    writer.drawColoredTriangulatedFaceSet(set, std::vector<std::array<float, 4>>(2)); // one short: left out
    EXPECT_TRUE(writer.elementStats().droppedColors);

    auto const path = scratchDirectory() / "textured.glb";
    ASSERT_TRUE(writer.write(path, error)) << error;
    auto const model = readBack(path);
    std::filesystem::remove(path);
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].name, "tile");
    EXPECT_EQ(model.images[0].width, 2);
    ASSERT_EQ(model.textures.size(), 1u);
    auto const& sampler = model.samplers.at(static_cast<std::size_t>(model.textures[0].sampler));
    EXPECT_EQ(sampler.wrapS, TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE);
    EXPECT_EQ(sampler.wrapT, TINYGLTF_TEXTURE_WRAP_REPEAT);
    for (int node : {1, 2}) {
        auto const& primitive = model.meshes.at(static_cast<std::size_t>(model.nodes.at(node).mesh)).primitives.at(0);
        auto const& material = model.materials.at(static_cast<std::size_t>(primitive.material));
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorTexture.index, 0);
        // The image replaces the colour, the opacity stays.
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 1, 1, 0.5}));
        EXPECT_EQ(material.pbrMetallicRoughness.metallicFactor, 1.0);
        EXPECT_EQ(material.pbrMetallicRoughness.roughnessFactor, 0.25);
        EXPECT_TRUE(material.doubleSided);
        EXPECT_EQ(material.alphaMode, "BLEND");
        EXPECT_EQ(values<float>(model, primitive.attributes.at("TEXCOORD_0"), 2),
                  (std::vector<float>{0, 1, 1, 1, 0, 0})); // v = 1 - t
    }
    auto const& coloured = model.meshes.at(static_cast<std::size_t>(model.nodes.at(3).mesh));
    ASSERT_EQ(coloured.primitives.size(), 2u);
    auto const& primitive = coloured.primitives[0];
    EXPECT_EQ(values<float>(model, primitive.attributes.at("COLOR_0"), 4),
              (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5f}));
    auto const& material = model.materials.at(static_cast<std::size_t>(primitive.material));
    EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(material.alphaMode, "BLEND"); // a vertex is translucent
    EXPECT_FALSE(material.doubleSided);
    EXPECT_EQ(coloured.primitives[1].attributes.count("COLOR_0"), 0u);
}

TEST(GlbWriterInput, AnUnwritablePathIsAnError)
{
    GlbWriter writer;
    std::string error;
    EXPECT_FALSE(writer.write("/nonexistent-directory/x.glb", error));
    EXPECT_NE(error, "");
}

} // namespace
} // namespace zet::demo
