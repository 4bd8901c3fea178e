/*
 * Turns drawing calls into a Scene of flat lists that refer to each other by index. Triangle sets
 * and polygons go to the open element, whose node is the last in the list; instances become nodes
 * with one mesh and a matrix. A node's meshes are a run in nodeMeshes, so meshes for one node must
 * arrive before the next node is added. Appearances and names are stored once where they repeat,
 * and nodes hold their numbers.
 */
#include "DemoBackEnd.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace zet::demo {

// For example, name "Bolt" with item 7 gives "Bolt item 7". An index past the list counts as an
// empty text, and the item suffix still follows it.
std::string Scene::nameOf(Node const& node) const
{
    std::string name = node.name < names.size() ? names[node.name] : std::string();
    if (node.item != 0) {
        name += " item " + std::to_string(node.item);
    }
    return name;
}

// Compares with the last name alone, so no search is needed: the texts A, A, B, A add three
// entries. The list starts with "", so back() has something to read and an empty first name gets
// 0.
std::uint32_t Scene::nameFor(std::string_view text)
{
    if (names.back() != text) {
        names.emplace_back(text);
    }
    return static_cast<std::uint32_t>(names.size() - 1);
}

DemoBackEnd::~DemoBackEnd() = default;

void DemoBackEnd::drawWhatRecords(DemoBackEnd const* recorder)
{
    // A recorder follows none, so that no chain of back ends can loop.
    if (recorder == this || (recorder != nullptr && recorder->recorder_ != nullptr)) {
        throw std::invalid_argument("a back end cannot follow itself, nor one that follows another");
    }
    recorder_ = recorder;
}

AppearanceId DemoBackEnd::addAppearance(Appearance const& appearance)
{
    // The texture is compared by address: equal pictures held in two objects give two appearances.
    AppearanceKey const key{appearance.name,      appearance.color[0],    appearance.color[1],
                            appearance.color[2],  appearance.opacity,     appearance.metallic,
                            appearance.roughness, appearance.doubleSided, appearance.texture.get()};
    // The number is the list's size before the push, so the map and the list must grow together.
    auto const [it, inserted] =
        appearanceIndices_.try_emplace(key, static_cast<std::uint32_t>(scene_.appearances.size()));
    if (inserted) {
        scene_.appearances.push_back(appearance);
    }
    return it->second;
}

void DemoBackEnd::beginElement(Appearance appearance)
{
    endElement();
    if (appearance.name.empty()) {
        appearance.name = "element " + std::to_string(++unnamed_); // files and printouts want a name
    }
    Scene::Node node;
    node.name = scene_.nameFor(appearance.name);
    node.appearance = addAppearance(appearance);
    // The run starts empty at the end of the list: with 5 entries there, two sets drawn next make
    // it [5, 7).
    node.firstMesh = static_cast<std::uint32_t>(scene_.nodeMeshes.size());
    scene_.nodes.push_back(std::move(node));
    // Reset here rather than in endElement, so the counts can still be read after the element is
    // closed.
    stats_ = {};
    open_ = true;
}

void DemoBackEnd::endElement()
{
    open_ = false;
}

void DemoBackEnd::drawTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet)
{
    draw(faceSet, {});
}

void DemoBackEnd::drawColoredTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                                                 std::span<std::array<float, 4> const> colors)
{
    draw(faceSet, colors);
}

void DemoBackEnd::draw(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                       std::span<std::array<float, 4> const> colors)
{
    if (!open_) {
        beginElement(Appearance{});
    }
    MeshStats checks;
    MeshView view = viewOf(faceSet);
    view.colors = colors;
    auto mesh = std::make_shared<Mesh const>(meshOf(view, {}, checks));
    ++stats_.meshes;
    stats_.triangles += mesh->triangles.size();
    stats_.vertices += mesh->positions.size();
    stats_.droppedTriangles += checks.droppedTriangles;
    stats_.degenerateTriangles += checks.degenerateTriangles;
    stats_.nonFiniteTriangles += checks.nonFiniteTriangles;
    stats_.droppedNormals = stats_.droppedNormals || checks.droppedNormals;
    stats_.droppedTexCoords = stats_.droppedTexCoords || checks.droppedTexCoords;
    stats_.droppedColors = stats_.droppedColors || checks.droppedColors;
    // A set with no triangle left is counted above but adds no mesh to the scene.
    if (mesh->triangles.empty()) {
        return;
    }
    // The reference stays valid through addMesh, which grows the mesh lists and not the nodes.
    Scene::Node& node = scene_.nodes.back();
    MeshId const id = addMesh(std::move(mesh), scene_.names[node.name]);
    scene_.nodeMeshes.push_back(id);
    ++node.meshCount;
}

void DemoBackEnd::drawPolygon(std::vector<std::vector<math::_3d::Point>> const& loops,
                              std::optional<SurfaceDrawType> /*surfaceDrawType*/)
{
    if (!open_) {
        beginElement(Appearance{});
    }
    ++stats_.polygons;
    // An element is open here, so there is a last node and the subtraction cannot wrap.
    auto const node = static_cast<std::uint32_t>(scene_.nodes.size() - 1);
    for (auto const& loop : loops) {
        if (!loop.empty()) {
            ++stats_.loops;
            stats_.points += loop.size();
            scene_.loops.push_back({node, loop});
        }
    }
}

MeshId DemoBackEnd::addMesh(std::shared_ptr<Mesh const> mesh, std::string name)
{
    scene_.meshes.push_back(mesh ? std::move(mesh) : std::make_shared<Mesh const>());
    scene_.meshNames.push_back(std::move(name));
    return static_cast<MeshId>(scene_.meshes.size() - 1);
}

MeshId DemoBackEnd::addMeshes(std::vector<std::shared_ptr<Mesh const>> meshes, std::vector<std::string> names)
{
    if (meshes.size() != names.size()) {
        throw std::invalid_argument("addMeshes: " + std::to_string(meshes.size()) + " meshes but " +
                                    std::to_string(names.size()) + " names");
    }
    auto const first = static_cast<MeshId>(scene_.meshes.size());
    // Nulls are replaced before the lists are joined, so both branches below store real meshes.
    for (std::shared_ptr<Mesh const>& mesh : meshes) {
        if (!mesh) {
            mesh = std::make_shared<Mesh const>();
        }
    }
    // With nothing held yet, the whole lists are taken over; otherwise their entries are moved to
    // the end. With 3 meshes held, two more become 3 and 4, and 3 is returned.
    if (scene_.meshes.empty()) {
        scene_.meshes = std::move(meshes);
        scene_.meshNames = std::move(names);
    } else {
        scene_.meshes.insert(scene_.meshes.end(), std::make_move_iterator(meshes.begin()),
                             std::make_move_iterator(meshes.end()));
        scene_.meshNames.insert(scene_.meshNames.end(), std::make_move_iterator(names.begin()),
                                std::make_move_iterator(names.end()));
    }
    return first;
}

template <class Instances> std::size_t DemoBackEnd::drawAll(Instances& instances)
{
    // Were an element left open, the next set drawn would be added to the last instance's node.
    endElement();
    // Lists grown by half again at least: instances handed over in slices cost no copy per slice.
    if (scene_.nodes.capacity() < scene_.nodes.size() + instances.size()) {
        // With 1000 nodes in full lists, a slice of 10 makes room for 500 more.
        reserveInstances(std::max(instances.size(), scene_.nodes.size() / 2));
    }
    std::size_t drawn = 0;
    for (auto& instance : instances) {
        // A skipped instance leaves no node or name behind, so the result can be less than the
        // number given.
        if (instance.mesh >= scene_.meshes.size() || instance.appearance >= scene_.appearances.size() ||
            !isPlaceable(instance.world)) {
            continue;
        }
        Scene::Node node;
        // Without names, the node keeps name 0 and item 0, which nameOf shows as "".
        if (keepsInstanceNames_) {
            node.name = scene_.nameFor(instance.name);
            node.item = instance.item;
        }
        node.appearance = instance.appearance;
        node.firstMesh = static_cast<std::uint32_t>(scene_.nodeMeshes.size());
        node.meshCount = 1;
        node.world = instance.world;
        node.group = instance.group;
        scene_.nodeMeshes.push_back(instance.mesh);
        scene_.nodes.push_back(std::move(node));
        ++drawn;
    }
    return drawn;
}

void DemoBackEnd::reserveInstances(std::size_t count)
{
    scene_.nodes.reserve(scene_.nodes.size() + count);
    scene_.nodeMeshes.reserve(scene_.nodeMeshes.size() + count);
}

std::size_t DemoBackEnd::drawInstances(std::span<Instance const> instances)
{
    return drawAll(instances);
}

std::size_t DemoBackEnd::drawInstances(std::vector<Instance>&& instances)
{
    std::size_t const drawn = drawAll(instances);
    // Clearing keeps the vector's capacity, so the caller can fill it again for the next slice.
    instances.clear();
    return drawn;
}

bool DemoBackEnd::drawInstance(MeshId mesh, math::_3d::Matrix const& world, Appearance const& appearance,
                               std::string name)
{
    // The appearance is registered first, so it stays in the scene even when the instance is then
    // refused.
    Instance const instance{mesh, addAppearance(appearance), world, std::move(name)};
    return drawInstances(std::span(&instance, 1)) == 1;
}

} // namespace zet::demo
