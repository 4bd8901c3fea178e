#pragma once

#include "Image.h"
#include "SceneTypes.h"

#include <Generate/Draw/ZetDraw.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zet::demo {

/// A decoded image that textured surfaces show, shared by every element that uses it (see scene::Texture).
using TextureImage = scene::Texture;

/// What a back end needs of an element's material, taken out when the element begins (see scene::Material).
using Appearance = scene::Material;

/// The appearance of a material (see scene::metallicRoughness).
inline Appearance appearanceOf(generate::draw::Material const& material)
{
    return scene::metallicRoughness(material);
}

/// What one element handed to a back end, counted as it arrived.
struct ElementStats {
    std::size_t meshes = 0;              ///< `drawTriangulatedFaceSet` calls
    std::size_t triangles = 0;           ///< triangles kept
    std::size_t vertices = 0;            ///< vertices kept
    std::size_t polygons = 0;            ///< `drawPolygon` calls
    std::size_t loops = 0;               ///< loops of the drawn polygons
    std::size_t points = 0;              ///< points of those loops
    std::size_t droppedTriangles = 0;    ///< triangles left out for an index out of range
    std::size_t degenerateTriangles = 0; ///< triangles left out for zero area or a normal without direction
    std::size_t nonFiniteTriangles = 0;  ///< triangles left out for a corner beyond the range of 32-bit floats
    bool droppedNormals = false;         ///< a normal list was left out for not having one entry per vertex
    bool droppedTexCoords = false;       ///< a texture-coordinate list was left out likewise
    bool droppedColors = false;          ///< a vertex colour list was left out likewise
};

/// A drawing target that also takes a colour per vertex with a set (faces of one set in different colours).
class VertexColorTarget {
public:
    /// Draws the set with `colors[v]`, RGBA in [0, 1], as the colour of vertex v.
    virtual void drawColoredTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                                                std::span<std::array<float, 4> const> colors) = 0;

protected:
    ~VertexColorTarget() = default;
};

/// Number of a mesh given to a back end (`DemoBackEnd::addMesh`).
using MeshId = std::uint32_t;

/// Number of an appearance given to a back end (`DemoBackEnd::addAppearance`).
using AppearanceId = std::uint32_t;

/// Number of a group of nodes (see GlbWriter::setIdentity); `noGroup`: none.
using GroupId = std::uint32_t;

/// An instance or node in no group.
inline constexpr GroupId noGroup = 0xFFFFFFFFu;

/// One use of a mesh: where it goes, how it looks, what it is called.
struct Instance {
    MeshId mesh = 0;             ///< from `DemoBackEnd::addMesh`
    AppearanceId appearance = 0; ///< from `DemoBackEnd::addAppearance`
    math::_3d::Matrix world;     ///< mesh coordinates → model coordinates
    std::string name;            ///< shown in viewers
    GroupId group = noGroup;     ///< the group its node hangs under, in back ends that keep groups
    /// When not 0, the name shown is `name` followed by " item " and this number: the many items of one product
    /// then keep one text between them.
    std::uint32_t item = 0;
};

/// Everything a back end was given, in drawing order: the meshes (shared, each once), the appearances they are
/// drawn in (each distinct one once) and the nodes that draw them.
struct Scene {
    /// One thing drawn: an element (its meshes in model coordinates) or an instance (one mesh placed by a matrix).
    struct Node {
        std::uint32_t name = 0;       ///< index in `names` (see nameOf)
        std::uint32_t item = 0;       ///< when not 0, " item " and this number follow the name (see nameOf)
        std::uint32_t appearance = 0; ///< index in `appearances`
        std::uint32_t firstMesh = 0;  ///< its meshes are nodeMeshes[firstMesh, firstMesh + meshCount)
        std::uint32_t meshCount = 0;  ///< number of its meshes
        GroupId group = noGroup;      ///< the group of the instance it draws
        /// Mesh coordinates → model coordinates (rows and translation, as math::_3d::Matrix); absent for an
        /// element, whose meshes are in model coordinates already.
        std::optional<math::_3d::Matrix> world;
    };
    /// An outline drawn by an element: the points of one closed loop, in model coordinates.
    struct Loop {
        std::uint32_t node = 0;               ///< index in `nodes`
        std::vector<math::_3d::Point> points; ///< not empty
    };

    std::vector<std::shared_ptr<Mesh const>> meshes; ///< by MeshId
    std::vector<std::string> meshNames;              ///< by MeshId
    std::vector<Appearance> appearances;             ///< distinct, in order of first use
    std::vector<MeshId> nodeMeshes;                  ///< the nodes' meshes, node after node
    std::vector<Node> nodes;                         ///< in drawing order
    std::vector<Loop> loops;                         ///< in drawing order
    /// The nodes' names, each text once for nodes that follow each other with it (the first is "").
    std::vector<std::string> names{std::string()};

    /// The meshes of `node`.
    [[nodiscard]] std::span<MeshId const> meshesOf(Node const& node) const
    {
        return std::span<MeshId const>(nodeMeshes).subspan(node.firstMesh, node.meshCount);
    }
    /// The name `node` is shown with: its text, with " item N" after it when it has an item number; "" for a name
    /// not in `names`.
    [[nodiscard]] std::string nameOf(Node const& node) const;
    /// The number in `names` of `text` for a node drawn after the others: the last name's when it is the same,
    /// else that of `text` added at the end.
    std::uint32_t nameFor(std::string_view text);
};

/// The common part of the demo's back ends: it records what it is given, checked, as a Scene, which the derived
/// back end writes or renders at the end. Two ways in:
/// - elements, through the library's DrawInterfaceBase: everything drawn between `beginElement` and `endElement`
///   forms one element with one appearance, in model coordinates; drawing outside an element opens an unnamed one;
/// - instances: `addMesh` hands over a mesh in its own coordinates once, `drawInstances` draws it placed by
///   matrices, as often as needed, each time with its own appearance and name. The mesh is shared, never copied, so
///   that a geometry used by many products costs its memory once.
class DemoBackEnd : public generate::draw::DrawInterfaceBase, public VertexColorTarget {
public:
    ~DemoBackEnd() override;

    /// Starts an element; an element still open is ended first.
    void beginElement(Appearance appearance);
    /// Ends the open element, if any.
    void endElement();
    /// The counts of the open element, or of the last one ended.
    [[nodiscard]] ElementStats const& elementStats() const { return stats_; }

    /// Keeps the set as a mesh of the open element, checked by `meshOf` (counted in `elementStats`).
    void drawTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet) final;
    /// As drawTriangulatedFaceSet, with a colour per vertex; a colour list of another length than the vertices is left
    /// out, and values outside [0, 1] are clamped (a NaN becomes 1).
    void drawColoredTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                                        std::span<std::array<float, 4> const> colors) final;
    /// Keeps the loops as outlines of the open element; empty loops are kept out.
    void drawPolygon(std::vector<std::vector<math::_3d::Point>> const& loops,
                     std::optional<SurfaceDrawType> surfaceDrawType) final;

    /// Keeps `mesh` (shared: several back ends may hold the same one) under `name`, to be drawn by `drawInstances`;
    /// answers its number (0, 1, ... in the order of the calls). A null mesh is kept as an empty one.
    MeshId addMesh(std::shared_ptr<Mesh const> mesh, std::string name);
    /// As addMesh for each of `meshes` in order, `names[k]` the name of `meshes[k]`, the lists taken over (made on
    /// a host's threads, a million meshes then cost no allocation each here); answers the first one's number (the
    /// number the next mesh gets when there are none). Lists of different lengths: std::invalid_argument.
    MeshId addMeshes(std::vector<std::shared_ptr<Mesh const>> meshes, std::vector<std::string> names);
    /// Keeps `appearance` for instances; answers its number, the same for an appearance equal to one kept before
    /// (numbers 0, 1, ... in the order of first appearance).
    AppearanceId addAppearance(Appearance const& appearance);
    /// Draws each instance as a node of its own, in order: its mesh placed by its matrix (a mirror is drawn
    /// mirrored, with its faces still turned outward) in its appearance; an open element is ended first. Instances
    /// with an unknown mesh or appearance, or a matrix that is not finite or is singular, are not drawn. Answers how
    /// many were drawn.
    std::size_t drawInstances(std::span<Instance const> instances);
    /// Makes room for `count` more instances, so that instances handed over in slices fill lists made once.
    void reserveInstances(std::size_t count);
    /// As drawInstances; `instances` is left empty.
    std::size_t drawInstances(std::vector<Instance>&& instances);
    /// One instance of `mesh` in `appearance`, as drawInstances draws it; false when it is not drawn.
    bool drawInstance(MeshId mesh, math::_3d::Matrix const& world, Appearance const& appearance, std::string name);

    /// What was drawn so far, or what the recorder named by `drawWhatRecords` was given.
    [[nodiscard]] Scene const& scene() const { return recorder_ != nullptr ? recorder_->scene() : scene_; }

    /// From now on this back end draws what `recorder` is given, not what it is given itself: a host handing the
    /// same calls to several back ends gives them to one, and the others follow it, so that a scene of a million
    /// instances is held once. `recorder` must outlive this back end's drawing; null: its own scene again. A
    /// recorder that follows another is not allowed (std::invalid_argument), nor is the back end itself.
    void drawWhatRecords(DemoBackEnd const* recorder);

protected:
    /// With `keepsInstanceNames` false, the nodes of instances get no name (a back end that shows none need not
    /// hold a string per instance).
    explicit DemoBackEnd(bool keepsInstanceNames = true) : keepsInstanceNames_(keepsInstanceNames) {}

private:
    void draw(generate::draw::TriangulatedFaceSetOpenGL const& faceSet, std::span<std::array<float, 4> const> colors);
    template <class Instances> std::size_t drawAll(Instances& instances);

    Scene scene_;
    using AppearanceKey = std::tuple<std::string, float, float, float, float, float, float, bool, TextureImage const*>;
    std::map<AppearanceKey, AppearanceId> appearanceIndices_;
    ElementStats stats_;
    bool open_ = false;
    std::size_t unnamed_ = 0;
    bool keepsInstanceNames_ = true;
    DemoBackEnd const* recorder_ = nullptr;
};

} // namespace zet::demo
