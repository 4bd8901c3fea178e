#include "DemoBackEnd.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zet::demo {

namespace {

float unitInterval(float value, float fallback)
{
    if (std::isnan(value)) {
        return fallback;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

Appearance appearanceOf(generate::draw::Material const& material)
{
    // Structured binding: the colour record is three floats, whatever its members are called.
    auto const& [red, green, blue] = material.getSurfaceColor();
    Appearance appearance;
    appearance.color = {unitInterval(red, 0.5f), unitInterval(green, 0.5f), unitInterval(blue, 0.5f)};
    appearance.opacity = unitInterval(material.getOpacity().value_or(1.0f), 1.0f);
    appearance.name = material.getName();
    return appearance;
}

DemoBackEnd::~DemoBackEnd() = default;

AppearanceId DemoBackEnd::addAppearance(Appearance const& appearance)
{
    auto const key =
        std::tuple{appearance.name, appearance.color[0], appearance.color[1], appearance.color[2], appearance.opacity};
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
    if (!open_) {
        beginElement(Appearance{});
    }
    MeshStats checks;
    auto mesh = std::make_shared<Mesh const>(meshOf(viewOf(faceSet), {}, checks));
    ++stats_.meshes;
    stats_.triangles += mesh->triangles.size();
    stats_.vertices += mesh->positions.size();
    stats_.droppedTriangles += checks.droppedTriangles;
    stats_.degenerateTriangles += checks.degenerateTriangles;
    stats_.droppedNormals = stats_.droppedNormals || checks.droppedNormals;
    stats_.droppedTexCoords = stats_.droppedTexCoords || checks.droppedTexCoords;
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

std::size_t DemoBackEnd::drawInstances(std::span<Instance const> instances)
{
    endElement();
    scene_.nodes.reserve(scene_.nodes.size() + instances.size());
    scene_.nodeMeshes.reserve(scene_.nodeMeshes.size() + instances.size());
    std::size_t drawn = 0;
    for (Instance const& instance : instances) {
        if (instance.mesh >= scene_.meshes.size() || instance.appearance >= scene_.appearances.size() ||
            !isPlaceable(instance.world)) {
            continue;
        }
        Scene::Node node;
        node.name = instance.name;
        node.appearance = instance.appearance;
        node.firstMesh = static_cast<std::uint32_t>(scene_.nodeMeshes.size());
        node.meshCount = 1;
        node.world = instance.world;
        scene_.nodeMeshes.push_back(instance.mesh);
        scene_.nodes.push_back(std::move(node));
        ++drawn;
    }
    return drawn;
}

bool DemoBackEnd::drawInstance(MeshId mesh, math::_3d::Matrix const& world, Appearance const& appearance,
                               std::string name)
{
    Instance const instance{mesh, addAppearance(appearance), world, std::move(name)};
    return drawInstances(std::span(&instance, 1)) == 1;
}

} // namespace zet::demo
