#include "DemoBackEnd.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <type_traits>
#include <utility>

namespace zet::demo {

DemoBackEnd::~DemoBackEnd() = default;

AppearanceId DemoBackEnd::addAppearance(Appearance const& appearance)
{
    AppearanceKey const key{appearance.name,      appearance.color[0],    appearance.color[1],
                            appearance.color[2],  appearance.opacity,     appearance.metallic,
                            appearance.roughness, appearance.doubleSided, appearance.texture.get()};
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
    node.name = appearance.name;
    node.appearance = addAppearance(appearance);
    node.firstMesh = static_cast<std::uint32_t>(scene_.nodeMeshes.size());
    scene_.nodes.push_back(std::move(node));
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
    if (mesh->triangles.empty()) {
        return;
    }
    Scene::Node& node = scene_.nodes.back();
    MeshId const id = addMesh(std::move(mesh), node.name);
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

template <class Instances> std::size_t DemoBackEnd::drawAll(Instances& instances)
{
    endElement();
    scene_.nodes.reserve(scene_.nodes.size() + instances.size());
    scene_.nodeMeshes.reserve(scene_.nodeMeshes.size() + instances.size());
    std::size_t drawn = 0;
    for (auto& instance : instances) {
        if (instance.mesh >= scene_.meshes.size() || instance.appearance >= scene_.appearances.size() ||
            !isPlaceable(instance.world)) {
            continue;
        }
        Scene::Node node;
        if (!keepsInstanceNames_) {
            // left empty
        } else if constexpr (std::is_const_v<std::remove_reference_t<decltype(instance)>>) {
            node.name = instance.name;
        } else {
            node.name = std::move(instance.name);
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

std::size_t DemoBackEnd::drawInstances(std::span<Instance const> instances)
{
    return drawAll(instances);
}

std::size_t DemoBackEnd::drawInstances(std::vector<Instance>&& instances)
{
    std::size_t const drawn = drawAll(instances);
    instances.clear();
    return drawn;
}

bool DemoBackEnd::drawInstance(MeshId mesh, math::_3d::Matrix const& world, Appearance const& appearance,
                               std::string name)
{
    Instance const instance{mesh, addAppearance(appearance), world, std::move(name)};
    return drawInstances(std::span(&instance, 1)) == 1;
}

} // namespace zet::demo
