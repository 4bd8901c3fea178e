#include "GlbWriter.h"

#include "GlbCompression.h"
#include "Image.h"
#include "OutputFile.h"
#include "SceneTypes.h"

#include <Ifc/Step/StepString.h>
#include <Scene/IfcMapping.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace zet::demo {

namespace {

using generate::draw::TexCoord;
using math::_3d::Matrix;

// The mesh lists go to the file byte for byte: glTF's layout is theirs (little-endian, tightly packed).
static_assert(sizeof(TexCoord) == 2 * sizeof(float) && std::is_standard_layout_v<TexCoord>);
static_assert(sizeof(std::array<float, 3>) == 3 * sizeof(float));
static_assert(sizeof(std::array<std::uint32_t, 3>) == 3 * sizeof(std::uint32_t));
static_assert(sizeof(std::array<float, 4>) == 4 * sizeof(float));

constexpr int componentByte = 5120;
constexpr int componentUnsignedByte = 5121;
constexpr int componentUnsignedShort = 5123;
constexpr int componentFloat = 5126;
constexpr int componentUnsignedInt = 5125;
constexpr int targetArrayBuffer = 34962;
constexpr int targetElementArrayBuffer = 34963;
constexpr int modeLines = 1;
constexpr int modeTriangles = 4;
constexpr std::uint64_t largestGlb = 0xFFFFFFFFu; // the header's length is 32 bits
constexpr double positionTolerance = 1e-4;         // metres: what quantized positions may move

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8, 0 stays 0. View offsets and the lengths of
// both chunks go through it.
std::uint64_t aligned(std::uint64_t n)
{
    return (n + 3) / 4 * 4;
}

// No more threads than pieces of work: threads that would find none cost a small model more than its work.
unsigned threadsFor(std::size_t pieces, unsigned threads)
{
    return static_cast<unsigned>(std::min<std::size_t>(threads, pieces));
}

// JSON text as it is written; the commas between members and elements are placed here. Given a file, the text
// goes to it a mebibyte at a time (nothing written is ever changed), so that a model's JSON is never whole in memory.
class Json {
public:
    Json() = default;
    explicit Json(OutputFile* file) : file_(file) {}
    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // `name` is a plain identifier of the format: no escaping needed.
    void key(std::string_view name)
    {
        separate();
        text_ += '"';
        text_ += name;
        text_ += "\":";
        first_ = true;
    }
    void string(std::string_view value)
    {
        separate();
        // Printable ASCII without quotes or backslashes stands as it is, as the encoder below would write it.
        auto const plain = [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
        if (std::all_of(value.begin(), value.end(), plain)) {
            text_ += '"';
            text_ += value;
            text_ += '"';
            return;
        }
        // Names come from files: bytes that are not UTF-8 become U+FFFD rather than invalid JSON.
        text_ += nlohmann::json(std::string(value)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    void number(double value)
    {
        separate();
        if (!std::isfinite(value)) {
            value = 0.0; // JSON has no such numbers; the scene holds none (meshOf and isPlaceable see to it)
        }
        char digits[32];
        auto const end = std::to_chars(digits, digits + sizeof digits, value).ptr; // shortest exact form
        text_.append(digits, end);
    }
    // A float as the shortest text that reads back as that float: bounds are the data's floats, whose double
    // expansions take twice the digits.
    void number(float value)
    {
        separate();
        if (!std::isfinite(value)) {
            value = 0.0f;
        }
        char digits[32];
        auto const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text_.append(digits, end);
    }
    void integer(std::uint64_t value)
    {
        separate();
        char digits[24];
        auto const end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        text_.append(digits, end);
    }
    void boolean(bool value)
    {
        separate();
        text_ += value ? "true" : "false";
    }
    template <class Value> void field(std::string_view name, Value const& value)
    {
        key(name);
        if constexpr (std::is_same_v<Value, bool>) {
            boolean(value);
        } else if constexpr (std::is_integral_v<Value>) {
            integer(static_cast<std::uint64_t>(value));
        } else if constexpr (std::is_floating_point_v<Value>) {
            number(value);
        } else {
            string(std::string_view(value));
        }
    }
    std::string& text() { return text_; }
    // Appends elements of the open array made apart (by a Json of their own, from its first element on), with the
    // comma that separates them from those before; nothing when `piece` is empty.
    void elements(std::string_view piece)
    {
        if (piece.empty()) {
            return;
        }
        separate();
        if (file_ != nullptr && piece.size() >= spillBytes) {
            spill(); // a long piece goes to the file as it is rather than through the text held
            file_->write(piece.data(), piece.size());
            spilled_ += piece.size();
        } else {
            text_ += piece;
        }
    }
    // Writes what is held to the file.
    void spill()
    {
        if (file_ != nullptr) {
            file_->write(text_.data(), text_.size());
            spilled_ += text_.size();
            text_.clear();
        }
    }
    // Bytes of text made so far, spilled or held.
    [[nodiscard]] std::uint64_t length() const { return spilled_ + text_.size(); }

private:
    static constexpr std::size_t spillBytes = std::size_t{1} << 20;

    void separate()
    {
        if (text_.size() >= spillBytes) {
            spill();
        }
        if (!first_) {
            text_ += ',';
        }
        first_ = false;
    }
    void open(char bracket)
    {
        separate();
        text_ += bracket;
        first_ = true;
    }
    void close(char bracket)
    {
        text_ += bracket;
        first_ = false;
    }

    std::string text_;
    bool first_ = true;
    OutputFile* file_ = nullptr;
    std::uint64_t spilled_ = 0;
};

// The sizes of a mesh's lists and its bounds: what the JSON needs of it before its bytes are written.
struct MeshShape {
    std::uint64_t vertices = 0;
    std::uint64_t triangles = 0;
    bool normals = false;
    bool texCoords = false;
    bool colors = false;
    bool translucentColors = false;
    std::array<float, 3> low{};
    std::array<float, 3> high{};

    static MeshShape of(Mesh const& mesh)
    {
        return {mesh.positions.size(),
                mesh.triangles.size(),
                !mesh.normals.empty(),
                !mesh.texCoords.empty(),
                !mesh.colors.empty(),
                mesh.translucentColors(),
                mesh.low,
                mesh.high};
    }
    // Bounds are compared as exact floats. An expanded instance is placed twice, once for its
    // shape and once for its bytes, and both results must be the same for the JSON to be true.
    bool operator==(MeshShape const&) const = default;
};

struct View {
    std::uint64_t offset = 0; // in the binary chunk, or in the fallback buffer when encoded
    std::uint64_t length = 0;
    int target = 0; // 0: none (an image)
    std::uint32_t stride = 0; // 0: none (a view of one list)
    std::optional<EncodedView> encoded; // EXT_meshopt_compression
    std::uint64_t encodedOffset = 0;    // in the binary chunk
};

struct Accessor {
    std::uint32_t view = 0;
    int componentType = componentFloat;
    std::uint64_t count = 0;
    char const* type = "VEC3";
    bool bounds = false;
    std::array<float, 3> low{};
    std::array<float, 3> high{};
    bool normalized = false; // integers read as fractions (quantized normals, texture coordinates, colours)
    std::uint64_t byteOffset = 0; // in its view, when views are shared
};

constexpr std::uint32_t noView = 0xFFFFFFFFu;
constexpr MeshId noMesh = 0xFFFFFFFFu;

// Without compression, the meshes written as they are go by blocks of this many (Layout::written[b * blockMeshes,
// ...)): the unit of the threads' work and of what the layout keeps of them.
constexpr std::size_t blockMeshes = 4096;
// A shared view grows to about this before the next begins, so that a reader that copies a view at a time
// (three.js slices each into an ArrayBuffer of its own) never needs much more than this at once.
constexpr std::uint64_t sharedViewBytes = std::uint64_t{1} << 28;

// One block of the meshes written as they are, without compression. Its meshes' lists follow one another in views
// shared with the neighbouring blocks, one view per kind (glTF wants a stride on a view that several vertex
// accessors use, so that lists of one element size share one): positions and normals (3 floats), texture
// coordinates (2 floats), colours (4 floats), triangles (indices). Its accessors are numbered in a row in the
// order position, normal, texture coordinates, colours, indices for each mesh with triangles. Nothing else is kept
// of a mesh: the JSON is made from the mesh itself.
enum SharedList : std::size_t { vec3List, vec2List, vec4List, indexList, sharedLists };
constexpr std::array<std::uint32_t, sharedLists> sharedStrides{12, 8, 16, 0};
constexpr std::array<int, sharedLists> sharedTargets{targetArrayBuffer, targetArrayBuffer, targetArrayBuffer,
                                                     targetElementArrayBuffer};

struct MeshBlock {
    std::uint32_t firstAccessor = 0;
    std::array<std::uint32_t, sharedLists> views{noView, noView, noView, noView};
    std::array<std::uint64_t, sharedLists> offsets{}; // where its first mesh's lists begin in the views
    std::array<std::uint64_t, sharedLists> bytes{};   // its meshes' lists
};

// The bytes of a mesh's lists of each kind, as a block lays them out.
std::array<std::uint64_t, sharedLists> sharedBytesOf(Mesh const& mesh)
{
    if (mesh.triangles.empty()) {
        return {};
    }
    std::uint64_t const n = mesh.positions.size();
    return {n * 3 * sizeof(float) * (mesh.normals.empty() ? 1 : 2), mesh.texCoords.empty() ? 0 : n * sizeof(TexCoord),
            mesh.colors.empty() ? 0 : n * 4 * sizeof(float), mesh.triangles.size() * 3 * sizeof(std::uint32_t)};
}

std::uint32_t accessorCountOf(Mesh const& mesh)
{
    if (mesh.triangles.empty()) {
        return 0;
    }
    return 2U + (mesh.normals.empty() ? 0U : 1U) + (mesh.texCoords.empty() ? 0U : 1U) + (mesh.colors.empty() ? 0U : 1U);
}

// Accessor numbers of one mesh's lists; -1 for a list it lacks.
struct MeshAccessors {
    int position = -1;
    int normal = -1;
    int texCoord = -1;
    int color = -1;
    int indices = -1;
    bool translucentColors = false;
};

struct Primitive {
    MeshAccessors accessors;
    int mode = modeTriangles;
    std::uint32_t material = 0;
};

// A glTF mesh: its primitives one after the other in Layout::primitives.
struct GltfMesh {
    std::uint32_t firstPrimitive = 0;
    std::uint32_t primitiveCount = 0;
    MeshId name = noMesh;    // the scene mesh whose name it has; noMesh: none (named by its node only)
    bool simplified = false; // a lower level of detail, named so after its mesh
};

// One per scene node, small: its name and matrix are made as the JSON is written (see nodeName, nodeMatrix).
struct GltfNode {
    int mesh = -1;
    int frame = -1;        // an element's or expanded instance's quantization frame (Layout::nodeFrames): its matrix
    bool shared = false;   // an instance drawing a mesh that others draw too
    int batch = -1;        // the batch it draws (EXT_mesh_gpu_instancing), by number in Layout::batches
    int lod = -1;          // the glTF mesh of its lower level of detail (MSFT_lod)
    bool absorbed = false; // drawn by a batch whose node is another: no node of its own
};

// Instances of one mesh in one appearance under one parent, drawn by one node with EXT_mesh_gpu_instancing.
struct Batch {
    std::string name; // its node's
    std::vector<std::array<float, 3>> translations;
    std::vector<std::array<float, 4>> rotations; // empty when every one is none
    std::vector<std::array<float, 3>> scales;    // empty when every one is 1
    std::vector<float> features;                 // empty when no member is a product of its own
    std::vector<GroupId> products;               // by feature id: the group whose identity a feature carries
    bool unowned = false;                        // some member has no product of its own: the null feature id
    int translation = -1;
    int rotation = -1;
    int scale = -1;
    int feature = -1;
    int table = -1; // its products' property table (Layout::tables), with compression
};

// The texts of one column of a property table (EXT_structural_metadata): their UTF-8 bytes one after the other,
// padded to 4 bytes, and where each begins (one more offset than texts: the end).
struct TextColumn {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> offsets{0};
    int values = -1; // views
    int starts = -1;
};

// With compression, a batch's products as the rows of a property table, by feature id, in place of the JSON
// extras: globalId, name, objectType (empty when absent; no column when none has one), ifcClass (as a value of the
// file's enum of classes: a text that every row repeats costs nothing then) and expressId.
struct PropertyTable {
    std::array<TextColumn, 3> texts;
    std::vector<std::uint32_t> classes; // in Layout::classNames
    std::vector<std::uint32_t> expressIds;
    int classView = -1;
    int expressView = -1;
};
constexpr std::array<char const*, 3> tableTexts{"globalId", "name", "objectType"};

// An element's loops as one line primitive: each loop closed, each point to the next.
struct Lines {
    // The indices count within this list, not within the scene, since each element's lines have a
    // vertex view of their own.
    std::vector<std::array<float, 3>> points;
    std::vector<std::uint32_t> indices;
    int position = -1;
    int index = -1;
};

// A glTF material: an appearance as a primitive of a kind needs it.
struct MaterialKey {
    std::uint32_t appearance = 0;
    bool textured = false;          // the primitive has texture coordinates
    bool colored = false;           // it has vertex colours
    bool translucentColors = false; // some of them are not opaque
    // It is also -1 for a textured primitive whose image could not be encoded; such a material
    // shows its plain colour.
    int texture = -1;               // index in Layout::textures, when textured
    bool operator==(MaterialKey const&) const = default;
};

// An image with its glTF texture and sampler.
struct EmbeddedTexture {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string mimeType;
    std::uint32_t wrap = 3; // bit 0 repeat along s, bit 1 along t
    int view = -1;
    // Serves as the identity of the texture, compared by address. The scene's appearances own the
    // image, so the scene has to outlive the layout.
    TextureImage const* image = nullptr; // null: the checker
};

// Everything the file holds but the bytes of the binary chunk, in the order those bytes are written.
struct Layout {
    // Without compression, lists share views (the meshes' in blocks, the loops', the simplified triangles'); with
    // it, each list has a view of its own, which EXT_meshopt_compression encodes.
    bool sharedViews = true;
    std::vector<View> views;
    // Accessors in the JSON's order from number `implicitAccessors` on: the blocks' come first, without records.
    std::vector<Accessor> accessors;
    std::uint32_t implicitAccessors = 0;
    std::uint64_t binarySize = 0;

    std::vector<MeshAccessors> direct;   // by MeshId, with compression; written as they are
    std::vector<std::uint32_t> written;  // the meshes written directly, in MeshId order
    std::vector<MeshBlock> blocks;       // of `written`, without compression
    std::vector<std::uint32_t> firstAccessor; // by MeshId, without compression: its first accessor
    std::vector<std::uint32_t> expanded; // nodes written placed, in node order
    std::vector<MeshShape> expandedShapes;
    std::vector<MeshAccessors> expandedAccessors;
    std::vector<Lines> lines; // of the nodes in `lineNodes`
    std::vector<std::uint32_t> lineNodes;
    std::vector<GltfMesh> meshes;
    std::vector<Primitive> primitives; // of the meshes, mesh after mesh
    std::vector<GltfNode> nodes;
    std::vector<Batch> batches;
    std::vector<std::vector<std::uint32_t>> lodIndices; // by MeshId: the simplified triangles (empty: none)
    std::vector<int> lodAccessor;                       // by MeshId: their accessor, or -1
    std::uint32_t lodView = noView;                     // shared by every simplified list, without compression
    std::array<std::uint32_t, 2> lineViews{noView, noView}; // the loops' points and indices, without compression
    std::vector<std::uint32_t> lodNodes;                // the nodes (by number in `nodes`) with a lower level
    // With compression: the frames that the positions are quantized in (none: floats).
    std::vector<std::optional<QuantizationFrame>> meshFrames; // by MeshId
    std::vector<std::optional<QuantizationFrame>> expandedFrames;
    std::vector<QuantizationFrame> nodeFrames; // by GltfNode::frame
    std::vector<PropertyTable> tables;         // by Batch::table
    std::vector<std::string> classNames;       // the tables' enum of IFC classes, by value
    std::vector<std::optional<QuantizationFrame>> lineFrames;
    std::uint64_t fallbackSize = 0; // the uncompressed lists' bytes, which no file holds
    std::vector<MaterialKey> materials;
    std::vector<EmbeddedTexture> textures; // the checker, when used, and the appearances' images, each once
    std::vector<TextureImage const*> unencodable;
    std::vector<int> samplers; // by wrap: bit 0 repeat along s, bit 1 along t; -1 for none

    std::uint32_t addView(std::uint64_t length, int target, std::uint32_t stride = 0)
    {
        std::uint64_t const offset = aligned(binarySize); // every component type used here wants 4-byte alignment
        views.push_back({offset, length, target, stride, std::nullopt, 0});
        binarySize = offset + length;
        return static_cast<std::uint32_t>(views.size() - 1);
    }

    int addAccessor(Accessor accessor)
    {
        accessors.push_back(accessor);
        return static_cast<int>(implicitAccessors + accessors.size() - 1);
    }

    // The record of accessor `n`, which is none of the blocks'.
    Accessor& accessor(int n) { return accessors[static_cast<std::size_t>(n) - implicitAccessors]; }
    Accessor const& accessor(int n) const { return accessors[static_cast<std::size_t>(n) - implicitAccessors]; }

    // The accessors of a mesh written as it is.
    MeshAccessors directOf(Scene const& scene, MeshId id) const
    {
        if (!sharedViews) {
            return direct[id];
        }
        MeshAccessors a;
        Mesh const& mesh = *scene.meshes[id];
        if (mesh.triangles.empty()) {
            return a;
        }
        int next = static_cast<int>(firstAccessor[id]);
        a.position = next++;
        a.normal = mesh.normals.empty() ? -1 : next++;
        a.texCoord = mesh.texCoords.empty() ? -1 : next++;
        a.color = mesh.colors.empty() ? -1 : next++;
        a.indices = next;
        a.translucentColors = !mesh.colors.empty() && mesh.translucentColors();
        return a;
    }

    // A glTF mesh of these primitives, named after scene mesh `name` (noMesh: none); answers its number.
    int addGltfMesh(std::span<Primitive const> list, MeshId name = noMesh, bool simplified = false)
    {
        meshes.push_back({static_cast<std::uint32_t>(primitives.size()), static_cast<std::uint32_t>(list.size()), name,
                          simplified});
        primitives.insert(primitives.end(), list.begin(), list.end());
        return static_cast<int>(meshes.size() - 1);
    }

    std::span<Primitive const> primitivesOf(GltfMesh const& mesh) const
    {
        return std::span<Primitive const>(primitives).subspan(mesh.firstPrimitive, mesh.primitiveCount);
    }

    // Adds one view and one accessor for each list the mesh has, in the order positions, normals,
    // texture coordinates, colours, triangles. BinaryWriter::mesh writes in that same order, so
    // the two must change together. A mesh of 4 vertices and 2 triangles with normals takes 48, 48
    // and 24 bytes, at offsets 0, 48 and 96 when it comes first.
    MeshAccessors addMesh(MeshShape const& shape)
    {
        MeshAccessors a;
        if (shape.triangles == 0) {
            return a; // glTF has no empty accessors
        }
        std::uint64_t const vec3 = 3 * sizeof(float);
        a.position = addAccessor({addView(shape.vertices * vec3, targetArrayBuffer), componentFloat, shape.vertices,
                                  "VEC3", true, shape.low, shape.high});
        if (shape.normals) {
            a.normal = addAccessor(
                {addView(shape.vertices * vec3, targetArrayBuffer), componentFloat, shape.vertices, "VEC3"});
        }
        if (shape.texCoords) {
            a.texCoord = addAccessor({addView(shape.vertices * sizeof(TexCoord), targetArrayBuffer), componentFloat,
                                      shape.vertices, "VEC2"});
        }
        if (shape.colors) {
            a.color = addAccessor({addView(shape.vertices * 4 * sizeof(float), targetArrayBuffer), componentFloat,
                                   shape.vertices, "VEC4"});
            a.translucentColors = shape.translucentColors;
        }
        // The accessor counts single indices, not triangles: 2 triangles give a count of 6 and a
        // view of 24 bytes.
        a.indices = addAccessor({addView(shape.triangles * 3 * sizeof(std::uint32_t), targetElementArrayBuffer),
                                 componentUnsignedInt, shape.triangles * 3, "SCALAR"});
        return a;
    }

    // The texture of the appearance's image (null: the checker), made on first use; -1 when it cannot be encoded.
    int texture(std::shared_ptr<TextureImage const> const& image)
    {
        // The checker has a null image, so a null argument finds it by the same comparison as any
        // other image.
        for (std::size_t i = 0; i < textures.size(); ++i) {
            if (textures[i].image == image.get()) {
                return static_cast<int>(i);
            }
        }
        if (std::find(unencodable.begin(), unencodable.end(), image.get()) != unencodable.end()) {
            return -1;
        }
        EmbeddedTexture texture;
        texture.image = image.get();
        // The encoder's message is dropped; a failure shows as an empty byte list, which is tested
        // once below for all sources of the bytes.
        std::string ignored;
        if (image == nullptr) {
            texture.name = "checker";
            texture.mimeType = "image/png";
            texture.bytes = encodePng(checkerTexture(), ignored).value_or(std::vector<std::uint8_t>{});
        } else {
            texture.name = image->name;
            texture.wrap = (image->repeatS ? 1U : 0U) | (image->repeatT ? 2U : 0U);
            if (!image->encoded.empty()) {
                texture.bytes = image->encoded;
                texture.mimeType = image->mimeType;
            } else {
                texture.mimeType = "image/png";
                texture.bytes = encodePng(image->image, ignored).value_or(std::vector<std::uint8_t>{});
            }
        }
        if (texture.bytes.empty()) {
            unencodable.push_back(image.get()); // the surfaces stay untextured; the colour still shows
            return -1;
        }
        textures.push_back(std::move(texture));
        return static_cast<int>(textures.size() - 1);
    }

    // One appearance can need several materials, because the answer also depends on what the
    // primitive carries. An element with textured faces and an outline gets two: one with the
    // texture, one without. Equal keys share a material.
    std::uint32_t material(Scene const& scene, std::uint32_t appearance, MeshAccessors const& a)
    {
        MaterialKey key{appearance, a.texCoord >= 0, a.color >= 0, a.translucentColors, -1};
        if (key.textured) {
            // Resolved before the search, since the texture number is part of the key that is
            // compared.
            key.texture = texture(scene.appearances[appearance].texture);
        }
        for (std::size_t i = 0; i < materials.size(); ++i) {
            if (materials[i] == key) {
                return static_cast<std::uint32_t>(i);
            }
        }
        materials.push_back(key);
        return static_cast<std::uint32_t>(materials.size() - 1);
    }
};

// The name a glTF mesh is written with ("" for none).
std::string meshName(Scene const& scene, GltfMesh const& mesh)
{
    if (mesh.name == noMesh || scene.meshNames[mesh.name].empty()) {
        return {};
    }
    return scene.meshNames[mesh.name] + (mesh.simplified ? " (simplified)" : "");
}

// The loops by node: their numbers in scene.loops, node after node, and where each node's begin (one more than
// nodes: the end), so that each element finds its own without a search through all.
std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> loopsByNode(Scene const& scene)
{
    std::vector<std::uint32_t> first(scene.nodes.size() + 1, 0);
    for (Scene::Loop const& loop : scene.loops) {
        if (loop.node < scene.nodes.size()) {
            ++first[loop.node + 1];
        }
    }
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        first[n + 1] += first[n];
    }
    std::vector<std::uint32_t> order(first.back());
    std::vector<std::uint32_t> at(first.begin(), first.end() - 1);
    for (std::size_t l = 0; l < scene.loops.size(); ++l) {
        if (scene.loops[l].node < scene.nodes.size()) {
            order[at[scene.loops[l].node]++] = static_cast<std::uint32_t>(l);
        }
    }
    return {std::move(order), std::move(first)};
}

Lines linesOf(Scene const& scene, std::span<std::uint32_t const> loops)
{
    Lines lines;
    for (std::uint32_t const l : loops) {
        Scene::Loop const& loop = scene.loops[l];
        auto const first = static_cast<std::uint32_t>(lines.points.size());
        auto const count = static_cast<std::uint32_t>(loop.points.size());
        for (auto const& p : loop.points) {
            lines.points.push_back({static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
        }
        for (std::uint32_t i = 0; i < count && count > 1; ++i) {
            lines.indices.push_back(first + i);
            lines.indices.push_back(first + (i + 1) % count);
        }
    }
    return lines;
}

// Each group's parent as the tree has it: noGroup for one under the root, whose chain of parents is broken or
// loops, or whose parent has no node (a group on an instance).
std::vector<GroupId> resolvedParents(GlbIdentity const& identity)
{
    std::size_t const groups = identity.groups.size();
    std::vector<GroupId> parent(groups, noGroup);
    for (std::size_t g = 0; g < groups; ++g) {
        GroupId const up = identity.groups[g].parent;
        if (up >= groups || up == g || identity.groups[up].onInstance) {
            continue;
        }
        // A chain longer than the groups loops: followed at most that far.
        GroupId at = up;
        std::size_t steps = 0;
        while (at != noGroup && at < groups && at != g && steps++ < groups) {
            at = identity.groups[at].parent;
        }
        if (at != g && steps <= groups) {
            parent[g] = up;
        }
    }
    return parent;
}

// The group whose node an instance's node hangs under (noGroup: the root), and the group on the instance itself
// (noGroup: none).
std::pair<GroupId, GroupId> placeOf(Scene::Node const& node, GlbIdentity const& identity,
                                    std::vector<GroupId> const& parent)
{
    GroupId const group = node.group;
    if (group >= identity.groups.size()) {
        return {noGroup, noGroup};
    }
    if (identity.groups[group].onInstance) {
        return {parent[group], group};
    }
    return {group, noGroup};
}

// Translation, rotation (a unit quaternion x, y, z, w) and scale of a matrix without shear that does not mirror.
struct Trs {
    std::array<float, 3> translation{};
    std::array<float, 4> rotation{0, 0, 0, 1};
    std::array<float, 3> scale{1, 1, 1};
};

Trs trsOf(Matrix const& m)
{
    Trs trs;
    double s[3];
    for (std::size_t i = 0; i < 3; ++i) {
        s[i] = std::sqrt(m[i * 3] * m[i * 3] + m[i * 3 + 1] * m[i * 3 + 1] + m[i * 3 + 2] * m[i * 3 + 2]);
        trs.scale[i] = static_cast<float>(s[i]);
        trs.translation[i] = static_cast<float>(m[9 + i]);
    }
    // r(i, j): row i, column j of the rotation; column j is the image of axis j, which is our row j.
    auto const r = [&](std::size_t i, std::size_t j) { return m[j * 3 + i] / s[j]; };
    double const trace = r(0, 0) + r(1, 1) + r(2, 2);
    double q[4]; // x, y, z, w
    if (trace > 0) {
        double const t = 2 * std::sqrt(1 + trace);
        q[3] = t / 4;
        q[0] = (r(2, 1) - r(1, 2)) / t;
        q[1] = (r(0, 2) - r(2, 0)) / t;
        q[2] = (r(1, 0) - r(0, 1)) / t;
    } else if (r(0, 0) > r(1, 1) && r(0, 0) > r(2, 2)) {
        double const t = 2 * std::sqrt(1 + r(0, 0) - r(1, 1) - r(2, 2));
        q[3] = (r(2, 1) - r(1, 2)) / t;
        q[0] = t / 4;
        q[1] = (r(0, 1) + r(1, 0)) / t;
        q[2] = (r(0, 2) + r(2, 0)) / t;
    } else if (r(1, 1) > r(2, 2)) {
        double const t = 2 * std::sqrt(1 + r(1, 1) - r(0, 0) - r(2, 2));
        q[3] = (r(0, 2) - r(2, 0)) / t;
        q[0] = (r(0, 1) + r(1, 0)) / t;
        q[1] = t / 4;
        q[2] = (r(1, 2) + r(2, 1)) / t;
    } else {
        double const t = 2 * std::sqrt(1 + r(2, 2) - r(0, 0) - r(1, 1));
        q[3] = (r(1, 0) - r(0, 1)) / t;
        q[0] = (r(0, 2) + r(2, 0)) / t;
        q[1] = (r(1, 2) + r(2, 1)) / t;
        q[2] = t / 4;
    }
    double const length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (std::size_t i = 0; i < 4; ++i) {
        trs.rotation[i] = static_cast<float>(q[i] / length); // the validator wants unit quaternions
    }
    return trs;
}

// The matrix that places a mesh quantized in `frame` where `m` places the mesh: points go through the frame first.
Matrix dequantized(QuantizationFrame const& frame, Matrix const& m)
{
    Matrix r = m;
    for (std::size_t i = 0; i < 9; ++i) {
        r.values[i] = m[i] * frame.step;
    }
    for (std::size_t k = 0; k < 3; ++k) {
        r.values[9 + k] = m[9 + k] + frame.low[0] * m[k] + frame.low[1] * m[3 + k] + frame.low[2] * m[6 + k];
    }
    return r;
}

// With compression, the frame that each mesh's positions are quantized in, and each element's (by node; it is the
// node's matrix). A mesh that only instances draw has its own box's frame; the meshes that one element alone
// draws have the element's frame, whose box holds its loops too; a mesh drawn otherwise, and every mesh of an
// element that draws one, keep floats.
std::vector<std::optional<QuantizationFrame>> chooseFrames(Scene const& scene, std::vector<bool> const& expand,
                                                           std::vector<bool> const& batched, Layout& layout)
{
    constexpr std::int64_t none = -1;
    constexpr std::int64_t instances = -2;
    constexpr std::int64_t mixed = -3;
    std::vector<std::int64_t> owner(scene.meshes.size(), none); // an element's node, or one of the above
    std::vector<double> scale(scene.meshes.size(), 0.0);        // the largest that an instance stretches it by
    std::vector<std::size_t> uses(scene.meshes.size(), 0);
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        if (expand[n]) {
            continue;
        }
        Scene::Node const& node = scene.nodes[n];
        std::int64_t const want = node.world ? instances : static_cast<std::int64_t>(n);
        for (MeshId const id : scene.meshesOf(node)) {
            owner[id] = owner[id] == none || owner[id] == want ? want : mixed;
            uses[id] += batched[n] ? 0 : 1;
            for (std::size_t row = 0; row < 3 && node.world; ++row) {
                Matrix const& m = *node.world;
                scale[id] = std::max(scale[id], std::sqrt(m[row * 3] * m[row * 3] + m[row * 3 + 1] * m[row * 3 + 1] +
                                                          m[row * 3 + 2] * m[row * 3 + 2]));
            }
        }
    }
    layout.meshFrames.assign(scene.meshes.size(), std::nullopt);
    for (std::size_t id = 0; id < scene.meshes.size(); ++id) {
        // A node per instance with the frame in its matrix writes that matrix in full (no identity left out, long
        // numbers): a mesh drawn by many nodes of their own (not in a batch, such as mirrored ones) keeps floats,
        // which cost less than those matrices.
        bool const fewNodes = uses[id] <= 16;
        if (owner[id] == instances && scale[id] > 0 && fewNodes) {
            // The tolerance holds in the model: a mesh in millimetres placed at a thousandth has 0.1 of its units.
            layout.meshFrames[id] =
                quantizationFrame(scene.meshes[id]->low, scene.meshes[id]->high, positionTolerance / scale[id]);
        }
    }
    std::vector<std::optional<QuantizationFrame>> elementFrames(scene.nodes.size());
    std::size_t nextLines = 0;
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        if (scene.nodes[n].world) {
            continue;
        }
        constexpr float inf = std::numeric_limits<float>::infinity();
        std::array<float, 3> low{inf, inf, inf};
        std::array<float, 3> high{-inf, -inf, -inf};
        auto const grow = [&](std::array<float, 3> const& a, std::array<float, 3> const& b) {
            for (std::size_t i = 0; i < 3; ++i) {
                low[i] = std::min(low[i], a[i]);
                high[i] = std::max(high[i], b[i]);
            }
        };
        bool own = true;
        for (MeshId const id : scene.meshesOf(scene.nodes[n])) {
            own = own && owner[id] == static_cast<std::int64_t>(n);
            if (!scene.meshes[id]->triangles.empty()) {
                grow(scene.meshes[id]->low, scene.meshes[id]->high);
            }
        }
        if (nextLines < layout.lineNodes.size() && layout.lineNodes[nextLines] == n) {
            Accessor const& points = layout.accessors[static_cast<std::size_t>(layout.lines[nextLines++].position)];
            grow(points.low, points.high);
        }
        elementFrames[n] = own ? quantizationFrame(low, high, positionTolerance) : std::nullopt;
        for (MeshId const id : scene.meshesOf(scene.nodes[n])) {
            if (owner[id] == static_cast<std::int64_t>(n)) {
                layout.meshFrames[id] = elementFrames[n];
            }
        }
    }
    for (std::uint32_t const n : layout.lineNodes) {
        layout.lineFrames.push_back(elementFrames[n]);
    }
    for (MeshShape const& shape : layout.expandedShapes) {
        layout.expandedFrames.push_back(quantizationFrame(shape.low, shape.high, positionTolerance));
    }
    return elementFrames;
}

// The nodes that share a glTF mesh and a parent, in lists of at least `from` instances that become batches (see
// batchInstances), in node order within a list and in the order of their first members; none when `from` is 0.
std::vector<std::vector<std::uint32_t>> batchMembers(Scene const& scene, GlbIdentity const& identity,
                                                     std::uint32_t from, Layout const& layout)
{
    std::vector<std::vector<std::uint32_t>> chosen;
    if (from == 0) {
        return chosen;
    }
    std::vector<GroupId> const parent = resolvedParents(identity);
    using Key = std::pair<int, GroupId>; // glTF mesh, parent group
    std::map<Key, std::vector<std::uint32_t>> members;
    // Most glTF meshes are drawn by fewer nodes than a batch needs (a product's own shape): counted first, so
    // that only the others are sorted by parent.
    std::vector<std::uint32_t> uses(layout.meshes.size(), 0);
    for (GltfNode const& node : layout.nodes) {
        uses[static_cast<std::size_t>(std::max(node.mesh, 0))] += node.shared ? 1 : 0;
    }
    for (std::size_t n = 0; n < layout.nodes.size(); ++n) {
        GltfNode const& node = layout.nodes[n];
        // Mirrored instances keep their nodes: viewers turn the winding per node (three.js's InstancedMesh does it
        // for the whole batch only), so that in a batch their faces would turn inward.
        if (node.shared && uses[static_cast<std::size_t>(node.mesh)] >= from &&
            scene.nodes[n].world->determinant() > 0) {
            members[{node.mesh, placeOf(scene.nodes[n], identity, parent).first}].push_back(
                static_cast<std::uint32_t>(n));
        }
    }
    for (auto& [key, list] : members) {
        if (list.size() >= from) {
            chosen.push_back(std::move(list));
        }
    }
    // In the order of their first members, so that the file follows the model.
    std::sort(chosen.begin(), chosen.end(), [](auto const& a, auto const& b) { return a.front() < b.front(); });
    return chosen;
}

// Makes a batch of each list of `batchMembers`: the first member's node draws them all, the others have none.
void batchInstances(Scene const& scene, GlbIdentity const& identity,
                    std::vector<std::vector<std::uint32_t>> const& chosen, Layout& layout)
{
    std::vector<GroupId> const parent = resolvedParents(identity);
    for (std::vector<std::uint32_t> const& list : chosen) {
        Batch batch;
        batch.translations.reserve(list.size());
        batch.features.reserve(list.size());
        bool rotated = false;
        bool scaled = false;
        std::unordered_map<GroupId, std::uint32_t> featureOf; // a product's instances share its feature id
        for (std::uint32_t const n : list) {
            MeshId const id = scene.meshesOf(scene.nodes[n])[0];
            Matrix const& world = *scene.nodes[n].world;
            Trs const trs = trsOf(id < layout.meshFrames.size() && layout.meshFrames[id]
                                      ? dequantized(*layout.meshFrames[id], world)
                                      : world);
            // Rotations and scales are listed from the first that is not the identity on, the members before it
            // filled in then: a batch that only moves its instances holds translations alone.
            std::array<float, 4> constexpr unrotated{0, 0, 0, 1};
            std::array<float, 3> constexpr unscaled{1, 1, 1};
            if (!rotated && trs.rotation != unrotated) {
                rotated = true;
                batch.rotations.reserve(list.size());
                batch.rotations.assign(batch.translations.size(), unrotated);
            }
            if (!scaled && trs.scale != unscaled) {
                scaled = true;
                batch.scales.reserve(list.size());
                batch.scales.assign(batch.translations.size(), unscaled);
            }
            batch.translations.push_back(trs.translation);
            if (rotated) {
                batch.rotations.push_back(trs.rotation);
            }
            if (scaled) {
                batch.scales.push_back(trs.scale);
            }
            GroupId const own = placeOf(scene.nodes[n], identity, parent).second;
            if (own == noGroup) {
                batch.unowned = true;
                batch.features.push_back(-1.0f); // made the null feature id below
            } else {
                auto const [it, added] = featureOf.try_emplace(own, static_cast<std::uint32_t>(batch.products.size()));
                if (added) {
                    batch.products.push_back(own);
                }
                batch.features.push_back(static_cast<float>(it->second));
            }
        }
        if (batch.products.empty()) {
            batch.features = {}; // the parent's identity is theirs
        } else {
            for (float& f : batch.features) {
                f = f < 0 ? static_cast<float>(batch.products.size()) : f;
            }
        }
        GltfNode& first = layout.nodes[list.front()];
        std::string const mesh = meshName(scene, layout.meshes[static_cast<std::size_t>(first.mesh)]);
        batch.name = (mesh.empty() ? "instances" : mesh) + " (" + std::to_string(list.size()) + " instances)";
        first.batch = static_cast<int>(layout.batches.size());
        for (std::size_t i = 1; i < list.size(); ++i) {
            layout.nodes[list[i]].absorbed = true;
        }
        layout.batches.push_back(std::move(batch));
    }
    auto const add = [&layout](std::size_t count, std::size_t bytes, char const* type) {
        return layout.addAccessor({layout.addView(count * bytes, 0), componentFloat, count, type});
    };
    for (Batch& batch : layout.batches) {
        std::size_t const count = batch.translations.size();
        batch.translation = add(count, 3 * sizeof(float), "VEC3");
        if (!batch.rotations.empty()) {
            batch.rotation = add(count, 4 * sizeof(float), "VEC4");
        }
        if (!batch.scales.empty()) {
            batch.scale = add(count, 3 * sizeof(float), "VEC3");
        }
        if (!batch.features.empty()) {
            batch.feature = add(count, sizeof(float), "SCALAR");
        }
    }
}

// `text` as a table holds it: cut as names are, bytes that are not UTF-8 made U+FFFD.
std::string tableText(std::string const& text)
{
    std::string cut = text.size() <= scene::shownNameBytes ? text : ifc::shortenedText(text, scene::shownNameBytes);
    if (std::all_of(cut.begin(), cut.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return cut;
    }
    std::string const quoted = nlohmann::json(cut).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

// The property tables of the batches whose features are all products (express ids within 32 bits); a batch with
// another group among its features keeps its table in the JSON.
void addPropertyTables(GlbIdentity const& identity, Layout& layout)
{
    std::unordered_map<std::string, std::uint32_t> classOf;
    for (Batch& batch : layout.batches) {
        bool const tabular =
            batch.feature >= 0 && std::all_of(batch.products.begin(), batch.products.end(), [&](GroupId g) {
                scene::Product const* const product = identity.groups[g].product;
                return product != nullptr && product->expressId <= std::numeric_limits<std::uint32_t>::max();
            });
        if (!tabular) {
            continue;
        }
        PropertyTable table;
        for (GroupId const g : batch.products) {
            scene::Product const& product = *identity.groups[g].product;
            std::string const ifcClass = tableText(product.ifcClass);
            auto const known = classOf.try_emplace(ifcClass, static_cast<std::uint32_t>(layout.classNames.size()));
            if (known.second) {
                layout.classNames.push_back(ifcClass);
            }
            table.classes.push_back(known.first->second);
            std::array<std::string const*, 3> const texts{&product.globalId, &product.name, &product.objectType};
            for (std::size_t c = 0; c < texts.size(); ++c) {
                std::string const text = tableText(*texts[c]);
                TextColumn& column = table.texts[c];
                column.bytes.insert(column.bytes.end(), text.begin(), text.end());
                column.offsets.push_back(static_cast<std::uint32_t>(column.bytes.size()));
            }
            table.expressIds.push_back(static_cast<std::uint32_t>(product.expressId));
        }
        // Offsets are 32 bits (a .glb holds less than 4 GiB anyway): a table beyond them stays in the JSON.
        if (std::any_of(table.texts.begin(), table.texts.end(), [](TextColumn const& column) {
                return column.bytes.size() > std::numeric_limits<std::uint32_t>::max() - 4;
            })) {
            continue;
        }
        for (TextColumn& column : table.texts) {
            if (column.bytes.empty()) {
                continue; // no text at all (no objectType): the column is left out, as glTF has no empty views
            }
            column.bytes.resize(aligned(column.bytes.size()), 0); // the codec takes 4-byte elements
            column.values = static_cast<int>(layout.addView(column.bytes.size(), 0));
            column.starts = static_cast<int>(layout.addView(column.offsets.size() * sizeof(std::uint32_t), 0));
        }
        table.classView = static_cast<int>(layout.addView(table.classes.size() * sizeof(std::uint32_t), 0));
        table.expressView = static_cast<int>(layout.addView(table.expressIds.size() * sizeof(std::uint32_t), 0));
        batch.table = static_cast<int>(layout.tables.size());
        layout.tables.push_back(std::move(table));
    }
}

// A glTF mesh with the simplified triangles for each mesh that draws some, and the nodes that draw them.
void addLevelsOfDetail(Scene const& scene, Layout& layout)
{
    std::unordered_map<int, int> lodOf; // full indices' accessor to simplified ones'
    for (std::size_t id = 0; id < layout.lodAccessor.size(); ++id) {
        if (layout.lodAccessor[id] >= 0) {
            lodOf[layout.directOf(scene, static_cast<MeshId>(id)).indices] = layout.lodAccessor[id];
        }
    }
    if (lodOf.empty()) {
        return;
    }
    std::vector<int> lodMesh(layout.meshes.size(), -1);
    std::size_t const meshCount = layout.meshes.size();
    std::vector<Primitive> lower;
    for (std::size_t m = 0; m < meshCount; ++m) {
        GltfMesh const mesh = layout.meshes[m];
        auto const full = layout.primitivesOf(mesh);
        lower.assign(full.begin(), full.end());
        bool changed = false;
        for (Primitive& p : lower) {
            if (auto const it = lodOf.find(p.accessors.indices); it != lodOf.end() && p.mode == modeTriangles) {
                p.accessors.indices = it->second;
                changed = true;
            }
        }
        if (changed) {
            lodMesh[m] = layout.addGltfMesh(lower, mesh.name, true);
        }
    }
    for (std::size_t n = 0; n < layout.nodes.size(); ++n) {
        GltfNode& node = layout.nodes[n];
        if (!node.absorbed && node.mesh >= 0 && static_cast<std::size_t>(node.mesh) < meshCount &&
            lodMesh[static_cast<std::size_t>(node.mesh)] >= 0) {
            node.lod = lodMesh[static_cast<std::size_t>(node.mesh)];
            layout.lodNodes.push_back(static_cast<std::uint32_t>(n));
        }
    }
}

// With compression, the quantization frames of the meshes and of the nodes whose matrix is their frame (elements,
// expanded instances); without, none.
void setFrames(Scene const& scene, std::vector<bool> const& expand,
               std::vector<std::vector<std::uint32_t>> const& batches, bool compress, Layout& layout)
{
    std::vector<bool> batched(scene.nodes.size(), false);
    for (auto const& list : batches) {
        for (std::uint32_t const n : list) {
            batched[n] = true; // no matrix of its own: the batch's node has none either
        }
    }
    std::vector<std::optional<QuantizationFrame>> const elementFrames =
        compress ? chooseFrames(scene, expand, batched, layout) : std::vector<std::optional<QuantizationFrame>>{};
    for (std::size_t n = 0; n < layout.nodes.size(); ++n) {
        GltfNode& node = layout.nodes[n];
        std::optional<QuantizationFrame> const* frame = nullptr;
        if (expand[n]) {
            frame = node.frame >= 0 && compress ? &layout.expandedFrames[static_cast<std::size_t>(node.frame)] : nullptr;
        } else if (!scene.nodes[n].world && node.mesh >= 0 && compress) {
            frame = &elementFrames[n];
        }
        node.frame = -1;
        if (frame != nullptr && frame->has_value()) {
            node.frame = static_cast<int>(layout.nodeFrames.size());
            layout.nodeFrames.push_back(**frame);
        }
    }
}

// Without compression: the blocks of the meshes written as they are, their sizes found on the threads, and views
// shared by neighbouring blocks until those of one group hold about sharedViewBytes.
void layOutBlocks(Scene const& scene, unsigned threads, Layout& layout)
{
    std::size_t const count = (layout.written.size() + blockMeshes - 1) / blockMeshes;
    layout.blocks.resize(count);
    std::vector<std::uint32_t> accessorCounts(count, 0);
    parallelFor(count, threadsFor(count, threads), [&](std::size_t b, unsigned /*worker*/) {
        MeshBlock& block = layout.blocks[b];
        std::size_t const end = std::min(layout.written.size(), (b + 1) * blockMeshes);
        for (std::size_t k = b * blockMeshes; k < end; ++k) {
            Mesh const& mesh = *scene.meshes[layout.written[k]];
            auto const bytes = sharedBytesOf(mesh);
            for (std::size_t l = 0; l < sharedLists; ++l) {
                block.bytes[l] += bytes[l];
            }
            accessorCounts[b] += accessorCountOf(mesh);
        }
    });
    std::uint64_t accessors = 0;
    for (std::size_t b = 0; b < count;) {
        std::size_t end = b;
        std::array<std::uint64_t, sharedLists> bytes{};
        std::uint64_t total = 0;
        while (end < count && (end == b || total < sharedViewBytes)) {
            for (std::size_t l = 0; l < sharedLists; ++l) {
                bytes[l] += layout.blocks[end].bytes[l];
                total += layout.blocks[end].bytes[l];
            }
            ++end;
        }
        std::array<std::uint32_t, sharedLists> views{noView, noView, noView, noView};
        for (std::size_t l = 0; l < sharedLists; ++l) {
            if (bytes[l] > 0) { // glTF has no empty views
                views[l] = layout.addView(bytes[l], sharedTargets[l], sharedStrides[l]);
            }
        }
        std::array<std::uint64_t, sharedLists> at{};
        for (; b < end; ++b) {
            MeshBlock& block = layout.blocks[b];
            block.firstAccessor = static_cast<std::uint32_t>(accessors);
            block.views = views;
            block.offsets = at;
            for (std::size_t l = 0; l < sharedLists; ++l) {
                at[l] += block.bytes[l];
            }
            accessors += accessorCounts[b];
        }
    }
    if (accessors > std::numeric_limits<std::int32_t>::max()) {
        throw std::length_error("more accessors than a glTF index can number");
    }
    layout.implicitAccessors = static_cast<std::uint32_t>(accessors);
    layout.firstAccessor.assign(scene.meshes.size(), 0);
    parallelFor(count, threadsFor(count, threads), [&](std::size_t b, unsigned /*worker*/) {
        std::uint32_t next = layout.blocks[b].firstAccessor;
        std::size_t const end = std::min(layout.written.size(), (b + 1) * blockMeshes);
        for (std::size_t k = b * blockMeshes; k < end; ++k) {
            layout.firstAccessor[layout.written[k]] = next;
            next += accessorCountOf(*scene.meshes[layout.written[k]]);
        }
    });
}

// Lower levels of detail of the large meshes: the same vertices, fewer triangles; without compression all in one view.
void layOutLevelsOfDetail(Scene const& scene, GlbOptions const& options, Layout& layout)
{
    if (options.lodFrom == 0) {
        return;
    }
    layout.lodIndices.resize(scene.meshes.size());
    layout.lodAccessor.assign(scene.meshes.size(), -1);
    parallelFor(layout.written.size(), options.threads, [&](std::size_t i, unsigned /*worker*/) {
        Mesh const& mesh = *scene.meshes[layout.written[i]];
        if (mesh.triangles.size() >= options.lodFrom) {
            layout.lodIndices[layout.written[i]] = simplified(mesh.triangles, mesh.positions, 0.25, 0.01f);
        }
    });
    std::uint64_t total = 0;
    for (auto const& list : layout.lodIndices) {
        total += list.size() * sizeof(std::uint32_t);
    }
    if (layout.sharedViews && total > 0) {
        layout.lodView = layout.addView(total, targetElementArrayBuffer);
    }
    std::uint64_t at = 0;
    for (std::uint32_t const id : layout.written) {
        if (!layout.lodIndices[id].empty()) {
            std::uint64_t const count = layout.lodIndices[id].size();
            std::uint64_t const bytes = count * sizeof(std::uint32_t);
            Accessor accessor{layout.sharedViews ? layout.lodView : layout.addView(bytes, targetElementArrayBuffer),
                              componentUnsignedInt, count, "SCALAR"};
            accessor.byteOffset = layout.sharedViews ? at : 0;
            at += bytes;
            layout.lodAccessor[id] = layout.addAccessor(accessor);
        }
    }
}

// The elements' loops as line primitives; without compression all points in one view, all indices in another.
void layOutLines(Scene const& scene, Layout& layout)
{
    if (scene.loops.empty()) {
        return;
    }
    auto const [order, first] = loopsByNode(scene);
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        if (scene.nodes[n].world || first[n] == first[n + 1]) {
            continue;
        }
        Lines lines = linesOf(scene, std::span<std::uint32_t const>(order).subspan(first[n], first[n + 1] - first[n]));
        if (!lines.indices.empty()) {
            layout.lines.push_back(std::move(lines));
            layout.lineNodes.push_back(static_cast<std::uint32_t>(n));
        }
    }
    std::uint64_t pointBytes = 0;
    std::uint64_t indexBytes = 0;
    for (Lines const& lines : layout.lines) {
        pointBytes += lines.points.size() * 3 * sizeof(float);
        indexBytes += lines.indices.size() * sizeof(std::uint32_t);
    }
    if (layout.sharedViews && !layout.lines.empty()) {
        layout.lineViews = {layout.addView(pointBytes, targetArrayBuffer, 3 * sizeof(float)),
                            layout.addView(indexBytes, targetElementArrayBuffer)};
    }
    std::uint64_t pointsAt = 0;
    std::uint64_t indicesAt = 0;
    for (Lines& lines : layout.lines) {
        std::uint64_t const points = lines.points.size() * 3 * sizeof(float);
        std::uint64_t const indices = lines.indices.size() * sizeof(std::uint32_t);
        Accessor position{layout.sharedViews ? layout.lineViews[0] : layout.addView(points, targetArrayBuffer),
                          componentFloat, lines.points.size(), "VEC3", true};
        std::tie(position.low, position.high) = boundsOf(lines.points);
        position.byteOffset = layout.sharedViews ? pointsAt : 0;
        lines.position = layout.addAccessor(position);
        Accessor index{layout.sharedViews ? layout.lineViews[1] : layout.addView(indices, targetElementArrayBuffer),
                       componentUnsignedInt, lines.indices.size(), "SCALAR"};
        index.byteOffset = layout.sharedViews ? indicesAt : 0;
        lines.index = layout.addAccessor(index);
        pointsAt += points;
        indicesAt += indices;
    }
}

// glTF meshes and nodes, in node order; instances of one mesh in one appearance share a glTF mesh.
void layOutNodes(Scene const& scene, std::vector<bool> const& expand, Layout& layout)
{
    // Most meshes are drawn in one appearance: the glTF mesh of the first is kept by mesh, others in a map.
    std::vector<int> firstShared(scene.meshes.size(), -1);
    std::vector<std::uint32_t> firstAppearance(scene.meshes.size(), 0);
    std::unordered_map<std::uint64_t, int> otherShared;
    std::size_t nextExpanded = 0;
    std::size_t nextLines = 0;
    std::vector<Primitive> primitives;
    auto const primitive = [&](MeshAccessors const& a, std::uint32_t appearance) {
        return Primitive{a, modeTriangles, layout.material(scene, appearance, a)};
    };
    layout.nodes.reserve(scene.nodes.size());
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        Scene::Node const& node = scene.nodes[n];
        GltfNode out;
        primitives.clear();
        if (expand[n]) {
            std::size_t const e = nextExpanded++;
            MeshAccessors const& a = layout.expandedAccessors[e];
            if (a.indices >= 0) {
                primitives.push_back(primitive(a, node.appearance));
                out.mesh = layout.addGltfMesh(primitives); // named by its node only
                out.frame = static_cast<int>(e);           // made its frame's number below, when it has one
            }
        } else if (node.world) {
            MeshId const id = scene.meshesOf(node)[0];
            MeshAccessors const a = layout.directOf(scene, id);
            if (a.indices >= 0) {
                int* mesh = nullptr;
                if (firstShared[id] < 0 || firstAppearance[id] == node.appearance) {
                    firstAppearance[id] = node.appearance;
                    mesh = &firstShared[id];
                } else {
                    auto const it = otherShared.try_emplace((std::uint64_t{id} << 32) | node.appearance, -1).first;
                    mesh = &it->second;
                }
                if (*mesh < 0) {
                    primitives.push_back(primitive(a, node.appearance));
                    *mesh = layout.addGltfMesh(primitives, id);
                }
                out.mesh = *mesh;
                out.shared = true;
            }
        } else {
            for (MeshId const id : scene.meshesOf(node)) {
                MeshAccessors const a = layout.directOf(scene, id);
                if (a.indices >= 0) {
                    primitives.push_back(primitive(a, node.appearance));
                }
            }
            if (nextLines < layout.lineNodes.size() && layout.lineNodes[nextLines] == n) {
                Lines const& lines = layout.lines[nextLines++];
                MeshAccessors a;
                a.position = lines.position;
                a.indices = lines.index;
                primitives.push_back({a, modeLines, layout.material(scene, node.appearance, a)});
            }
            if (!primitives.empty()) {
                out.mesh = layout.addGltfMesh(primitives); // named by its node only: a file holds each name once
            }
        }
        layout.nodes.push_back(out);
    }
}

Layout layOut(Scene const& scene, GlbOptions const& options, GlbIdentity const& identity)
{
    Layout layout;
    layout.sharedViews = !options.compress;
    std::size_t const nodeCount = scene.nodes.size();

    // Which nodes are placed into meshes of their own, and which meshes are written as they are.
    std::vector<bool> used(scene.meshes.size(), false);
    std::vector<bool> expand(nodeCount, false);
    for (std::size_t n = 0; n < nodeCount; ++n) {
        Scene::Node const& node = scene.nodes[n];
        expand[n] = node.world && (options.expandInstances || !isTranslationRotationScale(*node.world));
        if (expand[n]) {
            layout.expanded.push_back(static_cast<std::uint32_t>(n));
        } else {
            for (MeshId const id : scene.meshesOf(node)) {
                used[id] = true;
            }
        }
    }
    for (std::size_t id = 0; id < scene.meshes.size(); ++id) {
        if (used[id]) {
            layout.written.push_back(static_cast<std::uint32_t>(id));
        }
    }
    if (layout.sharedViews) {
        layOutBlocks(scene, options.threads, layout);
    } else {
        layout.direct.resize(scene.meshes.size());
        for (std::uint32_t const id : layout.written) {
            layout.direct[id] = layout.addMesh(MeshShape::of(*scene.meshes[id]));
        }
    }
    layOutLevelsOfDetail(scene, options, layout);

    // Expanded instances: placed once here for their sizes and bounds, and again when written.
    layout.expandedShapes.resize(layout.expanded.size());
    parallelFor(layout.expanded.size(), options.threads, [&](std::size_t i, unsigned /*worker*/) {
        Scene::Node const& node = scene.nodes[layout.expanded[i]];
        MeshStats ignored;
        layout.expandedShapes[i] = MeshShape::of(placed(*scene.meshes[scene.meshesOf(node)[0]], *node.world, ignored));
    });
    for (MeshShape const& shape : layout.expandedShapes) {
        layout.expandedAccessors.push_back(layout.addMesh(shape));
    }
    layOutLines(scene, layout);
    layOutNodes(scene, expand, layout);

    std::vector<std::vector<std::uint32_t>> const batches =
        batchMembers(scene, identity, options.gpuInstancesFrom, layout);
    setFrames(scene, expand, batches, options.compress, layout);
    batchInstances(scene, identity, batches, layout);
    if (options.compress) {
        addPropertyTables(identity, layout);
    }
    addLevelsOfDetail(scene, layout);

    // The images go last; an image's view has no target.
    layout.samplers.assign(4, -1);
    int samplerCount = 0;
    for (EmbeddedTexture& texture : layout.textures) {
        texture.view = static_cast<int>(layout.addView(texture.bytes.size(), 0));
        int& sampler = layout.samplers[texture.wrap];
        if (sampler < 0) {
            sampler = samplerCount++;
        }
    }
    return layout;
}

// glTF's images start at the top row, texture space at the bottom (t up, as in OpenGL and IFC).
void flipTexCoords(std::vector<TexCoord> const& texCoords, std::vector<std::array<float, 2>>& flipped)
{
    flipped.clear();
    flipped.reserve(texCoords.size());
    for (TexCoord const& uv : texCoords) {
        flipped.push_back({uv.u, 1.0f - uv.v});
    }
}

// One mesh's lists quantized and encoded into the views of its accessors, whose types it sets; each mesh has
// accessors and views of its own, so that meshes can be encoded side by side.
void encodeMesh(Mesh const& mesh, std::optional<QuantizationFrame> const& frame, MeshAccessors const& a,
                Layout& layout, std::vector<std::uint32_t> const& lod = {}, int lodAccessor = -1)
{
    if (a.indices < 0) {
        return;
    }
    auto const accessor = [&layout](int n) -> Accessor& { return layout.accessors[static_cast<std::size_t>(n)]; };
    auto const store = [&](int n, EncodedView view) {
        accessor(n).count = view.count; // vertices that no triangle uses are left out
        layout.views[accessor(n).view].encoded = std::move(view);
    };
    VertexOrder const order = optimizedOrder(mesh.triangles, mesh.positions.size());
    auto const positions = reordered(mesh.positions, order);
    if (frame) {
        auto const q = quantizedPositions(positions, *frame);
        Accessor& position = accessor(a.position);
        position.componentType = componentUnsignedShort;
        position.low.fill(65535.0f);
        position.high.fill(0.0f);
        for (auto const& p : q) {
            for (std::size_t i = 0; i < 3; ++i) {
                position.low[i] = std::min(position.low[i], static_cast<float>(p[i]));
                position.high[i] = std::max(position.high[i], static_cast<float>(p[i]));
            }
        }
        store(a.position, encodeAttributes(q));
    } else {
        std::tie(accessor(a.position).low, accessor(a.position).high) = boundsOf(positions);
        store(a.position, encodeAttributes(positions));
    }
    if (a.normal >= 0) {
        accessor(a.normal).componentType = componentByte;
        accessor(a.normal).normalized = true;
        store(a.normal, encodeAttributes(quantizedNormals(reordered(mesh.normals, order))));
    }
    if (a.texCoord >= 0) {
        std::vector<std::array<float, 2>> flipped;
        flipTexCoords(reordered(mesh.texCoords, order), flipped);
        if (auto const q = quantizedUnit(flipped)) {
            accessor(a.texCoord).componentType = componentUnsignedShort;
            accessor(a.texCoord).normalized = true;
            store(a.texCoord, encodeAttributes(*q));
        } else {
            store(a.texCoord, encodeAttributes(flipped)); // repeating textures run past 1
        }
    }
    if (a.color >= 0) {
        accessor(a.color).componentType = componentUnsignedByte;
        accessor(a.color).normalized = true;
        store(a.color, encodeAttributes(quantizedColors(reordered(mesh.colors, order))));
    }
    store(a.indices, encodeTriangles(order.indices, order.vertices));
    if (lodAccessor >= 0) {
        std::vector<std::uint32_t> lower(lod.size());
        for (std::size_t i = 0; i < lod.size(); ++i) {
            lower[i] = order.remap[lod[i]]; // the full mesh uses every vertex the simplified one does
        }
        store(lodAccessor, encodeTriangles(lower, order.vertices));
    }
}

// Compression: every list quantized and encoded in memory (the JSON needs their lengths), then the views laid out
// anew: encoded ones in the binary chunk and, uncompressed, in a fallback buffer that no file holds.
void encodeLayout(Scene const& scene, Layout& layout, GlbOptions const& options)
{
    parallelFor(layout.written.size(), options.threads, [&](std::size_t i, unsigned /*worker*/) {
        std::uint32_t const id = layout.written[i];
        static std::vector<std::uint32_t> const none;
        bool const lower = !layout.lodIndices.empty();
        encodeMesh(*scene.meshes[id], layout.meshFrames[id], layout.direct[id], layout,
                   lower ? layout.lodIndices[id] : none, lower ? layout.lodAccessor[id] : -1);
    });
    parallelFor(layout.expanded.size(), options.threads, [&](std::size_t i, unsigned /*worker*/) {
        Scene::Node const& node = scene.nodes[layout.expanded[i]];
        MeshStats ignored;
        Mesh const mesh = placed(*scene.meshes[scene.meshesOf(node)[0]], *node.world, ignored);
        encodeMesh(mesh, layout.expandedFrames[i], layout.expandedAccessors[i], layout);
    });
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        Lines const& lines = layout.lines[i];
        Accessor& position = layout.accessors[static_cast<std::size_t>(lines.position)];
        if (auto const& frame = layout.lineFrames[i]) {
            position.componentType = componentUnsignedShort;
            auto const q = quantizedPositions(lines.points, *frame);
            for (std::size_t k = 0; k < 3; ++k) {
                position.low[k] = static_cast<float>(std::round((position.low[k] - frame->low[k]) / frame->step));
                position.high[k] = static_cast<float>(std::round((position.high[k] - frame->low[k]) / frame->step));
            }
            layout.views[position.view].encoded = encodeAttributes(q);
        } else {
            layout.views[position.view].encoded = encodeAttributes(lines.points);
        }
        layout.views[layout.accessors[static_cast<std::size_t>(lines.index)].view].encoded =
            encodeIndexSequence(lines.indices, lines.points.size());
    }
    for (Batch const& batch : layout.batches) {
        auto const store = [&layout](int n, auto const& list) {
            if (n >= 0) {
                layout.views[layout.accessors[static_cast<std::size_t>(n)].view].encoded = encodeAttributes(list);
            }
        };
        store(batch.translation, batch.translations);
        store(batch.rotation, batch.rotations);
        store(batch.scale, batch.scales);
        store(batch.feature, batch.features);
    }
    for (PropertyTable const& table : layout.tables) {
        auto const store = [&layout](int view, void const* data, std::size_t bytes) {
            layout.views[static_cast<std::size_t>(view)].encoded = encodeAttributes(data, bytes / 4, 4);
        };
        for (TextColumn const& column : table.texts) {
            if (column.values < 0) {
                continue;
            }
            store(column.values, column.bytes.data(), column.bytes.size());
            store(column.starts, column.offsets.data(), column.offsets.size() * sizeof(std::uint32_t));
        }
        store(table.classView, table.classes.data(), table.classes.size() * sizeof(std::uint32_t));
        store(table.expressView, table.expressIds.data(), table.expressIds.size() * sizeof(std::uint32_t));
    }
    std::uint64_t binary = 0;
    std::uint64_t fallback = 0;
    for (View& v : layout.views) {
        if (v.encoded) {
            v.encodedOffset = aligned(binary);
            binary = v.encodedOffset + v.encoded->bytes.size();
            v.offset = aligned(fallback);
            v.length = std::uint64_t{v.encoded->count} * v.encoded->stride;
            fallback = v.offset + v.length;
        } else {
            v.offset = aligned(binary); // an image, as it is
            binary = v.offset + v.length;
        }
    }
    layout.binarySize = binary;
    layout.fallbackSize = fallback;
}

void writeMatrix(Json& json, Matrix const& m)
{
    // glTF: column-major, columns the images of the axes and the translation, as the rows of ours are.
    json.key("matrix");
    json.beginArray();
    // Each group of three values gets a fourth, 0 for the axes and 1 for the translation, making
    // 16. A shift by 5 along x comes out as 1 0 0 0, 0 1 0 0, 0 0 1 0, 5 0 0 1.
    for (std::size_t row = 0; row < 4; ++row) {
        for (std::size_t k = 0; k < 3; ++k) {
            json.number(m[row * 3 + k]);
        }
        json.number(row == 3 ? 1.0 : 0.0);
    }
    json.endArray();
}

// The matrix of node `n`: a batch's is the root's; an instance's is its own with its mesh's quantization undone,
// an element's or expanded instance's that of its frame; none when it would be the identity.
std::optional<Matrix> nodeMatrix(Scene const& scene, Layout const& layout, std::size_t n)
{
    GltfNode const& node = layout.nodes[n];
    if (node.batch >= 0 || node.mesh < 0) {
        return std::nullopt;
    }
    if (node.frame >= 0) {
        return dequantized(layout.nodeFrames[static_cast<std::size_t>(node.frame)], Matrix{});
    }
    if (node.shared) {
        Matrix const& world = *scene.nodes[n].world;
        MeshId const id = scene.meshesOf(scene.nodes[n])[0];
        if (id < layout.meshFrames.size() && layout.meshFrames[id]) {
            return dequantized(*layout.meshFrames[id], world);
        }
        if (world != Matrix{}) {
            return world;
        }
    }
    return std::nullopt;
}

// The name of node `n`: a batch's tells its mesh and count, the others are their scene nodes'.
std::string nodeName(Scene const& scene, Layout const& layout, std::size_t n)
{
    int const batch = layout.nodes[n].batch;
    return batch >= 0 ? layout.batches[static_cast<std::size_t>(batch)].name : scene.nameOf(scene.nodes[n]);
}

// The name of node `n` as a member: most are a text of the scene as it is, written without a copy.
void writeNodeName(Json& json, Scene const& scene, Layout const& layout, std::size_t n)
{
    Scene::Node const& node = scene.nodes[n];
    json.key("name");
    if (layout.nodes[n].batch < 0 && node.item == 0) {
        json.string(node.name < scene.names.size() ? std::string_view(scene.names[node.name]) : std::string_view());
    } else {
        json.string(nodeName(scene, layout, n));
    }
}

void writeBounds(Json& json, char const* name, std::array<float, 3> const& v)
{
    json.key(name);
    json.beginArray();
    for (float const c : v) {
        json.number(c); // the float the data holds
    }
    json.endArray();
}

void writeExtras(Json& json, GlbExtras const& extras)
{
    json.beginObject();
    for (GlbExtra const& extra : extras) {
        json.key(extra.key);
        std::visit(
            [&json](auto const& value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, std::string>) {
                    json.string(value);
                } else if constexpr (std::is_same_v<Value, double>) {
                    json.number(value);
                } else if constexpr (std::is_same_v<Value, std::uint64_t>) {
                    json.integer(value);
                } else if constexpr (std::is_same_v<Value, std::vector<double>>) {
                    json.beginArray();
                    for (double const v : value) {
                        json.number(v);
                    }
                    json.endArray();
                } else {
                    writeExtras(json, value);
                }
            },
            extra.value);
    }
    json.endObject();
}

// A text from a file, cut as names are: a file may hold one of any length, real ones are far shorter.
void cutText(Json& json, std::string const& text)
{
    if (text.size() <= scene::shownNameBytes) {
        json.string(text);
    } else {
        json.string(ifc::shortenedText(text, scene::shownNameBytes));
    }
}

// A product's identity as an object: globalId, ifcClass, name, expressId and objectType (when set).
void writeProduct(Json& json, scene::Product const& product)
{
    json.beginObject();
    json.key("globalId");
    cutText(json, product.globalId);
    json.key("ifcClass");
    cutText(json, product.ifcClass);
    json.key("name");
    cutText(json, product.name);
    json.field("expressId", product.expressId);
    if (!product.objectType.empty()) {
        json.key("objectType");
        cutText(json, product.objectType);
    }
    json.endObject();
}

// Each of a product's texts sits in a heap block of its own, far from the others': written one after another,
// thousands of them wait on a cache miss each. Asked for ahead, the misses overlap instead: the product itself
// (where its texts are) twice as far ahead as the texts.
constexpr std::size_t textsAhead = 16;

void prefetchProduct(scene::Product const* product)
{
    if (product != nullptr) {
        auto const* const bytes = reinterpret_cast<char const*>(product);
        for (std::size_t at = 0; at < sizeof(scene::Product); at += 64) {
            __builtin_prefetch(bytes + at);
        }
    }
}

void prefetchTexts(scene::Product const* product)
{
    if (product != nullptr) {
        for (std::string const* text : {&product->globalId, &product->ifcClass, &product->name, &product->objectType}) {
            __builtin_prefetch(text->data());
        }
    }
}

// A group's extras: its product's identity, or what it was given.
void writeGroupExtras(Json& json, GlbGroup const& group)
{
    if (scene::Product const* const product = group.product) {
        json.key("extras");
        writeProduct(json, *product);
    } else if (!group.extras.empty()) {
        json.key("extras");
        writeExtras(json, group.extras);
    }
}

// The groups' nodes and children: groups with nodes of their own follow the instances' nodes, so that those keep
// their numbers; a group whose chain of parents is broken or loops hangs under the root, and so does one on an
// instance that a group hangs under (it has no node to hang under).
struct GroupTree {
    std::vector<std::vector<std::uint32_t>> children; // per group with a node of its own, in order: node numbers
    std::vector<std::uint32_t> top;                   // the root's children
    std::vector<std::uint32_t> groupNode;             // per group, its node (0: none)
    std::vector<GroupId> extrasOf;                    // per instance node, the group whose extras it carries
    std::vector<std::uint32_t> number;                // per instance node, its node number (0: absorbed)
    std::vector<std::uint32_t> lodNode;               // per instance node, its lower level's node (0: none); empty: none has one
    std::uint32_t firstGroupNode = 0;                 // the node of the first group with one: they follow in order

    // The children of group `g`, which has a node of its own (most groups, the products, have none).
    std::vector<std::uint32_t>& childrenOf(GroupId g) { return children[groupNode[g] - firstGroupNode]; }
    std::vector<std::uint32_t> const& childrenOf(GroupId g) const { return children[groupNode[g] - firstGroupNode]; }
};

GroupTree groupTree(Scene const& scene, GlbIdentity const& identity, Layout const& layout)
{
    std::size_t const groups = identity.groups.size();
    std::size_t const nodeCount = layout.nodes.size();
    GroupTree tree;
    tree.groupNode.assign(groups, 0);
    tree.extrasOf.assign(nodeCount, noGroup);
    tree.number.assign(nodeCount, 0);
    std::uint32_t next = 1;
    for (std::size_t n = 0; n < nodeCount; ++n) {
        if (!layout.nodes[n].absorbed) {
            tree.number[n] = next++;
        }
    }
    std::vector<GroupId> const parent = resolvedParents(identity);
    tree.firstGroupNode = next;
    for (std::size_t g = 0; g < groups; ++g) {
        if (!identity.groups[g].onInstance) {
            tree.groupNode[g] = next++;
        }
    }
    tree.children.resize(next - tree.firstGroupNode);
    for (std::size_t g = 0; g < groups; ++g) {
        if (!identity.groups[g].onInstance) {
            (parent[g] == noGroup ? tree.top : tree.childrenOf(parent[g])).push_back(tree.groupNode[g]);
        }
    }
    tree.lodNode.assign(layout.lodNodes.empty() ? 0 : nodeCount, 0);
    for (std::uint32_t const n : layout.lodNodes) {
        tree.lodNode[n] = next++;
    }
    std::vector<bool> carried(groups, false);
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        if (layout.nodes[n].absorbed) {
            continue; // its identity is in its batch's table
        }
        GroupId group = scene.nodes[n].group;
        if (group < groups && identity.groups[group].onInstance) {
            if (!carried[group] && layout.nodes[n].batch < 0) {
                carried[group] = true;
                tree.extrasOf[n] = group;
            }
            group = parent[group];
        }
        (group < groups ? tree.childrenOf(group) : tree.top).push_back(tree.number[n]);
    }
    return tree;
}

// A batch's instancing and its feature ids, as members of the node's extensions.
void writeInstancing(Json& json, Batch const& batch)
{
    json.key("EXT_mesh_gpu_instancing");
    json.beginObject();
    json.key("attributes");
    json.beginObject();
    json.field("TRANSLATION", batch.translation);
    if (batch.rotation >= 0) {
        json.field("ROTATION", batch.rotation);
    }
    if (batch.scale >= 0) {
        json.field("SCALE", batch.scale);
    }
    if (batch.feature >= 0) {
        json.field("_FEATURE_ID_0", batch.feature);
    }
    json.endObject();
    json.endObject();
    if (batch.feature >= 0) {
        json.key("EXT_instance_features");
        json.beginObject();
        json.key("featureIds");
        json.beginArray();
        json.beginObject();
        json.field("featureCount", batch.products.size());
        json.field("attribute", 0);
        if (batch.unowned) {
            json.field("nullFeatureId", batch.products.size());
        }
        if (batch.table >= 0) {
            json.field("propertyTable", batch.table);
        }
        json.endObject();
        json.endArray();
        json.endObject();
    }
}

// A batch's products by feature id, as the node's extras.
void writeFeatureTable(Json& json, Batch const& batch, GlbIdentity const& identity)
{
    if (batch.feature >= 0 && batch.table < 0) {
        json.key("extras");
        json.beginObject();
        json.key("products");
        json.beginArray();
        for (std::size_t i = 0; i < batch.products.size(); ++i) {
            if (i + 2 * textsAhead < batch.products.size()) {
                prefetchProduct(identity.groups[batch.products[i + 2 * textsAhead]].product);
            }
            if (i + textsAhead < batch.products.size()) {
                prefetchTexts(identity.groups[batch.products[i + textsAhead]].product);
            }
            GroupId const g = batch.products[i];
            if (scene::Product const* const product = identity.groups[g].product) {
                writeProduct(json, *product);
            } else {
                writeExtras(json, identity.groups[g].extras);
            }
        }
        json.endArray();
        json.endObject();
    }
}

// The schema and the property tables of EXT_structural_metadata, when there are tables.
void writeMetadata(Json& json, Layout const& layout)
{
    if (layout.tables.empty()) {
        return;
    }
    json.key("extensions");
    json.beginObject();
    json.key("EXT_structural_metadata");
    json.beginObject();
    json.key("schema");
    json.beginObject();
    json.field("id", "ifc_products");
    json.key("enums");
    json.beginObject();
    json.key("IfcClass");
    json.beginObject();
    json.field("valueType", "UINT32");
    json.key("values");
    json.beginArray();
    for (std::size_t v = 0; v < layout.classNames.size(); ++v) {
        json.beginObject();
        json.field("name", layout.classNames[v]);
        json.field("value", v);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.endObject();
    json.key("classes");
    json.beginObject();
    json.key("product");
    json.beginObject();
    json.field("description", "An IFC product: its GlobalId, entity, Name, ObjectType and express id (#n)");
    json.key("properties");
    json.beginObject();
    for (char const* const name : tableTexts) {
        json.key(name);
        json.beginObject();
        json.field("type", "STRING");
        json.endObject();
    }
    json.key("ifcClass");
    json.beginObject();
    json.field("type", "ENUM");
    json.field("enumType", "IfcClass");
    json.endObject();
    json.key("expressId");
    json.beginObject();
    json.field("type", "SCALAR");
    json.field("componentType", "UINT32");
    json.endObject();
    json.endObject();
    json.endObject();
    json.endObject();
    json.endObject();
    json.key("propertyTables");
    json.beginArray();
    for (PropertyTable const& table : layout.tables) {
        json.beginObject();
        json.field("class", "product");
        json.field("count", table.expressIds.size());
        json.key("properties");
        json.beginObject();
        for (std::size_t c = 0; c < tableTexts.size(); ++c) {
            if (table.texts[c].values < 0) {
                continue;
            }
            json.key(tableTexts[c]);
            json.beginObject();
            json.field("values", table.texts[c].values);
            json.field("stringOffsets", table.texts[c].starts);
            json.field("stringOffsetType", "UINT32");
            json.endObject();
        }
        json.key("ifcClass");
        json.beginObject();
        json.field("values", table.classView);
        json.endObject();
        json.key("expressId");
        json.beginObject();
        json.field("values", table.expressView);
        json.endObject();
        json.endObject();
        json.endObject();
    }
    json.endArray();
    json.endObject();
    json.endObject();
}

// A node's instancing and its lower level of detail (`lod`: that node's number, or 0).
void writeNodeExtensions(Json& json, GltfNode const& node, Layout const& layout, std::uint64_t lod)
{
    if (node.batch < 0 && lod == 0) {
        return;
    }
    json.key("extensions");
    json.beginObject();
    if (node.batch >= 0) {
        writeInstancing(json, layout.batches[static_cast<std::size_t>(node.batch)]);
    }
    if (lod != 0) {
        json.key("MSFT_lod");
        json.beginObject();
        json.key("ids");
        json.beginArray();
        json.integer(lod);
        json.endArray();
        json.endObject();
    }
    json.endObject();
}

// Writes the elements [0, count) of the open array, each by `element(piece, i)` (which may write nothing), made
// in pieces of `pieceSize` on the threads and written in order: the text is the same for any number of threads,
// and at most a few pieces wait in memory at a time. An element that `large(i)` names (a batch's node with the
// products of thousands of instances) is written on its own, straight to `json`, which streams it to the file.
template <class Element, class Large>
void writeInPieces(Json& json, std::size_t count, std::size_t pieceSize, unsigned threads, Element const& element,
                   Large const& large)
{
    struct Range {
        std::size_t begin;
        std::size_t end;
        bool direct;
    };
    std::vector<Range> ranges;
    for (std::size_t i = 0; i < count; ++i) {
        if (large(i)) {
            ranges.push_back({i, i + 1, true});
        } else if (ranges.empty() || ranges.back().direct || ranges.back().end - ranges.back().begin == pieceSize) {
            ranges.push_back({i, i + 1, false});
        } else {
            ranges.back().end = i + 1;
        }
    }
    std::size_t const window = 2 * static_cast<std::size_t>(std::max(1U, threads));
    orderedParallel<std::string>(
        ranges.size(), threadsFor(ranges.size(), threads), window,
        [&](std::size_t r, unsigned /*worker*/) {
            Json piece;
            if (!ranges[r].direct) {
                for (std::size_t i = ranges[r].begin; i < ranges[r].end; ++i) {
                    element(piece, i);
                }
            }
            return std::move(piece.text());
        },
        [&](std::size_t r, std::string&& text) {
            if (ranges[r].direct) {
                element(json, ranges[r].begin);
            } else {
                json.elements(text);
            }
        });
}

template <class Element>
void writeInPieces(Json& json, std::size_t count, std::size_t pieceSize, unsigned threads, Element const& element)
{
    writeInPieces(json, count, pieceSize, threads, element, [](std::size_t) { return false; });
}

constexpr std::size_t piecesOf = 4096; // elements of an array per piece of its text

void writeAccessor(Json& json, Accessor const& a)
{
    json.beginObject();
    json.field("bufferView", a.view);
    if (a.byteOffset != 0) {
        json.field("byteOffset", a.byteOffset);
    }
    json.field("componentType", a.componentType);
    if (a.normalized) {
        json.field("normalized", true);
    }
    json.field("count", a.count);
    json.field("type", a.type);
    if (a.bounds) {
        writeBounds(json, "min", a.low);
        writeBounds(json, "max", a.high);
    }
    json.endObject();
}

// The accessors of block `b`'s meshes, in the order the block numbers them.
void writeBlockAccessors(Json& json, Scene const& scene, Layout const& layout, std::size_t b)
{
    MeshBlock const& block = layout.blocks[b];
    std::array<std::uint64_t, sharedLists> at = block.offsets;
    auto const list = [&](SharedList l, int componentType, std::uint64_t count, char const* type,
                          Mesh const* bounded) {
        Accessor a{block.views[l], componentType, count, type};
        a.byteOffset = at[l];
        if (bounded != nullptr) {
            a.bounds = true;
            a.low = bounded->low;
            a.high = bounded->high;
        }
        writeAccessor(json, a);
        at[l] += count * (l == indexList ? sizeof(std::uint32_t) : sharedStrides[l]);
    };
    std::size_t const end = std::min(layout.written.size(), (b + 1) * blockMeshes);
    for (std::size_t k = b * blockMeshes; k < end; ++k) {
        Mesh const& mesh = *scene.meshes[layout.written[k]];
        if (mesh.triangles.empty()) {
            continue;
        }
        std::uint64_t const vertices = mesh.positions.size();
        list(vec3List, componentFloat, vertices, "VEC3", &mesh);
        if (!mesh.normals.empty()) {
            list(vec3List, componentFloat, vertices, "VEC3", nullptr);
        }
        if (!mesh.texCoords.empty()) {
            list(vec2List, componentFloat, vertices, "VEC2", nullptr);
        }
        if (!mesh.colors.empty()) {
            list(vec4List, componentFloat, vertices, "VEC4", nullptr);
        }
        list(indexList, componentUnsignedInt, mesh.triangles.size() * 3, "SCALAR", nullptr);
    }
}

void writeMesh(Json& json, Scene const& scene, Layout const& layout, GltfMesh const& mesh)
{
    json.beginObject();
    if (mesh.name != noMesh && !scene.meshNames[mesh.name].empty()) {
        json.key("name");
        json.string(mesh.simplified ? meshName(scene, mesh) : std::string_view(scene.meshNames[mesh.name]));
    }
    json.key("primitives");
    json.beginArray();
    for (Primitive const& p : layout.primitivesOf(mesh)) {
        json.beginObject();
        json.key("attributes");
        json.beginObject();
        json.field("POSITION", p.accessors.position);
        if (p.accessors.normal >= 0) {
            json.field("NORMAL", p.accessors.normal);
        }
        if (p.accessors.texCoord >= 0) {
            json.field("TEXCOORD_0", p.accessors.texCoord);
        }
        if (p.accessors.color >= 0) {
            json.field("COLOR_0", p.accessors.color);
        }
        json.endObject();
        json.field("indices", p.accessors.indices);
        json.field("material", p.material);
        if (p.mode != modeTriangles) { // glTF's default
            json.field("mode", p.mode);
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeView(Json& json, View const& v)
{
    json.beginObject();
    json.field("buffer", v.encoded ? 1 : 0);
    if (v.offset != 0) {
        json.field("byteOffset", v.offset);
    }
    json.field("byteLength", v.length);
    if (v.encoded && v.target == targetArrayBuffer) {
        json.field("byteStride", v.encoded->stride);
    } else if (v.stride != 0) {
        json.field("byteStride", v.stride);
    }
    if (v.target != 0) {
        json.field("target", v.target);
    }
    if (v.encoded) {
        json.key("extensions");
        json.beginObject();
        json.key("EXT_meshopt_compression");
        json.beginObject();
        json.field("buffer", 0);
        if (v.encodedOffset != 0) {
            json.field("byteOffset", v.encodedOffset);
        }
        json.field("byteLength", v.encoded->bytes.size());
        json.field("byteStride", v.encoded->stride);
        json.field("count", v.encoded->count);
        json.field("mode", v.encoded->mode);
        json.endObject();
        json.endObject();
    }
    json.endObject();
}

void writeJson(Json& json, Scene const& scene, Layout const& layout, GlbIdentity const& identity, unsigned threads)
{
    json.beginObject();
    json.key("asset");
    json.beginObject();
    json.field("version", "2.0");
    json.field("generator", "zetdraw-demo");
    json.endObject();
    // Without instancing a viewer would show one instance of each batch, which misleads more than no model; the
    // compressed lists are in no other form.
    std::vector<char const*> used;
    std::vector<char const*> required;
    if (!layout.batches.empty()) {
        used.push_back("EXT_mesh_gpu_instancing");
        required.push_back("EXT_mesh_gpu_instancing");
        if (std::any_of(layout.batches.begin(), layout.batches.end(), [](Batch const& b) { return b.feature >= 0; })) {
            used.push_back("EXT_instance_features");
        }
    }
    if (!layout.lodNodes.empty()) {
        used.push_back("MSFT_lod"); // a viewer without it draws the full meshes
    }
    if (!layout.tables.empty()) {
        used.push_back("EXT_structural_metadata"); // the products of the batches; the instances draw without it
    }
    if (std::any_of(layout.views.begin(), layout.views.end(), [](View const& v) { return v.encoded.has_value(); })) {
        for (char const* name : {"EXT_meshopt_compression", "KHR_mesh_quantization"}) {
            used.push_back(name);
            required.push_back(name);
        }
    }
    for (auto const& [key, names] : {std::pair{"extensionsUsed", &used}, std::pair{"extensionsRequired", &required}}) {
        if (!names->empty()) {
            json.key(key);
            json.beginArray();
            for (char const* name : *names) {
                json.string(name);
            }
            json.endArray();
        }
    }
    writeMetadata(json, layout);
    json.field("scene", 0);
    json.key("scenes");
    json.beginArray();
    json.beginObject();
    json.field("name", "ZetDraw demo");
    json.key("nodes");
    json.beginArray();
    json.integer(0);
    json.endArray();
    if (!identity.sceneExtras.empty()) {
        json.key("extras");
        writeExtras(json, identity.sceneExtras);
    }
    json.endObject();
    json.endArray();

    json.key("nodes");
    json.beginArray();
    json.beginObject();
    json.field("name", "ZetDraw demo (model z up)");
    // -90 degrees about x: the model's z becomes glTF's y.
    json.key("rotation");
    json.beginArray();
    for (double const q : {-0.70710678118654752, 0.0, 0.0, 0.70710678118654752}) {
        json.number(q);
    }
    json.endArray();
    auto const children = [](Json& out, std::vector<std::uint32_t> const& nodes) {
        if (!nodes.empty()) {
            out.key("children");
            out.beginArray();
            for (std::uint32_t const n : nodes) {
                out.integer(n);
            }
            out.endArray();
        }
    };
    GroupTree const tree = groupTree(scene, identity, layout);
    children(json, tree.top);
    json.endObject();
    writeInPieces(json, layout.nodes.size(), piecesOf, threads, [&](Json& piece, std::size_t n) {
        if (n + 2 * textsAhead < layout.nodes.size()) {
            if (GroupId const ahead = tree.extrasOf[n + 2 * textsAhead]; ahead != noGroup) {
                prefetchProduct(identity.groups[ahead].product);
            }
        }
        if (n + textsAhead < layout.nodes.size()) {
            if (GroupId const ahead = tree.extrasOf[n + textsAhead]; ahead != noGroup) {
                prefetchTexts(identity.groups[ahead].product);
            }
        }
        GltfNode const& node = layout.nodes[n];
        if (node.absorbed) {
            return;
        }
        piece.beginObject();
        writeNodeName(piece, scene, layout, n);
        if (node.mesh >= 0) {
            piece.field("mesh", node.mesh);
        }
        if (std::optional<Matrix> const matrix = nodeMatrix(scene, layout, n)) {
            writeMatrix(piece, *matrix);
        }
        if (GroupId const carried = tree.extrasOf[n]; carried != noGroup) {
            writeGroupExtras(piece, identity.groups[carried]);
        }
        writeNodeExtensions(piece, node, layout, tree.lodNode.empty() ? 0 : tree.lodNode[n]);
        if (node.batch >= 0) {
            writeFeatureTable(piece, layout.batches[static_cast<std::size_t>(node.batch)], identity);
        }
        piece.endObject();
    }, [&](std::size_t n) { return layout.nodes[n].batch >= 0; });
    writeInPieces(json, identity.groups.size(), piecesOf, threads, [&](Json& piece, std::size_t g) {
        GlbGroup const& group = identity.groups[g];
        if (group.onInstance) {
            return;
        }
        piece.beginObject();
        piece.field("name", group.name);
        children(piece, tree.childrenOf(static_cast<GroupId>(g)));
        writeGroupExtras(piece, group);
        piece.endObject();
    });
    // The lower levels of detail: in no tree, reached through MSFT_lod only; placed as the nodes they stand for.
    for (std::uint32_t const n : layout.lodNodes) {
        GltfNode lower = layout.nodes[n];
        json.beginObject();
        json.field("name", nodeName(scene, layout, n) + " (simplified)");
        json.field("mesh", lower.lod);
        if (std::optional<Matrix> const matrix = nodeMatrix(scene, layout, n)) {
            writeMatrix(json, *matrix);
        }
        lower.lod = -1;
        writeNodeExtensions(json, lower, layout, 0);
        json.endObject();
    }
    json.endArray();

    if (!layout.meshes.empty()) {
        json.key("meshes");
        json.beginArray();
        writeInPieces(json, layout.meshes.size(), piecesOf, threads,
                      [&](Json& piece, std::size_t m) { writeMesh(piece, scene, layout, layout.meshes[m]); });
        json.endArray();
    }

    if (!layout.materials.empty()) {
        json.key("materials");
        json.beginArray();
        for (MaterialKey const& key : layout.materials) {
            Appearance const& look = scene.appearances[key.appearance];
            // A texture image of the file and vertex colours replace the base colour; the checker shades it.
            bool const image = key.texture >= 0 && look.texture != nullptr;
            bool const white = image || key.colored;
            json.beginObject();
            json.field("name", look.name);
            json.key("pbrMetallicRoughness");
            json.beginObject();
            json.key("baseColorFactor");
            json.beginArray();
            for (float const c : {white ? 1.0f : look.color[0], white ? 1.0f : look.color[1],
                                  white ? 1.0f : look.color[2], look.opacity}) {
                json.number(static_cast<double>(c));
            }
            json.endArray();
            if (key.texture >= 0) {
                json.key("baseColorTexture");
                json.beginObject();
                json.field("index", key.texture);
                json.endObject();
            }
            json.field("metallicFactor", static_cast<double>(look.metallic));
            json.field("roughnessFactor", static_cast<double>(look.roughness));
            json.endObject();
            json.field("alphaMode", look.opacity < 1.0f || key.translucentColors ? "BLEND" : "OPAQUE");
            // Open shells show both sides; closed ones only the front, so that a wrong winding shows in a viewer too.
            json.field("doubleSided", look.doubleSided);
            json.endObject();
        }
        json.endArray();
    }

    if (layout.implicitAccessors > 0 || !layout.accessors.empty()) {
        json.key("accessors");
        json.beginArray();
        writeInPieces(json, layout.blocks.size(), 1, threads,
                      [&](Json& piece, std::size_t b) { writeBlockAccessors(piece, scene, layout, b); });
        writeInPieces(json, layout.accessors.size(), piecesOf, threads,
                      [&](Json& piece, std::size_t a) { writeAccessor(piece, layout.accessors[a]); });
        json.endArray();
    }
    if (!layout.views.empty()) {
        json.key("bufferViews");
        json.beginArray();
        writeInPieces(json, layout.views.size(), piecesOf, threads,
                      [&](Json& piece, std::size_t v) { writeView(piece, layout.views[v]); });
        json.endArray();
        bool const compressed =
            std::any_of(layout.views.begin(), layout.views.end(), [](View const& v) { return v.encoded.has_value(); });
        json.key("buffers");
        json.beginArray();
        json.beginObject();
        json.field("byteLength", aligned(layout.binarySize));
        json.endObject();
        if (compressed) {
            // The uncompressed lists: no file holds them, a reader decodes them from the binary chunk.
            json.beginObject();
            json.field("byteLength", aligned(layout.fallbackSize));
            json.key("extensions");
            json.beginObject();
            json.key("EXT_meshopt_compression");
            json.beginObject();
            json.field("fallback", true);
            json.endObject();
            json.endObject();
            json.endObject();
        }
        json.endArray();
    }
    if (!layout.textures.empty()) {
        // Every texture has an image of its own.
        json.key("images");
        json.beginArray();
        for (EmbeddedTexture const& texture : layout.textures) {
            json.beginObject();
            json.field("name", texture.name);
            json.field("mimeType", texture.mimeType);
            json.field("bufferView", texture.view);
            json.endObject();
        }
        json.endArray();
        json.key("samplers");
        json.beginArray();
        for (int n = 0; n < 4; ++n) {
            for (std::uint32_t wrap = 0; wrap < 4; ++wrap) {
                if (layout.samplers[wrap] == n) {
                    json.beginObject();
                    json.field("magFilter", 9729);                         // LINEAR
                    json.field("minFilter", 9987);                         // LINEAR_MIPMAP_LINEAR
                    json.field("wrapS", (wrap & 1U) != 0 ? 10497 : 33071); // REPEAT, CLAMP_TO_EDGE
                    json.field("wrapT", (wrap & 2U) != 0 ? 10497 : 33071);
                    json.endObject();
                }
            }
        }
        json.endArray();
        json.key("textures");
        json.beginArray();
        for (std::size_t t = 0; t < layout.textures.size(); ++t) {
            json.beginObject(); // named by its image
            json.field("sampler", layout.samplers[layout.textures[t].wrap]);
            json.field("source", t);
            json.endObject();
        }
        json.endArray();
    }
    json.endObject();
}

// Streams the binary chunk's views in the layout's order, padding each to its offset.
class BinaryWriter {
public:
    // File, layout and callback are held by reference and must outlive the writer. `start` is the
    // file size at the first byte of the chunk's data; `total` is the size of the whole file and
    // serves only the progress reports.
    BinaryWriter(OutputFile& file, Layout const& layout, std::uint64_t start, std::uint64_t total,
                 ProgressCallback const& progress)
        : file_(file), layout_(layout), start_(start), total_(total), progress_(progress)
    {}

    // A view of its own for `list`: the next one.
    template <class T> bool view(std::vector<T> const& list) { return begin(next_) && append(list) && end(); }

    // Starts view `v`, shared by lists that `append` gives, and `end` closes; the views go in their order.
    bool begin(std::uint32_t v)
    {
        std::uint64_t const at = file_.size() - start_;
        if (v >= layout_.views.size() || layout_.views[v].offset < at || open_) {
            return mismatch();
        }
        file_.writeZeros(static_cast<std::size_t>(layout_.views[v].offset - at));
        open_ = true;
        next_ = v + 1;
        return file_.ok();
    }
    template <class T> bool append(std::vector<T> const& list)
    {
        file_.write(list.data(), list.size() * sizeof(T));
        return file_.ok();
    }
    bool end()
    {
        View const& v = layout_.views[next_ - 1];
        open_ = false;
        if (file_.size() - start_ != v.offset + v.length) {
            return mismatch();
        }
        if (progress_) {
            progress_(file_.size(), total_);
        }
        return file_.ok();
    }

    // A mesh's lists, each in a view of its own.
    bool mesh(Mesh const& mesh)
    {
        if (mesh.triangles.empty()) {
            return true;
        }
        if (!view(mesh.positions) || (!mesh.normals.empty() && !view(mesh.normals))) {
            return false;
        }
        if (!mesh.texCoords.empty()) {
            flipTexCoords(mesh.texCoords, flipped_);
            if (!view(flipped_)) {
                return false;
            }
        }
        return (mesh.colors.empty() || view(mesh.colors)) && view(mesh.triangles);
    }

    // Every view as compression laid it out: the encoded lists, and the images as they are.
    bool encodedViews()
    {
        std::size_t texture = 0;
        for (View const& v : layout_.views) {
            std::uint64_t const at = file_.size() - start_;
            std::uint64_t const offset = v.encoded ? v.encodedOffset : v.offset;
            if (offset < at || (!v.encoded && texture >= layout_.textures.size())) {
                return mismatch();
            }
            file_.writeZeros(static_cast<std::size_t>(offset - at));
            if (v.encoded) {
                file_.write(v.encoded->bytes.data(), v.encoded->bytes.size());
            } else {
                auto const& bytes = layout_.textures[texture++].bytes;
                file_.write(bytes.data(), bytes.size());
            }
            if (progress_) {
                progress_(file_.size(), total_);
            }
        }
        return file_.ok();
    }

    // Records that what is written contradicts the layout (and so the JSON written before it).
    bool mismatch()
    {
        failed_ = true;
        return false;
    }

    bool failed() const { return failed_; }

private:
    OutputFile& file_;
    Layout const& layout_;
    std::uint64_t start_;
    std::uint64_t total_;
    ProgressCallback const& progress_;
    std::uint32_t next_ = 0;
    bool open_ = false;
    bool failed_ = false;
    std::vector<std::array<float, 2>> flipped_;
};

// Appends the lists of kind `l` of `mesh` (one with triangles) to `out`.
template <class Out> bool appendLists(Out& out, SharedList l, Mesh const& mesh, std::vector<std::array<float, 2>>& flipped)
{
    switch (l) {
    case vec3List:
        return out.append(mesh.positions) && (mesh.normals.empty() || out.append(mesh.normals));
    case vec2List:
        flipTexCoords(mesh.texCoords, flipped);
        return out.append(flipped);
    case vec4List:
        return out.append(mesh.colors);
    default:
        return out.append(mesh.triangles);
    }
}

// Bytes gathered from many meshes' lists on a thread, for the file in one write.
struct Gathered {
    std::vector<unsigned char> bytes;
    template <class T> bool append(std::vector<T> const& list)
    {
        auto const* const from = reinterpret_cast<unsigned char const*>(list.data());
        bytes.insert(bytes.end(), from, from + list.size() * sizeof(T));
        return true;
    }
};

constexpr std::uint64_t gatheredBytes = std::uint64_t{2} << 20; // what a piece of the binary chunk gathers at most

// The blocks' meshes: for each group of blocks that share views, each view with its lists from every mesh. The
// lists are gathered on the threads in pieces of a few mebibytes within a block and written in order; a mesh
// whose lists alone fill a piece goes to the file from where it is.
bool writeBlocks(Scene const& scene, Layout const& layout, unsigned threads, BinaryWriter& out)
{
    // Where each block's pieces begin (mesh numbers in `written`), found on the threads.
    std::vector<std::vector<std::uint32_t>> cuts(layout.blocks.size());
    parallelFor(layout.blocks.size(), threadsFor(layout.blocks.size(), threads), [&](std::size_t b, unsigned /*worker*/) {
        std::uint64_t bytes = 0;
        std::size_t const end = std::min(layout.written.size(), (b + 1) * blockMeshes);
        for (std::size_t k = b * blockMeshes; k < end; ++k) {
            auto const lists = sharedBytesOf(*scene.meshes[layout.written[k]]);
            std::uint64_t const mesh = std::max({lists[0], lists[1], lists[2], lists[3]});
            if (cuts[b].empty() || bytes + mesh > gatheredBytes) {
                cuts[b].push_back(static_cast<std::uint32_t>(k));
                bytes = 0;
            }
            bytes += mesh;
        }
    });
    struct Piece {
        std::uint32_t view;
        SharedList list;
        std::uint32_t from;
        std::uint32_t to;
        bool opens;
        bool closes;
    };
    std::vector<Piece> pieces;
    for (std::size_t b = 0; b < layout.blocks.size();) {
        std::size_t end = b + 1;
        while (end < layout.blocks.size() && layout.blocks[end].views == layout.blocks[b].views) {
            ++end;
        }
        for (std::size_t l = 0; l < sharedLists; ++l) {
            std::uint32_t const view = layout.blocks[b].views[l];
            if (view == noView) {
                continue;
            }
            std::size_t const first = pieces.size();
            for (std::size_t c = b; c < end; ++c) {
                auto const blockEnd = static_cast<std::uint32_t>(std::min(layout.written.size(), (c + 1) * blockMeshes));
                for (std::size_t i = 0; i < cuts[c].size(); ++i) {
                    std::uint32_t const to = i + 1 < cuts[c].size() ? cuts[c][i + 1] : blockEnd;
                    pieces.push_back({view, static_cast<SharedList>(l), cuts[c][i], to, false, false});
                }
            }
            if (pieces.size() > first) {
                pieces[first].opens = true;
                pieces.back().closes = true;
            }
        }
        b = end;
    }
    std::vector<std::vector<std::array<float, 2>>> flipped(std::max(1U, threads));
    std::vector<std::array<float, 2>> flippedHere;
    // The pieces' buffers go round: fresh ones of a few mebibytes each would cost their pages' faults every time.
    std::mutex spareLock;
    std::vector<std::vector<unsigned char>> spare;
    bool ok = true;
    orderedParallel<Gathered>(
        pieces.size(), threadsFor(pieces.size(), threads), 2 * static_cast<std::size_t>(std::max(1U, threads)),
        [&](std::size_t p, unsigned worker) {
            Gathered gathered;
            Piece const& piece = pieces[p];
            {
                std::lock_guard<std::mutex> const hold(spareLock);
                if (!spare.empty()) {
                    gathered.bytes = std::move(spare.back());
                    spare.pop_back();
                }
            }
            gathered.bytes.clear();
            if (piece.to - piece.from == 1) {
                return gathered; // written from the mesh itself
            }
            for (std::uint32_t k = piece.from; k < piece.to; ++k) {
                Mesh const& mesh = *scene.meshes[layout.written[k]];
                if (!mesh.triangles.empty()) {
                    appendLists(gathered, piece.list, mesh, flipped[worker]);
                }
            }
            return gathered;
        },
        [&](std::size_t p, Gathered&& gathered) {
            Piece const& piece = pieces[p];
            ok = ok && (!piece.opens || out.begin(piece.view));
            if (ok && piece.to - piece.from == 1) {
                Mesh const& mesh = *scene.meshes[layout.written[piece.from]];
                ok = mesh.triangles.empty() || appendLists(out, piece.list, mesh, flippedHere);
            } else if (ok) {
                ok = out.append(gathered.bytes);
            }
            ok = ok && (!piece.closes || out.end());
            std::lock_guard<std::mutex> const hold(spareLock);
            spare.push_back(std::move(gathered.bytes));
        });
    return ok;
}

// `lists` one after another in view `view` (shared), or each in a view of its own.
template <class Lists, class List>
bool writeLists(BinaryWriter& out, std::uint32_t view, Lists const& lists, List const& list)
{
    if (view == noView) {
        return std::all_of(lists.begin(), lists.end(), [&](auto const& item) { return out.view(list(item)); });
    }
    return out.begin(view) &&
           std::all_of(lists.begin(), lists.end(), [&](auto const& item) { return out.append(list(item)); }) &&
           out.end();
}

// The binary chunk without compression: the lists stream from the meshes, expanded instances placed on the way.
void writeViews(Scene const& scene, Layout const& layout, GlbOptions const& options, OutputFile& file,
                BinaryWriter& out)
{
    if (!writeBlocks(scene, layout, options.threads, out)) {
        return;
    }
    std::vector<std::vector<std::uint32_t> const*> lods;
    for (std::uint32_t const id : layout.written) {
        if (!layout.lodIndices.empty() && !layout.lodIndices[id].empty()) {
            lods.push_back(&layout.lodIndices[id]);
        }
    }
    if (!writeLists(out, layout.lodView, lods, [](auto const* list) -> auto const& { return *list; })) {
        return;
    }
    if (file.ok() && !out.failed()) {
        std::size_t const window = 2 * static_cast<std::size_t>(std::max(1U, options.threads));
        orderedParallel<Mesh>(
            layout.expanded.size(), options.threads, window,
            [&](std::size_t i, unsigned /*worker*/) {
                Scene::Node const& node = scene.nodes[layout.expanded[i]];
                MeshStats ignored;
                return placed(*scene.meshes[scene.meshesOf(node)[0]], *node.world, ignored);
            },
            [&](std::size_t i, Mesh&& mesh) {
                // Placed as when laid out: a different outcome would contradict the JSON already written.
                if (file.ok() && !out.failed() && MeshShape::of(mesh) == layout.expandedShapes[i]) {
                    out.mesh(mesh);
                } else if (file.ok() && !out.failed()) {
                    out.mismatch();
                }
            });
    }
    if (!out.failed() &&
        (!writeLists(out, layout.lineViews[0], layout.lines, [](Lines const& l) -> auto const& { return l.points; }) ||
         !writeLists(out, layout.lineViews[1], layout.lines, [](Lines const& l) -> auto const& { return l.indices; }))) {
        return;
    }
    for (Batch const& batch : layout.batches) {
        if (!out.view(batch.translations) || (!batch.rotations.empty() && !out.view(batch.rotations)) ||
            (!batch.scales.empty() && !out.view(batch.scales)) ||
            (!batch.features.empty() && !out.view(batch.features))) {
            return;
        }
    }
    for (EmbeddedTexture const& texture : layout.textures) {
        if (!out.view(texture.bytes)) {
            return;
        }
    }
}

// Takes the bytes by shifting, lowest first, and so does not depend on the byte order of the
// machine: 0x01020304 gives 04 03 02 01.
template <class T> void putLittleEndian(std::vector<unsigned char>& out, T value)
{
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    }
}

bool writeGlb(Scene const& scene, GlbIdentity const& identity, std::filesystem::path const& path,
              GlbOptions const& options, ProgressCallback const& progress, std::string& error)
{
    Layout layout = layOut(scene, options, identity);
    if (options.compress) {
        encodeLayout(scene, layout, options);
    }
    std::uint64_t const binary = aligned(layout.binarySize);
    auto const tooLarge = [&](std::uint64_t bytes) {
        error = "cannot write " + path.string() + ": the model takes " + std::to_string(bytes) +
                " bytes, more than the 4 GiB a .glb can hold";
        return false;
    };
    if (12 + 8 + 8 + binary > largestGlb) {
        return tooLarge(12 + 8 + 8 + binary);
    }

    // The JSON streams to the file after room for the two headers, which are written once its length is known.
    OutputFile file(path);
    std::array<unsigned char, 20> const room{};
    file.write(room.data(), room.size());
    Json json(&file);
    writeJson(json, scene, layout, identity, options.threads);
    std::uint64_t const jsonLength = aligned(json.length());
    json.text().resize(json.text().size() + static_cast<std::size_t>(jsonLength - json.length()),
                       ' '); // the JSON chunk is padded with spaces
    json.spill();
    std::uint64_t const total = 12 + 8 + jsonLength + (binary > 0 ? 8 + binary : 0);
    if (total > largestGlb) {
        return tooLarge(total);
    }
    std::vector<unsigned char> head;
    head.insert(head.end(), {'g', 'l', 'T', 'F'});
    putLittleEndian<std::uint32_t>(head, 2);
    putLittleEndian(head, static_cast<std::uint32_t>(total));
    putLittleEndian(head, static_cast<std::uint32_t>(jsonLength));
    head.insert(head.end(), {'J', 'S', 'O', 'N'});
    file.overwrite(0, head.data(), head.size());
    if (binary > 0) {
        head.clear();
        putLittleEndian(head, static_cast<std::uint32_t>(binary));
        head.insert(head.end(), {'B', 'I', 'N', '\0'});
        file.write(head.data(), head.size());

        std::uint64_t const start = file.size();
        BinaryWriter out(file, layout, start, total, progress);
        if (options.compress) {
            out.encodedViews();
        } else {
            writeViews(scene, layout, options, file, out);
        }
        if (!out.failed() && file.size() <= start + binary) {
            file.writeZeros(static_cast<std::size_t>(start + binary - file.size()));
        }
        if (file.ok() && out.failed()) {
            error = "cannot write " + path.string() + ": its data did not match its layout";
            return false;
        }
    }
    if (file.size() != total && file.ok()) {
        error = "cannot write " + path.string() + ": its length came out wrong";
        return false;
    }
    if (!file.commit()) {
        error = file.error();
        return false;
    }
    if (progress) {
        progress(total, total);
    }
    return true;
}

// The last check before the file: meshOf and isPlaceable keep values that are not finite out of the scene; this makes
// sure that no file ever carries one.
bool holdsOnlyFiniteNumbers(Scene const& scene, unsigned threads)
{
    auto const finite = [](auto const& values) {
        return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
    };
    std::size_t const blocks = (scene.meshes.size() + blockMeshes - 1) / blockMeshes;
    std::vector<char> blockOk(blocks, 1);
    parallelFor(blocks, threadsFor(blocks, threads), [&](std::size_t b, unsigned /*worker*/) {
        for (std::size_t m = b * blockMeshes; m < std::min(scene.meshes.size(), (b + 1) * blockMeshes); ++m) {
            Mesh const* const mesh = scene.meshes[m].get();
            if (mesh == nullptr) {
                continue;
            }
            bool ok = std::all_of(mesh->positions.begin(), mesh->positions.end(), finite) &&
                      std::all_of(mesh->normals.begin(), mesh->normals.end(), finite) &&
                      std::all_of(mesh->colors.begin(), mesh->colors.end(), finite);
            for (auto const& t : mesh->texCoords) {
                ok = ok && std::isfinite(t.u) && std::isfinite(t.v);
            }
            if (!ok) {
                blockOk[b] = 0;
                return;
            }
        }
    });
    if (std::find(blockOk.begin(), blockOk.end(), 0) != blockOk.end()) {
        return false;
    }
    for (Scene::Node const& node : scene.nodes) {
        if (node.world && !std::all_of(node.world->values.begin(), node.world->values.end(),
                                       [](double v) { return std::isfinite(v); })) {
            return false;
        }
    }
    for (Scene::Loop const& loop : scene.loops) {
        for (auto const& p : loop.points) {
            if (!std::isfinite(static_cast<float>(p.x)) || !std::isfinite(static_cast<float>(p.y)) ||
                !std::isfinite(static_cast<float>(p.z))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

GlbWriter::GlbWriter(GlbOptions options) : options_(options) {}

GlbWriter::~GlbWriter() = default;

void GlbWriter::setIdentity(GlbIdentity identity)
{
    identity_ = std::move(identity);
}

bool GlbWriter::write(std::filesystem::path const& path, std::string& error, ProgressCallback const& progress)
{
    endElement();
    if (!holdsOnlyFiniteNumbers(scene(), options_.threads)) {
        error = "the model holds a value that is no finite 32-bit float, which glTF cannot carry: " + path.string() +
                " not written";
        return false;
    }
    return guardedWrite(path, error, [&] { return writeGlb(scene(), identity_, path, options_, progress, error); });
}

} // namespace zet::demo
