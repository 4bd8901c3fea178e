#include "GlbWriter.h"

#include "Image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <tiny_gltf.h>
#include <type_traits>
#include <utility>

namespace zet::demo {

namespace {

using generate::draw::TexCoord;

// The library's lists go into the buffer byte for byte where glTF's layout is the same.
static_assert(sizeof(TexCoord) == 2 * sizeof(float) && std::is_standard_layout_v<TexCoord>);
static_assert(sizeof(std::array<std::uint32_t, 3>) == 3 * sizeof(std::uint32_t));
static_assert(sizeof(std::array<float, 4>) == 4 * sizeof(float));

constexpr int arrayBuffer = TINYGLTF_TARGET_ARRAY_BUFFER;
constexpr int elementArrayBuffer = TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER;

} // namespace

struct GlbWriter::Model {
    tinygltf::Model gltf;
    int checker = -1;
    // glTF textures of the images handed over, which stay alive with the writer so that their addresses stay keys.
    std::map<TextureImage const*, int> textures;
    std::vector<std::shared_ptr<TextureImage const>> kept;
    // Samplers by wrap: bit 0 repeat along s, bit 1 along t.
    std::array<int, 4> samplers{-1, -1, -1, -1};

    // The open element: its materials by kind (bit 0 textured, bit 1 vertex colours, bit 2 translucent colours).
    tinygltf::Mesh mesh;
    std::array<int, 8> materials{};
    std::vector<float> linePoints;
    std::vector<std::uint32_t> lineIndices;
    std::vector<float> scratch;

    // Encoded up front, so that the first textured element's time is its own.
    std::vector<std::uint8_t> checkerPng;

    Model()
    {
        std::string error;
        checkerPng = encodePng(checkerTexture(), error).value_or(std::vector<std::uint8_t>{});
        gltf.asset.version = "2.0";
        gltf.asset.generator = "zetdraw-demo";
        gltf.buffers.emplace_back();
        tinygltf::Node root;
        root.name = "ZetDraw demo (model z up)";
        // -90 degrees about x: the model's z becomes glTF's y.
        root.rotation = {-0.70710678118654752, 0.0, 0.0, 0.70710678118654752};
        gltf.nodes.push_back(std::move(root));
        tinygltf::Scene scene;
        scene.name = "ZetDraw demo";
        scene.nodes = {0};
        gltf.scenes.push_back(std::move(scene));
        gltf.defaultScene = 0;
        materials.fill(-1);
    }

    int appendView(void const* bytes, std::size_t size, int target)
    {
        auto& data = gltf.buffers[0].data;
        data.resize((data.size() + 3) / 4 * 4, 0); // every component type used here wants 4-byte alignment
        std::size_t const offset = data.size();
        data.resize(offset + size);
        std::memcpy(data.data() + offset, bytes, size);
        tinygltf::BufferView view;
        view.buffer = 0;
        view.byteOffset = offset;
        view.byteLength = size;
        view.target = target;
        gltf.bufferViews.push_back(std::move(view));
        return static_cast<int>(gltf.bufferViews.size() - 1);
    }

    int appendAccessor(int view, int componentType, int type, std::size_t count, std::vector<double> min = {},
                       std::vector<double> max = {})
    {
        tinygltf::Accessor accessor;
        accessor.bufferView = view;
        accessor.componentType = componentType;
        accessor.type = type;
        accessor.count = count;
        accessor.minValues = std::move(min);
        accessor.maxValues = std::move(max);
        gltf.accessors.push_back(std::move(accessor));
        return static_cast<int>(gltf.accessors.size() - 1);
    }

    // POSITION needs its bounds; glTF holds 32-bit floats.
    int appendPositions(std::span<float const> xyz)
    {
        std::vector<double> min(3, std::numeric_limits<double>::infinity());
        std::vector<double> max(3, -std::numeric_limits<double>::infinity());
        for (std::size_t i = 0; i < xyz.size(); ++i) {
            min[i % 3] = std::min(min[i % 3], static_cast<double>(xyz[i]));
            max[i % 3] = std::max(max[i % 3], static_cast<double>(xyz[i]));
        }
        int const view = appendView(xyz.data(), xyz.size_bytes(), arrayBuffer);
        return appendAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, xyz.size() / 3, std::move(min),
                              std::move(max));
    }

    // The last check before the file: every float of the buffer's attributes and every bound. The back end's
    // checks keep such values out; this makes sure no file ever carries one.
    bool allFinite() const
    {
        auto const finite = [](double v) { return std::isfinite(v); };
        for (tinygltf::Accessor const& accessor : gltf.accessors) {
            if (!std::all_of(accessor.minValues.begin(), accessor.minValues.end(), finite) ||
                !std::all_of(accessor.maxValues.begin(), accessor.maxValues.end(), finite)) {
                return false;
            }
            if (accessor.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT) {
                continue;
            }
            tinygltf::BufferView const& view = gltf.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
            auto const& data = gltf.buffers[0].data;
            for (std::size_t at = view.byteOffset; at + sizeof(float) <= view.byteOffset + view.byteLength;
                 at += sizeof(float)) {
                float value = 0;
                std::memcpy(&value, data.data() + at, sizeof value);
                if (!std::isfinite(value)) {
                    return false;
                }
            }
        }
        return true;
    }

    int sampler(bool repeatS, bool repeatT)
    {
        int& slot = samplers[(repeatS ? 1U : 0U) | (repeatT ? 2U : 0U)];
        if (slot < 0) {
            tinygltf::Sampler sampler;
            sampler.magFilter = TINYGLTF_TEXTURE_FILTER_LINEAR;
            sampler.minFilter = TINYGLTF_TEXTURE_FILTER_LINEAR_MIPMAP_LINEAR;
            sampler.wrapS = repeatS ? TINYGLTF_TEXTURE_WRAP_REPEAT : TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
            sampler.wrapT = repeatT ? TINYGLTF_TEXTURE_WRAP_REPEAT : TINYGLTF_TEXTURE_WRAP_CLAMP_TO_EDGE;
            gltf.samplers.push_back(std::move(sampler));
            slot = static_cast<int>(gltf.samplers.size() - 1);
        }
        return slot;
    }

    int appendTexture(std::string name, std::span<std::uint8_t const> bytes, std::string mimeType, int samplerIndex)
    {
        // The name goes on the image only: the file holds each text once.
        tinygltf::Image image;
        image.name = std::move(name);
        image.mimeType = std::move(mimeType);
        image.bufferView = appendView(bytes.data(), bytes.size(), 0); // an image's view has no target
        gltf.images.push_back(std::move(image));
        tinygltf::Texture texture;
        texture.sampler = samplerIndex;
        texture.source = static_cast<int>(gltf.images.size() - 1);
        gltf.textures.push_back(std::move(texture));
        return static_cast<int>(gltf.textures.size() - 1);
    }

    int checkerTextureIndex()
    {
        if (checker < 0 && !checkerPng.empty()) {
            checker = appendTexture("checker", checkerPng, "image/png", sampler(true, true));
        }
        return checker; // -1 without a PNG: the surfaces stay untextured, the colour still shows
    }

    int textureIndex(std::shared_ptr<TextureImage const> const& image)
    {
        if (auto const it = textures.find(image.get()); it != textures.end()) {
            return it->second;
        }
        int index = -1;
        if (!image->encoded.empty()) {
            index =
                appendTexture(image->name, image->encoded, image->mimeType, sampler(image->repeatS, image->repeatT));
        } else {
            std::string error;
            if (auto const png = encodePng(image->image, error)) {
                index = appendTexture(image->name, *png, "image/png", sampler(image->repeatS, image->repeatT));
            }
        }
        kept.push_back(image);
        textures.emplace(image.get(), index);
        return index;
    }

    int material(Appearance const& appearance, bool textured, bool colored, bool translucentColors)
    {
        int& slot = materials[(textured ? 1U : 0U) | (colored ? 2U : 0U) | (translucentColors ? 4U : 0U)];
        if (slot >= 0) {
            return slot;
        }
        // A texture image of the file and per-vertex colours replace the base colour; the demo's checker shades it.
        bool const image = textured && appearance.texture;
        int const texture = !textured ? -1 : image ? textureIndex(appearance.texture) : checkerTextureIndex();
        bool const white = (image && texture >= 0) || colored;
        // Unnamed: the element's node carries the name, which the file holds once.
        tinygltf::Material material;
        material.pbrMetallicRoughness.baseColorFactor = {white ? 1.0 : appearance.color[0],
                                                         white ? 1.0 : appearance.color[1],
                                                         white ? 1.0 : appearance.color[2], appearance.opacity};
        material.pbrMetallicRoughness.metallicFactor = appearance.metallic;
        material.pbrMetallicRoughness.roughnessFactor = appearance.roughness;
        material.alphaMode = appearance.opacity < 1.0f || translucentColors ? "BLEND" : "OPAQUE";
        // Open shells show both sides; closed ones only the front, so that a wrong winding shows in a viewer too.
        material.doubleSided = appearance.doubleSided;
        material.pbrMetallicRoughness.baseColorTexture.index = texture;
        gltf.materials.push_back(std::move(material));
        slot = static_cast<int>(gltf.materials.size() - 1);
        return slot;
    }
};

GlbWriter::GlbWriter() : model_(std::make_unique<Model>()) {}

GlbWriter::~GlbWriter() = default;

void GlbWriter::onBeginElement()
{
    model_->mesh = {};
    model_->materials.fill(-1);
    model_->linePoints.clear();
    model_->lineIndices.clear();
}

void GlbWriter::addMesh(MeshView const& mesh)
{
    if (mesh.triangles.empty() || mesh.vertices.empty()) {
        return; // glTF has no empty accessors
    }
    Model& m = *model_;
    tinygltf::Primitive primitive;
    primitive.mode = TINYGLTF_MODE_TRIANGLES;

    m.scratch.clear();
    m.scratch.reserve(mesh.vertices.size() * 3);
    for (auto const& p : mesh.vertices) {
        m.scratch.insert(m.scratch.end(), {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    }
    primitive.attributes["POSITION"] = m.appendPositions(m.scratch);

    if (!mesh.normals.empty()) {
        m.scratch.clear();
        for (auto const& n : mesh.normals) {
            m.scratch.insert(m.scratch.end(),
                             {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z)});
        }
        int const view = m.appendView(m.scratch.data(), m.scratch.size() * sizeof(float), arrayBuffer);
        primitive.attributes["NORMAL"] =
            m.appendAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, mesh.normals.size());
    }
    bool const textured = !mesh.texCoords.empty();
    if (textured) {
        // glTF's images start at the top row, texture space at the bottom (t up, as in OpenGL and IFC).
        m.scratch.clear();
        for (auto const& uv : mesh.texCoords) {
            m.scratch.insert(m.scratch.end(), {uv.u, 1.0f - uv.v});
        }
        int const view = m.appendView(m.scratch.data(), m.scratch.size() * sizeof(float), arrayBuffer);
        primitive.attributes["TEXCOORD_0"] =
            m.appendAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, mesh.texCoords.size());
    }
    bool const colored = !mesh.colors.empty();
    bool const translucentColors =
        std::any_of(mesh.colors.begin(), mesh.colors.end(), [](std::array<float, 4> const& c) { return c[3] < 1.0f; });
    if (colored) {
        int const view = m.appendView(mesh.colors.data(), mesh.colors.size_bytes(), arrayBuffer);
        primitive.attributes["COLOR_0"] =
            m.appendAccessor(view, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC4, mesh.colors.size());
    }
    int const indexView = m.appendView(mesh.triangles.data(), mesh.triangles.size_bytes(), elementArrayBuffer);
    primitive.indices = m.appendAccessor(indexView, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                         mesh.triangles.size() * 3);
    primitive.material = m.material(appearance(), textured, colored, translucentColors);
    m.mesh.primitives.push_back(std::move(primitive));
}

void GlbWriter::addLoops(std::span<std::vector<math::_3d::Point> const* const> loops)
{
    Model& m = *model_;
    for (auto const* loop : loops) {
        auto const first = static_cast<std::uint32_t>(m.linePoints.size() / 3);
        auto const count = static_cast<std::uint32_t>(loop->size());
        for (auto const& p : *loop) {
            m.linePoints.insert(m.linePoints.end(),
                                {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        }
        // A closed outline: each point to the next, the last back to the first.
        for (std::uint32_t i = 0; i < count && count > 1; ++i) {
            m.lineIndices.push_back(first + i);
            m.lineIndices.push_back(first + (i + 1) % count);
        }
    }
}

void GlbWriter::onEndElement()
{
    Model& m = *model_;
    if (!m.lineIndices.empty()) {
        tinygltf::Primitive lines;
        lines.mode = TINYGLTF_MODE_LINE;
        lines.attributes["POSITION"] = m.appendPositions(m.linePoints);
        int const view =
            m.appendView(m.lineIndices.data(), m.lineIndices.size() * sizeof(std::uint32_t), elementArrayBuffer);
        lines.indices =
            m.appendAccessor(view, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, m.lineIndices.size());
        lines.material = m.material(appearance(), false, false, false);
        m.mesh.primitives.push_back(std::move(lines));
    }
    tinygltf::Node node;
    node.name = appearance().name;
    if (!m.mesh.primitives.empty()) {
        m.gltf.meshes.push_back(std::move(m.mesh));
        node.mesh = static_cast<int>(m.gltf.meshes.size() - 1);
    }
    m.gltf.nodes.push_back(std::move(node));
    m.gltf.nodes[0].children.push_back(static_cast<int>(m.gltf.nodes.size() - 1));
    m.mesh = {};
}

bool GlbWriter::write(std::filesystem::path const& path, std::string& error)
{
    endElement();
    if (!model_->allFinite()) {
        error = "the model holds a value that is no finite 32-bit float, which glTF cannot carry: " + path.string() +
                " not written";
        return false;
    }
    tinygltf::Model gltf = model_->gltf; // the writer keeps its model, so that it can write again
    if (gltf.buffers[0].data.empty()) {
        gltf.buffers.clear(); // glTF has no empty buffers
    } else {
        gltf.buffers[0].data.resize((gltf.buffers[0].data.size() + 3) / 4 * 4, 0);
    }
    // Into memory first: tinygltf's file writer does not tell when the file could not be written.
    std::ostringstream stream;
    tinygltf::TinyGLTF writer;
    if (!writer.WriteGltfSceneToStream(&gltf, stream, false, true)) {
        error = "glTF encoding failed";
        return false;
    }
    std::string const bytes = std::move(stream).str();
    return writeFile(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), error);
}

} // namespace zet::demo
