/*
 * Draws into a GlbWriter, writes a scratch file and checks what a reader finds in it. Plain files
 * go through tinygltf; compressed ones are checked in their JSON chunk, with lists decoded by
 * meshoptimizer. Meshes and appearances are added before the instances that refer to them by id,
 * and the identity (groups, products, scene extras) is set before writing. Node 0 is the root that
 * turns z-up into glTF's y-up, and most tests find the drawn elements from node 1 on. The fixture
 * writes the demo scene once for its tests; the others build a writer of their own.
 */
#include "GlbWriter.h"

#include <gtest/gtest.h>

#include "CubeFixture.h"
#include "DemoScene.h"
#include "Image.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <limits>
#include <memory>
#include <meshoptimizer.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>
#include <variant>

namespace zet::demo {
namespace {

using namespace zet::generate::draw;

// The tests of a run share this directory and each uses file names of its own, removing the files
// when done. create_directories accepts a directory that is there already, so each call may ask
// for it.
std::filesystem::path scratchDirectory()
{
    auto const directory = std::filesystem::temp_directory_path() /
                           ("zetdraw-demo-tests-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(directory);
    return directory;
}

// A failed load is recorded and the model returned anyway, since gtest's ASSERT macros work only
// in functions that return void. Warnings fail the test too.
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

// The JSON chunk of a .glb.
nlohmann::json jsonChunkOf(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 20) {
        ADD_FAILURE() << path << " is no .glb";
        return {};
    }
    // A .glb starts with a 12-byte header; the first chunk's length stands at byte 12, its type at
    // 16 and its text at 20. Files shorter than that were turned away above.
    std::uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, sizeof length);
    // The length read from the file is limited to the bytes that are there, so a wrong length
    // gives a parse error and no read past the end.
    return nlohmann::json::parse(bytes.begin() + 20, bytes.begin() + 20 + std::min<std::size_t>(length, bytes.size() - 20));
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
    // The model has its own copy of the buffers, so the file can go before the checks run.
    std::filesystem::remove(path);
    return model;
}

// The values of an accessor, read through its tightly packed buffer view.
template <class T> std::vector<T> values(tinygltf::Model const& model, int accessorIndex, int components)
{
    auto const& accessor = model.accessors.at(static_cast<std::size_t>(accessorIndex));
    auto const& view = model.bufferViews.at(static_cast<std::size_t>(accessor.bufferView));
    auto const& buffer = model.buffers.at(static_cast<std::size_t>(view.buffer));
    // The caller names the component count and the type T, and neither is compared with the
    // accessor's own. 24 positions read with 3 components give 72 floats.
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
        // The conversion takes its set by move, so it gets a copy and the scene shared by the
        // tests stays whole. Polygons fall through to the empty result, which tells the caller to
        // skip them.
        TriangulatedFaceSet copy = *ifc;
        return TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(copy));
    }
    if (auto const* set = std::get_if<TriangulatedFaceSetOpenGL>(&element.geometry)) {
        return *set;
    }
    return std::nullopt;
}

// Writes the demo scene and reads it back once per suite, as static state that the tests only
// read. Scene element i is node i + 1, and the tests depend on that order when they compare an
// element with its node.
class GlbWriterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        scene_ = new std::vector<DemoElement>(buildDemoScene());
        GlbWriter writer;
        for (auto const& element : *scene_) {
            // The appearance goes first: it opens the element that the drawing calls after it add
            // to.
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
    // The x part of the root's quaternion. A turn of -90 degrees about x has sin(-45°) = -0.7071
    // there and takes +z to +y.
    EXPECT_NEAR(model_->nodes[0].rotation.at(0), -std::sqrt(0.5), 1e-12);
    for (std::size_t i = 0; i < scene_->size(); ++i) {
        EXPECT_EQ(nodeOf(i).name, (*scene_)[i].material.getName());
        EXPECT_GE(nodeOf(i).mesh, 0) << nodeOf(i).name;
    }
}

TEST_F(GlbWriterTest, TrianglePrimitivesHoldTheFaceSetsAsHandedOverLessTheirZeroAreaTriangles)
{
    // Both counters keep the test from passing on nothing: the end asks that the elements were
    // compared and that at least one triangle without area came up.
    std::size_t checked = 0;
    std::size_t zeroArea = 0;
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
        ASSERT_TRUE(data.normals.has_value());
        ASSERT_TRUE(data.texCoords.has_value());

        auto const& indexAccessor = model_->accessors.at(static_cast<std::size_t>(primitive.indices));
        EXPECT_EQ(indexAccessor.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        auto const indices = values<std::uint32_t>(*model_, primitive.indices, 1);
        auto const positions = values<float>(*model_, primitive.attributes.at("POSITION"), 3);
        auto const normals = values<float>(*model_, primitive.attributes.at("NORMAL"), 3);
        auto const uv = values<float>(*model_, primitive.attributes.at("TEXCOORD_0"), 2);
        std::size_t const n = positions.size() / 3;
        ASSERT_EQ(normals.size(), n * 3);
        ASSERT_EQ(uv.size(), n * 2);
        // The components are stored as floats, so a unit normal may come back slightly off length
        // 1.
        for (std::size_t v = 0; v < n; ++v) {
            double const length = std::hypot(normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]);
            EXPECT_NEAR(length, 1.0, 1e-6) << "vertex " << v;
        }

        // The file's corners, in order, are those of the handed-over triangles that have an area, with their
        // positions, normals and texture coordinates; only triangles of no area are missing.
        std::size_t written = 0;
        for (auto const& t : expected->triangles) {
            auto const& v = data.vertices;
            math::_3d::Vector const e1 = v[t[1]] - v[t[0]];
            math::_3d::Vector const e2 = v[t[2]] - v[t[0]];
            // The cross product's length is the edge lengths times the sine of the angle between
            // them. Comparing with 1e-9 of their product makes the test independent of size, and
            // an edge of length zero passes as well, since 0 <= 0.
            if (e1.cross(e2).length() <= 1e-9 * e1.length() * e2.length()) {
                ++zeroArea;
                continue;
            }
            ASSERT_LT(written * 3 + 2, indices.size());
            for (std::size_t c = 0; c < 3; ++c) {
                // Vertices may be numbered differently in the file, so corners are compared
                // through the file's index and not by the number t[c].
                std::uint32_t const w = indices[written * 3 + c];
                ASSERT_LT(w, n);
                EXPECT_EQ(positions[w * 3], static_cast<float>(v[t[c]].x));
                EXPECT_EQ(positions[w * 3 + 1], static_cast<float>(v[t[c]].y));
                EXPECT_EQ(positions[w * 3 + 2], static_cast<float>(v[t[c]].z));
                EXPECT_NEAR(normals[w * 3], (*data.normals)[t[c]].x, 1e-7);
                EXPECT_EQ(uv[w * 2], (*data.texCoords)[t[c]].u);
                EXPECT_EQ(uv[w * 2 + 1], 1.0f - (*data.texCoords)[t[c]].v); // glTF's v runs down the image
            }
            ++written;
        }
        // No triangle beyond the expected ones: the loop alone would not notice extra indices at
        // the end.
        EXPECT_EQ(written * 3, indices.size());
        ++checked;
    }
    EXPECT_EQ(checked, scene_->size() - 1); // all but the outline
    EXPECT_GT(zeroArea, 0u);                // the wall's tessellation makes some: the case is covered
}

TEST_F(GlbWriterTest, MaterialsCarryColourOpacityAndNameAndMeshesNoNameOfTheirOwn)
{
    for (std::size_t i = 0; i < scene_->size(); ++i) {
        Material const& source = (*scene_)[i].material;
        SCOPED_TRACE(source.getName());
        auto const& mesh = model_->meshes.at(static_cast<std::size_t>(nodeOf(i).mesh));
        auto const& material = model_->materials.at(static_cast<std::size_t>(mesh.primitives.at(0).material));
        auto const& [r, g, b] = source.getSurfaceColor();
        float const opacity = source.getOpacity().value_or(1.0f);
        // Compared exactly, so the JSON has to carry enough digits for each colour value to read
        // back unchanged. A material without an opacity counts as opaque, with 1.
        EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{r, g, b, opacity}));
        EXPECT_EQ(material.alphaMode, opacity < 1.0f ? "BLEND" : "OPAQUE");
        EXPECT_EQ(material.name, source.getName());
        // An element's mesh goes by its node's name (checked above): the file holds it once.
        EXPECT_EQ(mesh.name, "");
    }
    // Makes sure that the BLEND branch above was taken at least once.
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
    // An image with a buffer view lies inside the .glb itself; one that named an outside file
    // would have -1 here.
    EXPECT_GE(image.bufferView, 0);
    EXPECT_EQ(image.width, 128); // decoded by the reader from the embedded PNG
    EXPECT_EQ(image.height, 128);
    for (auto const& mesh : model_->meshes) {
        for (auto const& primitive : mesh.primitives) {
            auto const& material = model_->materials.at(static_cast<std::size_t>(primitive.material));
            bool const hasUv = primitive.attributes.count("TEXCOORD_0") > 0;
            // The texture goes with the coordinates: a primitive with TEXCOORD_0 uses texture 0,
            // one without uses none, which tinygltf reports as -1.
            EXPECT_EQ(material.pbrMetallicRoughness.baseColorTexture.index, hasUv ? 0 : -1);
        }
    }
}

TEST_F(GlbWriterTest, PolygonsBecomeOneLinePrimitiveOfClosedLoops)
{
    // The outline is the last element of the scene, the one that handedOver has no triangles for.
    std::size_t const outline = scene_->size() - 1;
    auto const& set = std::get<PolygonalFaceSetOpenGL>((*scene_)[outline].geometry);
    auto const& mesh = model_->meshes.at(static_cast<std::size_t>(nodeOf(outline).mesh));
    ASSERT_EQ(mesh.primitives.size(), 1u);
    auto const& lines = mesh.primitives[0];
    EXPECT_EQ(lines.mode, TINYGLTF_MODE_LINE);
    auto const positions = values<float>(*model_, lines.attributes.at("POSITION"), 3);
    auto const indices = values<std::uint32_t>(*model_, lines.indices, 1);
    // The outline is one face with an outer loop and a hole, and both loops go into the same
    // primitive.
    std::size_t points = set.faces[0].outerLoop.size() + set.faces[0].innerLoops[0].size();
    EXPECT_EQ(positions.size(), points * 3);
    EXPECT_EQ(indices.size(), points * 2); // one segment per point: every loop is closed
    // The outer loop's first point comes first, from the set's own vertices.
    auto const& first = set.vertices[set.faces[0].outerLoop[0]];
    EXPECT_EQ(positions[0], static_cast<float>(first.x));
    EXPECT_EQ(positions[1], static_cast<float>(first.y));
    // The outer loop's segments come first, two indices to a point. Its last index falls at the
    // middle of the list because both loops have equally many points: with 4 and 4 there are 16
    // indices, and number 7 leads back to vertex 0.
    EXPECT_EQ(indices[indices.size() / 2 - 1], 0u); // the outer loop's last segment closes it
}

TEST(GlbWriterInput, ListsThatDoNotFitAreLeftOutAndTheFileStaysValid)
{
    TriangulatedFaceSetOpenGL set;
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Two normals for three vertices: the list is dropped as a whole, since there is no telling
    // which vertex lacks one. The texture coordinates have the right count and stay.
    set.vertexData.normals = std::vector<math::_3d::Vector>{{0, 0, 1}, {0, 0, 1}}; // one short
    set.vertexData.texCoords = std::vector<TexCoord>{{0, 0}, {1, 0}, {0, 1}};
    set.triangles = {{0, 1, 2}, {0, 2, 3}}; // the second one reaches past the vertices

    GlbWriter writer;
    Appearance look;
    look.name = "faulty";
    writer.beginElement(look);
    writer.drawTriangulatedFaceSet(set);
    writer.endElement();
    // The statistics can still be read after endElement, until the next element begins. Index 3
    // with three vertices costs the second triangle only; the first is written.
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
    // The empty element still gets its node, number 2, so later elements keep their places.
    // tinygltf reports a node without a mesh as -1.
    EXPECT_EQ(model.nodes.at(2).mesh, -1);
}

TEST(GlbWriterInput, ValuesBeyondFloatsNeverReachTheFile)
{
    // Finite doubles, but 1e300 is no finite 32-bit float, which is what glTF holds: the triangle is left out, and so
    // is a texture-coordinate list with an infinite value.
    TriangulatedFaceSetOpenGL far;
    far.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1e300, 0}};
    far.triangles = {{0, 1, 2}};
    TriangulatedFaceSetOpenGL odd;
    odd.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    odd.vertexData.texCoords = std::vector<TexCoord>{{0, 0}, {std::numeric_limits<float>::infinity(), 0}, {0, 1}};
    odd.triangles = {{0, 1, 2}};
    GlbWriter writer;
    // Both sets go into one element and its statistics gather over them: the triangle is counted
    // from the first set, the dropped list from the second.
    writer.beginElement(Appearance{});
    writer.drawTriangulatedFaceSet(far);
    writer.drawTriangulatedFaceSet(odd);
    EXPECT_EQ(writer.elementStats().nonFiniteTriangles, 1u);
    EXPECT_TRUE(writer.elementStats().droppedTexCoords);
    auto const model = writtenAndReadBack(writer, "far.glb");
    ASSERT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.meshes[0].primitives.at(0).attributes.count("TEXCOORD_0"), 0u);
    // Bounds are written as JSON numbers, and JSON has no notation for infinity or NaN, so one
    // such bound would make the file unreadable.
    for (auto const& accessor : model.accessors) {
        for (auto const* bound : {&accessor.minValues, &accessor.maxValues}) {
            for (double const v : *bound) {
                EXPECT_TRUE(std::isfinite(v));
            }
        }
    }

    // Outlines are kept as given (they are the demo's); one beyond the floats makes the writer refuse the file.
    GlbWriter outline;
    // -1e39 is a finite double but lies beyond the largest 32-bit float, about 3.4e38.
    outline.drawPolygon({{{0, 0, 0}, {1, 0, 0}, {0, -1e39, 0}}}, std::nullopt);
    auto const path = scratchDirectory() / "outline.glb";
    std::string error;
    EXPECT_FALSE(outline.write(path, error));
    EXPECT_NE(error.find("no finite 32-bit float"), std::string::npos) << error;
    // A refused write leaves no file behind, not even a partial one.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(GlbWriterInput, TextureImagesVertexColoursAndSidesGoIntoTheFile)
{
    TriangulatedFaceSetOpenGL set;
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    set.vertexData.texCoords = std::vector<TexCoord>{{0, 0}, {1, 0}, {0, 1}};
    set.triangles = {{0, 1, 2}};
    auto image = std::make_shared<TextureImage>();
    image->name = "tile";
    // Two pixels side by side, red and blue, in four channels: 2 * 1 * 4 = 8 values.
    image->image = Image{2, 1, 4, {255, 0, 0, 255, 0, 0, 255, 255}};
    std::string error;
    image->encoded = encodePng(image->image, error).value();
    image->mimeType = "image/png";
    // Only the horizontal wrap is turned off, so the sampler must clamp in S and still repeat in
    // T. Mixing the two up would show.
    image->repeatS = false;

    GlbWriter writer;
    Appearance look;
    look.color = {0.2f, 0.3f, 0.4f};
    look.opacity = 0.5f;
    look.metallic = 1.0f;
    look.roughness = 0.25f;
    look.doubleSided = true;
    look.texture = image;
    // The two appearances differ in name alone and share the image object, so the file must hold
    // one image and one texture for both.
    for (char const* name : {"first", "second"}) { // one image for both
        look.name = name;
        writer.beginElement(look);
        writer.drawTriangulatedFaceSet(set);
    }
    Appearance plain;
    plain.name = "coloured";
    writer.beginElement(plain);
    // The same set is drawn again without its texture coordinates, so that colour comes from the
    // vertices alone.
    set.vertexData.texCoords.reset();
    // One colour per vertex. The last one's alpha of 0.5 has to make the whole material BLEND,
    // although the appearance itself is opaque.
    std::vector<std::array<float, 4>> const colors{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}};
    writer.drawColoredTriangulatedFaceSet(set, colors);
    // Two colours for three vertices: the list is dropped, but the triangle is still drawn and
    // becomes the second primitive checked at the end.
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
        // The set's coordinates (0, 0), (1, 0), (0, 1) come back as (0, 1), (1, 1), (0, 0): u
        // stays and v is turned over.
        EXPECT_EQ(values<float>(model, primitive.attributes.at("TEXCOORD_0"), 2),
                  (std::vector<float>{0, 1, 1, 1, 0, 0})); // v = 1 - t
    }
    auto const& coloured = model.meshes.at(static_cast<std::size_t>(model.nodes.at(3).mesh));
    ASSERT_EQ(coloured.primitives.size(), 2u);
    auto const& primitive = coloured.primitives[0];
    EXPECT_EQ(values<float>(model, primitive.attributes.at("COLOR_0"), 4),
              (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0.5f}));
    auto const& material = model.materials.at(static_cast<std::size_t>(primitive.material));
    // glTF multiplies vertex colours by the base colour factor, so any factor but white would tint
    // them.
    EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(material.alphaMode, "BLEND"); // a vertex is translucent
    EXPECT_FALSE(material.doubleSided);
    EXPECT_EQ(coloured.primitives[1].attributes.count("COLOR_0"), 0u);
}

TEST(GlbWriterInput, AnUnwritablePathIsAnError)
{
    GlbWriter writer;
    std::string error;
    // The failure comes back as false with a text in error; write throws nothing for it.
    EXPECT_FALSE(writer.write("/nonexistent-directory/x.glb", error));
    EXPECT_NE(error, "");
}

// One cube drawn as it is, mirrored, stretched (all of which a node matrix may carry) and stretched across a
// turn (which it may not), in two appearances; and once with a singular matrix, which is refused.
struct Instances {
    // A cube of side 2 about the origin: the bounds checked below are -1 and 1, and its volume is
    // 8.
    std::shared_ptr<Mesh const> cube = std::make_shared<Mesh const>(test::cube(2.0, {1, 1, 1}));
    // Each matrix has twelve values: three rows with the images of the axes, then the translation.
    // The third is a quarter turn about z with scales 1.5, 1.5 and 0.5. In the fourth the first
    // two rows have the dot product 1.6 * -1.2 + 0.6 * 0.8 = -1.44, so its axes are not
    // perpendicular, and no translation, rotation and scale can express it.
    std::vector<math::_3d::Matrix> matrices{
        math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0}},
        math::_3d::Matrix{{-1, 0, 0, 0, 1, 0, 0, 0, 1, -4, 0, 0}},
        math::_3d::Matrix{{0, 1.5, 0, -1.5, 0, 0, 0, 0, 0.5, 0, 6, 0}},
        math::_3d::Matrix{{1.6, 0.6, 0, -1.2, 0.8, 0, 0, 0, 1, 0, -6, 0}},
    };
    static Appearance look(std::array<float, 3> color, char const* name)
    {
        Appearance appearance;
        appearance.color = color;
        appearance.name = name;
        return appearance;
    }
    // Instances 1, 2 and 4 look alike, so four looks make two materials. The third has the same
    // geometry in another colour, which asks for a second glTF mesh over the same data.
    std::vector<Appearance> looks{look({1, 0, 0}, "red"), look({1, 0, 0}, "red"), look({0, 0, 1}, "blue"),
                                  look({1, 0, 0}, "red")};

    void drawInto(DemoBackEnd& backEnd) const
    {
        // One mesh is added and drawn four times; the id it returns is the only one this back end
        // has given out here.
        MeshId const id = backEnd.addMesh(cube, "cube");
        for (std::size_t i = 0; i < matrices.size(); ++i) {
            EXPECT_TRUE(backEnd.drawInstance(id, matrices[i], looks[i], "instance " + std::to_string(i + 1)));
        }
        // The third axis maps to zero, which would flatten the cube. The call returns false and
        // must leave no node behind, as must the one with an id that was never given out.
        EXPECT_FALSE(
            backEnd.drawInstance(id, math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}}, looks[0], "flat"));
        EXPECT_FALSE(backEnd.drawInstance(id + 1, matrices[0], looks[0], "unknown"));
    }
};

// The expected coordinates come from placed, so a test can compare floats exactly instead of
// allowing for a second way of rounding.
std::vector<float> placedPositions(Mesh const& mesh, math::_3d::Matrix const& m)
{
    MeshStats ignored;
    Mesh const world = placed(mesh, m, ignored);
    std::vector<float> flat;
    for (auto const& p : world.positions) {
        flat.insert(flat.end(), p.begin(), p.end());
    }
    return flat;
}

TEST(GlbWriterInstances, OneMeshPerGeometryAndAppearanceOneNodePerInstance)
{
    Instances const scene;
    GlbWriter writer;
    scene.drawInto(writer);
    auto const path = scratchDirectory() / "instances.glb";
    std::string error;
    ASSERT_TRUE(writer.write(path, error)) << error;
    auto const model = readBack(path);
    std::filesystem::remove(path);

    // The two refused draws add nothing to the count.
    ASSERT_EQ(model.nodes.size(), 5u); // the root and four instances
    auto const& plain = model.nodes[1];
    auto const& mirrored = model.nodes[2];
    auto const& stretched = model.nodes[3];
    auto const& sheared = model.nodes[4];
    EXPECT_EQ(plain.name, "instance 1");
    // The same mesh in the same appearance is one glTF mesh; in another appearance it shares the accessors.
    EXPECT_EQ(plain.mesh, mirrored.mesh);
    EXPECT_NE(plain.mesh, stretched.mesh);
    auto const& primitive = [&](tinygltf::Node const& node) -> tinygltf::Primitive const& {
        return model.meshes.at(static_cast<std::size_t>(node.mesh)).primitives.at(0);
    };
    // The attributes map names to accessor numbers, so equal maps mean that the vertex data is
    // stored once and used by both meshes.
    EXPECT_EQ(primitive(plain).attributes, primitive(stretched).attributes);
    EXPECT_EQ(primitive(plain).indices, primitive(stretched).indices);
    EXPECT_NE(primitive(plain).material, primitive(stretched).material);
    EXPECT_EQ(model.materials.size(), 2u);
    EXPECT_EQ(model.meshes.at(static_cast<std::size_t>(plain.mesh)).name, "cube");

    // Matrices column-major: the columns are our rows, then the translation.
    for (std::size_t n = 0; n < 3; ++n) {
        // Row n of the expected list is one of our rows with a 0 added, or the translation with a
        // 1: written one after the other, they are the columns glTF wants.
        auto const& m = scene.matrices[n];
        std::vector<double> const expected{m[0], m[1], m[2], 0, m[3], m[4],  m[5],  0,
                                           m[6], m[7], m[8], 0, m[9], m[10], m[11], 1};
        EXPECT_EQ(model.nodes[n + 1].matrix, expected) << "instance " << n + 1;
    }
    EXPECT_LT(scene.matrices[1].determinant(), 0.0); // written as it is: readers turn the winding themselves

    // The shear is written placed, into accessors of its own.
    EXPECT_TRUE(sheared.matrix.empty());
    EXPECT_NE(primitive(sheared).attributes.at("POSITION"), primitive(plain).attributes.at("POSITION"));
    EXPECT_EQ(values<float>(model, primitive(sheared).attributes.at("POSITION"), 3),
              placedPositions(*scene.cube, scene.matrices[3]));
    // The bounds are those of the mesh in its own coordinates; the translation of 4 in the first
    // instance must not show in them.
    auto const& bounds = model.accessors.at(static_cast<std::size_t>(primitive(plain).attributes.at("POSITION")));
    EXPECT_EQ(bounds.minValues, (std::vector<double>{-1, -1, -1}));
    EXPECT_EQ(bounds.maxValues, (std::vector<double>{1, 1, 1}));
}

// The JSON chunk leaves memory a mebibyte at a time and its length is written once known: a file whose JSON spans
// several of those pieces must still say the right lengths and hold every node whole.
TEST(GlbWriterInstances, AJsonChunkOfManyMebibytesIsWholeAndItsLengthsAgree)
{
    auto const cube = std::make_shared<Mesh const>(test::cube());
    GlbWriter writer;
    MeshId const mesh = writer.addMesh(cube, "cube");
    // The instances below set no appearance and use the field's default, so this one has to be
    // there before they are drawn.
    writer.addAppearance(Appearance{});
    std::vector<Instance> instances(6000);
    std::string const tail(300, 'x'); // names long enough that the JSON takes about 2 MiB
    for (std::size_t i = 0; i < instances.size(); ++i) {
        instances[i].mesh = mesh;
        // Instance i moves by 3 * i along x, so a node lost or written twice shows as a wrong
        // position further on.
        instances[i].world = math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, 3.0 * static_cast<double>(i), 0, 0}};
        instances[i].name = "instance " + std::to_string(i) + " " + tail;
    }
    writer.drawInstances(std::span<Instance const>(instances));
    auto const path = scratchDirectory() / "long-json.glb";
    std::string error;
    ASSERT_TRUE(writer.write(path, error)) << error;

    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> const bytes((std::istreambuf_iterator<char>(in)), {});
    // Puts a 32-bit number together from single bytes, lowest first as .glb stores it, whatever
    // the byte order or alignment of the machine.
    auto const word = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
               std::uint32_t{bytes[at + 3]} << 24;
    };
    // Shows that the file is long enough for the case. 6000 names of over 300 characters make up
    // most of the two mebibytes.
    ASSERT_GT(bytes.size(), std::size_t{2} << 20);
    EXPECT_EQ(word(8), bytes.size());
    std::uint32_t const jsonLength = word(12);
    EXPECT_GT(jsonLength, std::uint32_t{2} << 20);
    // The .glb format wants chunks to end on a multiple of four bytes; the JSON is padded up to
    // that and the length includes the padding.
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "JSON");
    EXPECT_EQ(bytes[20], '{');
    // The binary chunk begins right after the JSON: four bytes of length, four of type, then the
    // data.
    std::size_t const binary = 20 + jsonLength;
    // The length 4 is given because the type ends in a zero byte, at which a plain C string would
    // stop after "BIN".
    EXPECT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(binary) + 4,
                          bytes.begin() + static_cast<std::ptrdiff_t>(binary) + 8),
              std::string("BIN\0", 4));
    // The two chunks and their headers must use up the file exactly, so a wrong JSON length cannot
    // be hidden by a matching error elsewhere.
    EXPECT_EQ(binary + 8 + word(binary), bytes.size());

    auto const model = readBack(path);
    std::filesystem::remove(path);
    ASSERT_EQ(model.nodes.size(), instances.size() + 1);
    for (std::size_t i = 0; i < instances.size(); ++i) {
        tinygltf::Node const& node = model.nodes[i + 1];
        ASSERT_EQ(node.name, instances[i].name);
        // A node that only moves may be written without a matrix.
        double const x = !node.matrix.empty()       ? node.matrix.at(12)
                         : node.translation.empty() ? 0.0
                                                    : node.translation[0];
        ASSERT_EQ(x, 3.0 * static_cast<double>(i)) << i;
    }
}

TEST(GlbWriterInstances, ItemNumbersFollowTheNamesAndEachTextIsKeptOnce)
{
    GlbWriter writer;
    MeshId const mesh = writer.addMesh(std::make_shared<Mesh const>(test::cube()), "cube");
    writer.addAppearance(Appearance{});
    std::vector<Instance> instances(4);
    // The second and third text are equal on purpose: they differ in their item numbers, which are
    // kept apart from the text. Item 0 stands for no number and adds nothing to the name.
    char const* const texts[] = {"IFCWALL #7 'a'", "IFCWALL #7", "IFCWALL #7", "IFCSLAB #9"};
    std::uint32_t const items[] = {1, 2, 3, 0};
    for (std::size_t i = 0; i < instances.size(); ++i) {
        instances[i].mesh = mesh;
        instances[i].world = math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, 2.0 * static_cast<double>(i), 0, 0}};
        instances[i].name = texts[i];
        instances[i].item = items[i];
    }
    // Handed over in two slices: the second continues the first's text.
    writer.drawInstances(std::span<Instance const>(instances).first(2));
    writer.drawInstances(std::span<Instance const>(instances).subspan(2));
    // Numbers are joined to the texts only when the file is written; the scene itself holds
    // "IFCWALL #7" once for items 2 and 3.
    EXPECT_EQ(writer.scene().names.size(), 4u); // "", and each of the three texts once
    auto const model = writtenAndReadBack(writer, "item-names.glb");
    ASSERT_EQ(model.nodes.size(), 5u);
    EXPECT_EQ(model.nodes[1].name, "IFCWALL #7 'a' item 1");
    EXPECT_EQ(model.nodes[2].name, "IFCWALL #7 item 2");
    EXPECT_EQ(model.nodes[3].name, "IFCWALL #7 item 3");
    EXPECT_EQ(model.nodes[4].name, "IFCSLAB #9");
}

TEST(GlbWriterInstances, FlattenedInstancesAreMeshesInModelCoordinatesTheSameForAnyThreads)
{
    Instances const scene;
    std::vector<std::string> files;
    for (unsigned const threads : {1u, 4u}) {
        // The first option bakes each instance's matrix into its vertices, and the second is the
        // number of threads.
        GlbWriter writer(GlbOptions{true, threads});
        scene.drawInto(writer);
        auto const path = scratchDirectory() / ("flattened-" + std::to_string(threads) + ".glb");
        std::string error;
        ASSERT_TRUE(writer.write(path, error)) << error;
        std::ifstream stream(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
        // The file from four threads is only compared byte for byte at the end, so the checks on
        // its content run once, on the file from one thread.
        if (threads > 1) {
            std::filesystem::remove(path);
            continue;
        }
        auto const model = readBack(path);
        std::filesystem::remove(path);
        ASSERT_EQ(model.nodes.size(), 5u);
        for (std::size_t n = 0; n < 4; ++n) {
            auto const& node = model.nodes[n + 1];
            EXPECT_TRUE(node.matrix.empty());
            auto const& p = model.meshes.at(static_cast<std::size_t>(node.mesh)).primitives.at(0);
            std::vector<float> const positions = values<float>(model, p.attributes.at("POSITION"), 3);
            // The vertices themselves are in model coordinates, so the node has no matrix; one
            // left in place would move the mesh a second time.
            EXPECT_EQ(positions, placedPositions(*scene.cube, scene.matrices[n]));
            // Outward in place, the mirrored one too: the winding was turned with it.
            auto const indices = values<std::uint32_t>(model, p.indices, 1);
            double volume = 0;
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
                auto const v = [&](std::size_t k) {
                    return math::_3d::Vector{positions[indices[t + k] * 3], positions[indices[t + k] * 3 + 1],
                                             positions[indices[t + k] * 3 + 2]};
                };
                // Each triangle adds the signed volume of its tetrahedron with the origin. The sum
                // is positive only when the triangles face outward: the mirrored cube would give
                // -8 without its winding turned.
                volume += v(0).dot(v(1).cross(v(2))) / 6.0;
            }
            // The matrix scales the cube's volume of 8 by its determinant: the stretched one has
            // 1.5 * 1.5 * 0.5 = 1.125 and so 9, the sheared one 2 and so 16.
            EXPECT_NEAR(volume, 8.0 * std::abs(scene.matrices[n].determinant()), 1e-4) << "instance " << n + 1;
        }
    }
    EXPECT_EQ(files[0], files[1]);
}

// Our matrix (rows the images of the axes, then the translation) from glTF's translation, rotation and scale.
math::_3d::Matrix fromTrs(float const* t, float const* q, float const* s)
{
    // glTF stores a quaternion as x, y, z, w, with the real part last.
    double const x = q[0], y = q[1], z = q[2], w = q[3];
    double const r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    math::_3d::Matrix m;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (std::size_t k = 0; k < 3; ++k) {
            // In r the image of an axis is a column, in our matrix a row, so the indices are
            // swapped; each row is scaled by its own axis. For a quarter turn about z, r[1][0] is
            // 1, so values[1] becomes s[0]: x goes to y.
            m.values[axis * 3 + k] = r[k][axis] * s[axis];
        }
        m.values[9 + axis] = t[axis];
    }
    return m;
}

// 20 instances of a cube turned, stretched and moved in ways of every kind (each a product of its own but for two
// of one product and two of none), and one mirrored, all under the root; `from` decides whether they are a batch.
TEST(GlbWriterInstances, ManyInstancesOfAMeshAreOneGpuInstancedNodeThatKeepsTheirProducts)
{
    std::vector<math::_3d::Matrix> matrices;
    for (int i = 0; i < 20; ++i) {
        // The angles run from -6 to 7.3 radians, more than two full turns, so the conversion to
        // quaternions meets both signs of sine and cosine.
        double const a = 0.7 * i - 6; // every quadrant of the turn, and past half a turn
        double const c = std::cos(a);
        double const sn = std::sin(a);
        double const sx = 1 + 0.1 * i;
        double const sz = 2 - 0.05 * i;
        if (i == 0) { // scaled alone: the rotations of the batch start at the next, the scales here
            matrices.push_back(math::_3d::Matrix{{1.5, 0, 0, 0, 1.5, 0, 0, 0, 1.5, 2, 3, 4}});
        } else if (i % 3 == 0) { // about z
            matrices.push_back(math::_3d::Matrix{{c * sx, sn * sx, 0, -sn, c, 0, 0, 0, sz, 3.0 * i, -1.0 * i, 0.5}});
        } else if (i % 3 == 1) { // about x
            matrices.push_back(math::_3d::Matrix{{sx, 0, 0, 0, c, sn, 0, -sn * sz, c * sz, 1, 2.0 * i, 3}});
        } else { // about y, then half a turn about z
            matrices.push_back(math::_3d::Matrix{{-c * sx, 0, sn * sx, 0, -1, 0, sn * sz, 0, c * sz, -1, 0, 1.0 * i}});
        }
    }
    // The determinant is -1, and no rotation with positive scales gives that; this instance has to
    // stay out of the batch.
    auto const mirrored = math::_3d::Matrix{{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 9}};
    GlbIdentity identity;
    for (int g = 0; g < 17; ++g) {
        identity.groups.push_back({"p" + std::to_string(g), noGroup, {{"k", std::to_string(g)}}});
        // A group set on its instance gets no node of its own; its extras go to the instance's
        // node or, in a batch, to the products list.
        identity.groups.back().onInstance = true;
    }
    auto const cube = std::make_shared<Mesh const>(test::cube());
    struct Case {
        std::uint32_t from;
        std::size_t nodes;
    };
    // The first number is the fewest instances that make a batch, with 0 for none. Of the 21 only
    // 20 can be batched, so 21 leaves a node for each (22 with the root), while 20 is just enough
    // and gives the root, the batch and the mirrored one.
    for (Case const c : {Case{0, 22}, Case{21, 22}, Case{20, 3}, Case{16, 3}}) {
        GlbWriter writer(GlbOptions{false, 1, c.from});
        MeshId const mesh = writer.addMesh(cube, "cube");
        std::vector<Instance> instances(21);
        // The groups run 0, 0, 1, 2 up to 16 for instances 0 to 17, then none for two, and the
        // mirrored one shares group 16 with instance 17.
        for (std::size_t i = 0; i < 21; ++i) {
            instances[i].mesh = mesh;
            instances[i].world = i < 20 ? matrices[i] : mirrored;
            instances[i].name = "instance " + std::to_string(i);
            // 0 and 1 one product's, 18 and 19 no product's.
            instances[i].group = i == 0 ? 0 : i < 18 ? static_cast<GroupId>(i - 1) : i < 20 ? noGroup : 16;
        }
        writer.addAppearance(Appearance{});
        writer.drawInstances(std::span<Instance const>(instances));
        writer.setIdentity(identity);
        auto const model = writtenAndReadBack(writer, "gpu-instances.glb");
        ASSERT_EQ(model.nodes.size(), c.nodes) << "from " << c.from;
        if (c.nodes != 3) {
            // Without a batch the file must name no extension, so that any glTF reader can open
            // it.
            EXPECT_TRUE(model.extensionsUsed.empty());
            continue;
        }
        // Required, not just used: a reader that skipped the extension would draw the mesh once
        // and lose the other instances without a word.
        EXPECT_EQ(model.extensionsRequired, (std::vector<std::string>{"EXT_mesh_gpu_instancing"}));
        EXPECT_EQ(model.nodes[0].children, (std::vector<int>{1, 2}));
        auto const& batch = model.nodes[1];
        EXPECT_EQ(batch.name, "cube (20 instances)");
        EXPECT_TRUE(batch.matrix.empty());
        // The mirrored one keeps its node, so that viewers turn its winding.
        EXPECT_EQ(model.nodes[2].name, "instance 20");
        EXPECT_EQ(model.nodes[2].mesh, batch.mesh);
        EXPECT_EQ(model.nodes[2].extras.Get("k").Get<std::string>(), "16");

        auto const& attributes = batch.extensions.at("EXT_mesh_gpu_instancing").Get("attributes");
        auto const list = [&](char const* name, int components) {
            return values<float>(model, attributes.Get(name).GetNumberAsInt(), components);
        };
        auto const t = list("TRANSLATION", 3);
        auto const q = list("ROTATION", 4);
        auto const s = list("SCALE", 3);
        ASSERT_EQ(t.size(), 60u);
        for (std::size_t i = 0; i < 20; ++i) {
            // The matrices are rebuilt and compared instead of the quaternions, since q and -q are
            // the same turn. The 1e-5 covers storage as 32-bit floats.
            math::_3d::Matrix const back = fromTrs(&t[3 * i], &q[4 * i], &s[3 * i]);
            for (std::size_t k = 0; k < 12; ++k) {
                EXPECT_NEAR(back[k], matrices[i][k], 1e-5) << "instance " << i << ", value " << k;
            }
        }
        // Feature ids by instance; the table by feature id; no product: the null id.
        std::vector<float> expected{0, 0};
        for (int f = 1; f < 17; ++f) {
            expected.push_back(static_cast<float>(f));
        }
        // The features are numbered 0 to 16, so 17 is the first number free to mean no product. It
        // must agree with nullFeatureId below.
        expected.insert(expected.end(), {17, 17});
        EXPECT_EQ(list("_FEATURE_ID_0", 1), expected);
        auto const& ids = batch.extensions.at("EXT_instance_features").Get("featureIds").Get(0);
        EXPECT_EQ(ids.Get("featureCount").GetNumberAsInt(), 17);
        EXPECT_EQ(ids.Get("nullFeatureId").GetNumberAsInt(), 17);
        auto const& products = batch.extras.Get("products");
        ASSERT_EQ(products.ArrayLen(), 17u);
        for (int f = 0; f < 17; ++f) {
            EXPECT_EQ(products.Get(f).Get("k").Get<std::string>(), std::to_string(f));
        }
    }
}

} // namespace
} // namespace zet::demo

namespace zet::demo {
namespace {

TEST(GlbWriterInstances, CompressedMeshesDrawnByManyNodesOfTheirOwnKeepThoseNodesMatrices)
{
    // 20 instances in a batch and some mirrored ones of the same mesh, which keep nodes of their own: up to 16 of
    // those carry the mesh's quantization frame in their matrices, more keep the mesh in floats and their matrices
    // as they are (so that compressing never lengthens them).
    for (std::size_t const mirrored : {std::size_t{3}, std::size_t{17}}) {
        // The options are: not flattened, one thread, batches from 16 instances, and compression
        // on.
        GlbWriter writer(GlbOptions{false, 1, 16, true});
        MeshId const mesh = writer.addMesh(std::make_shared<Mesh const>(test::cube()), "cube");
        writer.addAppearance(Appearance{});
        std::vector<Instance> instances(20 + mirrored);
        for (std::size_t i = 0; i < instances.size(); ++i) {
            double const x = 2.0 * static_cast<double>(i);
            instances[i].mesh = mesh;
            // The first 20 only move and form the batch. The rest have x negated and so keep their
            // own nodes.
            instances[i].world = math::_3d::Matrix{{i < 20 ? 1.0 : -1.0, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 0}};
        }
        writer.drawInstances(std::span<Instance const>(instances));
        auto const path = scratchDirectory() / "compressed-mirrors.glb";
        std::string error;
        ASSERT_TRUE(writer.write(path, error)) << error;
        nlohmann::json const json = jsonChunkOf(path); // tinygltf reads no compressed lists
        std::filesystem::remove(path);
        auto const& nodes = json.at("nodes");
        ASSERT_EQ(nodes.size(), 2 + mirrored) << mirrored; // the root, the batch, the mirrored ones
        for (std::size_t n = 2; n < nodes.size(); ++n) {
            auto const m = nodes[n].at("matrix").get<std::vector<double>>();
            ASSERT_EQ(m.size(), 16u);
            // Node 2 is instance 20, so node n is instance n + 18: the first mirrored one stands
            // at x = 40.
            double const x = 2.0 * static_cast<double>(n + 18);
            // A frame put into the node would multiply the axes by its step and shift the
            // translation, so a first value still at exactly -1 shows that the mesh stayed in
            // floats.
            bool const asGiven = m[0] == -1 && m[5] == 1 && m[10] == 1 && m[12] == x;
            EXPECT_EQ(asGiven, mirrored > 16) << mirrored << " mirrored, node " << n;
        }
    }
}

TEST(GlbWriterInstances, CompressedBatchesKeepTheirProductsInAPropertyTableByFeatureId)
{
    // 18 products, the first drawn twice, and two instances of none: 20 in one batch.
    std::vector<scene::Product> products(18);
    GlbIdentity identity;
    for (std::size_t p = 0; p < products.size(); ++p) {
        // 22 characters, the length of an IFC GlobalId. The last digit repeats after ten products,
        // so products 3 and 13 have equal ids and must still be two rows: rows go by product, not
        // by id.
        products[p].globalId = "0123456789abcdefghij" + std::to_string(p % 10) + "x";
        products[p].ifcClass = p % 2 == 0 ? "IFCWALL" : "IFCCOLUMN";
        products[p].name = p == 3 ? std::string("caf\xE9") : "part " + std::to_string(p); // not UTF-8: U+FFFD
        // Only product 5 has a type. The empty texts must keep their rows, or the types after them
        // would move up.
        products[p].objectType = p == 5 ? "kind" : "";
        products[p].expressId = 1000 + 7 * p;
        // The group points into products, which was given its full size beforehand: growing it now
        // would leave the pointers dangling. It also has to live until the file is written.
        identity.groups.emplace_back().product = &products[p];
        identity.groups.back().onInstance = true;
    }
    GlbWriter writer(GlbOptions{false, 1, 16, true});
    MeshId const mesh = writer.addMesh(std::make_shared<Mesh const>(test::cube()), "cube");
    writer.addAppearance(Appearance{});
    // Instances 0 and 1 draw product 0, instances 2 to 18 products 1 to 17, and the last two none.
    std::vector<Instance> instances(21);
    for (std::size_t i = 0; i < instances.size(); ++i) {
        instances[i].mesh = mesh;
        instances[i].world = math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, 2.0 * static_cast<double>(i), 0, 0}};
        instances[i].group = i <= 18 ? static_cast<GroupId>(i == 0 ? 0 : i - 1) : noGroup;
    }
    writer.drawInstances(std::span<Instance const>(instances));
    writer.setIdentity(identity);
    auto const path = scratchDirectory() / "compressed-table.glb";
    std::string error;
    ASSERT_TRUE(writer.write(path, error)) << error;
    nlohmann::json const json = jsonChunkOf(path);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> const file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);

    auto const& batch = json.at("nodes").at(1);
    EXPECT_FALSE(batch.contains("extras")); // the table stands for them
    auto const& ids = batch.at("extensions").at("EXT_instance_features").at("featureIds").at(0);
    // The feature ids name the table that they index, so a viewer can go from an instance to its
    // row.
    ASSERT_EQ(ids.at("propertyTable"), 0);
    EXPECT_EQ(ids.at("featureCount"), 18);
    auto const& table = json.at("extensions").at("EXT_structural_metadata").at("propertyTables").at(0);
    EXPECT_EQ(table.at("count"), 18);
    // A view as the reader gets it: decoded from the binary chunk.
    std::uint32_t jsonLength = 0;
    std::memcpy(&jsonLength, file.data() + 12, 4);
    // The binary data starts after the 20 bytes before the JSON, the JSON itself and the 8-byte
    // header of the second chunk.
    std::size_t const chunk = 20 + jsonLength + 8;
    auto const decoded = [&](int view) {
        // The offset, length and stride of the compressed bytes stand in the extension; count *
        // stride is the size after decoding, which the decoder has to be told.
        auto const& m = json.at("bufferViews").at(view).at("extensions").at("EXT_meshopt_compression");
        std::size_t const count = m.at("count");
        std::size_t const stride = m.at("byteStride");
        std::size_t const offset = m.at("byteOffset");
        std::size_t const length = m.at("byteLength");
        std::vector<std::uint8_t> bytes(count * stride);
        EXPECT_EQ(meshopt_decodeVertexBuffer(bytes.data(), count, stride, file.data() + chunk + offset, length), 0);
        return bytes;
    };
    // A text column is one run of characters and a list of 32-bit offsets, one more than there are
    // rows: row r goes from offset r to offset r + 1. For objectType the offsets stay 0 up to row
    // 5 and are 4 after it, so that row 5 reads "kind" and the rest are empty.
    auto const texts = [&](char const* name) {
        auto const& column = table.at("properties").at(name);
        auto const values = decoded(column.at("values"));
        auto const starts = decoded(column.at("stringOffsets"));
        std::vector<std::string> out;
        for (std::size_t r = 0; r + 1 < starts.size() / 4; ++r) {
            std::uint32_t at[2];
            std::memcpy(at, starts.data() + 4 * r, sizeof at);
            out.emplace_back(values.begin() + at[0], values.begin() + at[1]);
        }
        return out;
    };
    auto const globalIds = texts("globalId");
    // Classes are stored as numbers into an enum in the schema, so that "IFCWALL" and "IFCCOLUMN"
    // are written once each and not in every row.
    auto const classes = decoded(table.at("properties").at("ifcClass").at("values"));
    auto const& classNames = json.at("extensions").at("EXT_structural_metadata").at("schema").at("enums").at(
        "IfcClass").at("values");
    auto const names = texts("name");
    auto const types = texts("objectType");
    auto const express = decoded(table.at("properties").at("expressId").at("values"));
    ASSERT_EQ(globalIds.size(), 18u);
    ASSERT_EQ(types.size(), 18u);
    ASSERT_EQ(express.size(), 18u * 4);
    for (std::size_t f = 0; f < 18; ++f) { // feature f is product f: the order of first use
        EXPECT_EQ(globalIds[f], products[f].globalId);
        std::uint32_t value = 0;
        std::memcpy(&value, classes.data() + 4 * f, 4);
        ASSERT_LT(value, classNames.size());
        // The enum's values are their own positions in the list, which is what allows a lookup by
        // index here.
        EXPECT_EQ(classNames.at(value).at("value"), value);
        EXPECT_EQ(classNames.at(value).at("name"), products[f].ifcClass);
        // The lone byte E9 is no valid UTF-8, which JSON and the table both need; it becomes the
        // three bytes EF BF BD.
        EXPECT_EQ(names[f], f == 3 ? std::string("caf\xEF\xBF\xBD") : products[f].name);
        EXPECT_EQ(types[f], products[f].objectType);
        std::uint32_t id = 0;
        std::memcpy(&id, express.data() + 4 * f, 4);
        EXPECT_EQ(id, products[f].expressId);
    }
}

// A model of more meshes than the writer lays out or writes in one piece: meshes of every kind of list (normals,
// texture coordinates, colours, none), each drawn by a product of its own under one of two storeys, a cube drawn
// by instances spread over the whole model (one batch, its nodes absorbed in every piece), and elements with
// outlines. The file must be the same for any number of threads, and every accessor must read what was drawn.
struct ManyPieces {
    static constexpr std::size_t meshes = 9000;
    std::vector<std::shared_ptr<Mesh const>> shapes;
    // The groups made in drawInto point into this list, so the object must outlive the writing of
    // any writer it was drawn into.
    std::vector<scene::Product> products;
    std::shared_ptr<TextureImage> image = std::make_shared<TextureImage>();

    ManyPieces()
    {
        std::string error;
        image->name = "tile";
        image->image = Image{1, 1, 4, {10, 20, 30, 255}};
        image->encoded = encodePng(image->image, error).value();
        image->mimeType = "image/png";
        for (std::size_t i = 0; i < meshes; ++i) {
            float const x = static_cast<float>(i);
            // x moves with i and the height of the third point runs from 1 to 4 with i % 7, so a
            // list read from a neighbour's place in the file would not match.
            std::vector<math::_3d::Point> const points{{x, 0, 0}, {x + 1, 0, 0}, {x, 1 + 0.5 * static_cast<double>(i % 7), 0}, {x, 0, 1}};
            std::vector<math::_3d::Vector> const normals(4, math::_3d::Vector{0, 0, 1});
            std::vector<TexCoord> const uv{{0, 0}, {1, 0}, {0, 0.25f}, {0.5f, 1}};
            std::vector<std::array<float, 4>> const colors{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
            std::vector<std::array<std::uint32_t, 3>> const triangles{{0, 1, 2}, {0, 1, 3}};
            // The view refers to the local lists without owning them, so meshOf has to build its
            // mesh before they go out of scope.
            MeshView view;
            view.vertices = points;
            view.triangles = triangles;
            // The kinds alternate mesh by mesh, with 3 for none of the lists, so each stretch of
            // the model mixes them and the offsets of the separate lists drift apart.
            if (i % 4 == 0) {
                view.normals = normals;
            } else if (i % 4 == 1) {
                view.texCoords = uv;
            } else if (i % 4 == 2) {
                view.colors = colors;
            }
            MeshStats ignored;
            shapes.push_back(std::make_shared<Mesh const>(meshOf(view, {0, 0, 0}, ignored)));
            scene::Product product;
            product.expressId = 100 + i;
            product.ifcClass = "IFCWALL";
            product.globalId = "id" + std::to_string(i);
            product.name = "wall " + std::to_string(i);
            products.push_back(std::move(product));
        }
    }

    void drawInto(GlbWriter& writer) const
    {
        Appearance plain;
        plain.name = "plain";
        Appearance textured = plain;
        textured.name = "textured";
        textured.texture = image;
        AppearanceId const look = writer.addAppearance(plain);
        AppearanceId const tiled = writer.addAppearance(textured);
        MeshId const cube = writer.addMesh(std::make_shared<Mesh const>(test::cube()), "cube");
        GlbIdentity identity;
        // The storeys are groups 0 and 1, the parents named by the products' groups, so product i
        // becomes group i + 2.
        identity.groups = {{"storey 0", noGroup, {{"elevation", 0.0}}}, {"storey 1", noGroup, {{"elevation", 3.0}}}};
        std::vector<Instance> instances;
        for (std::size_t i = 0; i < meshes; ++i) {
            Instance instance;
            instance.mesh = writer.addMesh(shapes[i], "shape " + std::to_string(i));
            instance.appearance = i % 4 == 1 ? tiled : look;
            instance.world = math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0.001 * static_cast<double>(i)}};
            instance.name = "product " + std::to_string(i);
            // The id is the place that the group is about to take, so it has to be read before the
            // push_back below.
            instance.group = static_cast<GroupId>(identity.groups.size());
            // The parent alternates between the storeys. The group hands its product to the
            // instance's node and makes no node of its own.
            GlbGroup group{"product " + std::to_string(i), static_cast<GroupId>(i % 2), {}, &products[i], true};
            identity.groups.push_back(std::move(group));
            instances.push_back(std::move(instance));
            // 36 cubes, from i = 0 to 8750, scattered among the products. 250 is even, so they all
            // belong to storey 0, and 36 is above the 16 from which the test makes batches.
            if (i % 250 == 0) {
                Instance copy;
                copy.mesh = cube;
                copy.appearance = look;
                copy.world = math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, static_cast<double>(i), 5, 0}};
                copy.name = "cube " + std::to_string(i);
                copy.group = static_cast<GroupId>(i % 2);
                instances.push_back(std::move(copy));
            }
        }
        writer.drawInstances(std::span<Instance const>(instances));
        // Each element has a triangle and an outline, which gives the file its three line
        // primitives.
        for (int e = 0; e < 3; ++e) {
            writer.beginElement(plain);
            TriangulatedFaceSetOpenGL set;
            set.vertexData.vertices = {{0, 0, 10.0 + e}, {1, 0, 10.0 + e}, {0, 1, 10.0 + e}};
            set.triangles = {{0, 1, 2}};
            writer.drawTriangulatedFaceSet(set);
            writer.drawPolygon({{{0, 0, 10.0 + e}, {2, 0, 10.0 + e}, {2, 2, 10.0 + e}}}, std::nullopt);
            writer.endElement();
        }
        writer.setIdentity(std::move(identity));
    }
};

TEST(GlbWriterPieces, ALargeModelIsTheSameFileForAnyThreadsAndEveryAccessorReadsWhatWasDrawn)
{
    ManyPieces const model;
    std::vector<std::string> files;
    std::filesystem::path const path = scratchDirectory() / "pieces.glb";
    // Each round writes over the same path, so the file read back below is the one made with eight
    // threads; the comparison makes it stand for the others.
    for (unsigned const threads : {1u, 2u, 8u}) {
        GlbWriter writer(GlbOptions{false, threads, 16});
        model.drawInto(writer);
        std::string error;
        ASSERT_TRUE(writer.write(path, error)) << error;
        std::ifstream stream(path, std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(files[0], files[2]);

    tinygltf::Model const read = readBack(path);
    // The raw JSON is needed beside the model because tinygltf fills in default values, after
    // which a mode left out looks like one written.
    nlohmann::json const json = jsonChunkOf(path);
    std::filesystem::remove(path);
    // The meshes' lists share a few views, those that several vertex accessors use with their stride.
    EXPECT_LT(read.bufferViews.size(), 20u);
    // Counts how many accessors use each view: glTF asks for an explicit stride where several
    // vertex accessors share one.
    std::vector<int> users(read.bufferViews.size(), 0);
    for (auto const& accessor : read.accessors) {
        ++users.at(static_cast<std::size_t>(accessor.bufferView));
    }
    for (std::size_t v = 0; v < read.bufferViews.size(); ++v) {
        auto const& view = read.bufferViews[v];
        if (users[v] > 1 && view.target == TINYGLTF_TARGET_ARRAY_BUFFER) {
            EXPECT_GT(view.byteStride, 0u) << "view " << v;
        }
    }
    // The default mode of a primitive is left out; the outlines' is written.
    std::size_t lines = 0;
    for (auto const& mesh : json.at("meshes")) {
        for (auto const& primitive : mesh.at("primitives")) {
            // In glTF, mode 4 is triangles, the value that holds when none is given, and 1 is
            // lines.
            EXPECT_TRUE(!primitive.contains("mode") || primitive.at("mode") != 4) << primitive;
            lines += primitive.value("mode", 4) == 1 ? 1 : 0;
        }
    }
    EXPECT_EQ(lines, 3u);

    std::size_t checked = 0;
    for (auto const& node : read.nodes) {
        // rfind with position 0 tests for a prefix. It passes over the root, the storeys, the
        // batch of cubes and the drawn elements.
        if (node.name.rfind("product ", 0) != 0) {
            continue;
        }
        // The number follows the 8 characters of "product ", and leads back to the shape that was
        // drawn.
        std::size_t const i = std::stoul(node.name.substr(8));
        Mesh const& shape = *model.shapes.at(i);
        auto const& primitive = read.meshes.at(static_cast<std::size_t>(node.mesh)).primitives.at(0);
        EXPECT_EQ(read.meshes.at(static_cast<std::size_t>(node.mesh)).name, "shape " + std::to_string(i));
        EXPECT_EQ(node.extras.Get("globalId").Get<std::string>(), "id" + std::to_string(i));
        std::vector<float> positions;
        for (auto const& p : shape.positions) {
            positions.insert(positions.end(), p.begin(), p.end());
        }
        ASSERT_EQ(values<float>(read, primitive.attributes.at("POSITION"), 3), positions) << node.name;
        auto const& bounds = read.accessors.at(static_cast<std::size_t>(primitive.attributes.at("POSITION")));
        // The accessor's bounds must be the mesh's own, though its data lies in a view shared with
        // many others.
        EXPECT_EQ(bounds.maxValues, (std::vector<double>{shape.high[0], shape.high[1], shape.high[2]})) << node.name;
        std::vector<std::uint32_t> indices;
        for (auto const& t : shape.triangles) {
            indices.insert(indices.end(), t.begin(), t.end());
        }
        ASSERT_EQ(values<std::uint32_t>(read, primitive.indices, 1), indices) << node.name;
        EXPECT_EQ(primitive.attributes.count("NORMAL"), i % 4 == 0 ? 1u : 0u);
        EXPECT_EQ(primitive.attributes.count("TEXCOORD_0"), i % 4 == 1 ? 1u : 0u);
        EXPECT_EQ(primitive.attributes.count("COLOR_0"), i % 4 == 2 ? 1u : 0u);
        if (i % 4 == 0) {
            EXPECT_EQ(values<float>(read, primitive.attributes.at("NORMAL"), 3),
                      (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1})) << node.name;
        } else if (i % 4 == 1) {
            EXPECT_EQ(values<float>(read, primitive.attributes.at("TEXCOORD_0"), 2),
                      (std::vector<float>{0, 1, 1, 1, 0, 0.75f, 0.5f, 0})) << node.name; // v = 1 - t
        } else if (i % 4 == 2) {
            EXPECT_EQ(values<float>(read, primitive.attributes.at("COLOR_0"), 4),
                      (std::vector<float>{1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1})) << node.name;
        }
        ++checked;
    }
    // Each product was found under its own name; a missing node would otherwise just be one check
    // fewer.
    EXPECT_EQ(checked, ManyPieces::meshes);
    // The cubes are one batch; each storey holds its products and the batch hangs under the first's.
    auto const batch = std::count_if(read.nodes.begin(), read.nodes.end(), [](auto const& node) {
        return node.extensions.count("EXT_mesh_gpu_instancing") == 1;
    });
    EXPECT_EQ(batch, 1);
    for (char const* storey : {"storey 0", "storey 1"}) {
        auto const it =
            std::find_if(read.nodes.begin(), read.nodes.end(), [&](auto const& node) { return node.name == storey; });
        ASSERT_NE(it, read.nodes.end());
        // Products alternate between the storeys, so each has 4500 of the 9000. The comparison
        // allows for more because the batch hangs under one of them.
        EXPECT_GE(it->children.size(), ManyPieces::meshes / 2) << storey;
    }
}

TEST(GlbWriterGroups, BrokenChainsOfGroupsStillMakeATreeUnderTheRoot)
{
    // Groups 0 and 1 each other's parent, 2 on an instance and the parent of 3, 4 a parent out of range, 5 sound.
    GlbIdentity identity;
    // The second field is the parent's index, so every way a chain can go wrong is here: a loop, a
    // parent out of range and a parent that gets no node.
    identity.groups = {{"a", 1, {{"k", std::string("a")}}}, {"b", 0, {}}, {"c", 5, {{"k", std::string("c")}}},
                       {"d", 2, {}},                          {"e", 99, {}}, {"f", noGroup, {}}};
    identity.groups[2].onInstance = true;
    // Extras take numbers, texts, lists and further extras; the nested one is read back at the
    // end.
    identity.sceneExtras = {{"originShift", std::vector<double>{1, 2, 3}}, {"nested", GlbExtras{{"n", 1.5}}}};
    auto const cube = std::make_shared<Mesh const>(test::cube());
    GlbWriter writer;
    MeshId const mesh = writer.addMesh(cube, "cube");
    std::vector<Instance> instances(4);
    for (std::size_t i = 0; i < instances.size(); ++i) {
        instances[i].mesh = mesh;
        instances[i].name = "instance " + std::to_string(i);
    }
    instances[0].group = 2; // carries c's extras, hangs under f
    instances[1].group = 2; // c's second instance: under f too, without extras
    instances[2].group = 0;
    instances[3].group = 77; // no such group: under the root
    writer.addAppearance(Appearance{});
    writer.drawInstances(std::span<Instance const>(instances));
    writer.setIdentity(identity);
    auto const path = scratchDirectory() / "groups.glb";
    std::string error;
    ASSERT_TRUE(writer.write(path, error)) << error;
    tinygltf::TinyGLTF reader;
    tinygltf::Model model;
    std::string warning;
    ASSERT_TRUE(reader.LoadBinaryFromFile(&model, &error, &warning, path.string())) << error;
    std::filesystem::remove(path);

    // Every node but the root has exactly one parent, and every node is reached from the root.
    ASSERT_EQ(model.nodes.size(), 1u + 4u + 5u); // c has no node of its own
    // Counting parents finds a node listed twice; the walk below finds one that no path from the
    // root leads to, such as a loop cut off from the tree.
    std::vector<int> parents(model.nodes.size(), 0);
    for (auto const& node : model.nodes) {
        for (int const child : node.children) {
            ++parents.at(static_cast<std::size_t>(child));
        }
    }
    EXPECT_EQ(parents[0], 0);
    std::vector<bool> reached(model.nodes.size(), false);
    std::vector<int> todo{0};
    while (!todo.empty()) {
        int const n = todo.back();
        todo.pop_back();
        // Stops at the first node met twice, so that a loop among the groups fails the test
        // instead of running forever.
        ASSERT_FALSE(reached[static_cast<std::size_t>(n)]) << "node " << n << " reached twice";
        reached[static_cast<std::size_t>(n)] = true;
        for (int const child : model.nodes[static_cast<std::size_t>(n)].children) {
            todo.push_back(child);
        }
    }
    for (std::size_t n = 1; n < model.nodes.size(); ++n) {
        EXPECT_EQ(parents[n], 1) << model.nodes[n].name;
        EXPECT_TRUE(reached[n]) << model.nodes[n].name;
    }
    // The instances keep nodes 1 to 4; the first of c's carries c's extras and hangs under f.
    EXPECT_EQ(model.nodes[1].name, "instance 0");
    EXPECT_EQ(model.nodes[1].extras.Get("k").Get<std::string>(), "c");
    // Extras go to the first instance of a group only; the second has none, so a reader finds each
    // group's data once.
    EXPECT_FALSE(model.nodes[2].extras.IsObject());
    auto const f = std::find_if(model.nodes.begin(), model.nodes.end(), [](auto const& n) { return n.name == "f"; });
    ASSERT_NE(f, model.nodes.end());
    // c has no node, so its instances climb to the next parent that has one, which is f. d, whose
    // parent c also is, is not among them.
    EXPECT_EQ(f->children, (std::vector<int>{1, 2}));
    EXPECT_EQ(model.scenes.at(0).extras.Get("nested").Get("n").GetNumberAsDouble(), 1.5);
}

} // namespace
} // namespace zet::demo
