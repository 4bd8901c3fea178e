#include "SceneHandOver.h"

#include "Ifc/Step/StepString.h"

#include <Scene/IfcMapping.h>

#include <chrono>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zet::demo {

std::string productIdentity(scene::Product const& product)
{
    return ifc::shortenedText(product.ifcClass) + " #" + std::to_string(product.expressId);
}

std::string productLabel(scene::Product const& product)
{
    std::string text = productIdentity(product);
    if (!product.name.empty()) {
        text += " '" + ifc::shortenedText(product.name, scene::shownNameBytes) + "'";
    }
    return text;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr demo::MeshId notDrawn = std::numeric_limits<demo::MeshId>::max();

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The scene's extras: where the model stands (origin shift, unit, georeference).
demo::GlbExtras sceneExtras(scene::Scene const& scene)
{
    demo::GlbExtras extras{{"originShift", std::vector<double>{scene.originShift.x, scene.originShift.y,
                                                               scene.originShift.z}},
                           {"lengthUnitInMetres", scene.lengthUnitInMetres},
                           {"schema", scene.schema}};
    if (scene.georeference) {
        scene::Georeference const& g = *scene.georeference;
        extras.push_back({"georeference",
                          demo::GlbExtras{{"eastings", g.eastings},
                                          {"northings", g.northings},
                                          {"orthogonalHeight", g.orthogonalHeight},
                                          {"xAxisAbscissa", g.xAxisAbscissa},
                                          {"xAxisOrdinate", g.xAxisOrdinate},
                                          {"scale", g.scale},
                                          {"crsName", g.crsName},
                                          {"geodeticDatum", g.geodeticDatum},
                                          {"verticalDatum", g.verticalDatum},
                                          {"mapProjection", g.mapProjection},
                                          {"mapZone", g.mapZone},
                                          {"mapUnit", g.mapUnit}}});
    }
    return extras;
}

// The groups of the .glb: one for each product with something drawn and for each object above one (the spatial
// structure, aggregates), and for the project, numbered in product order; answers each product's (noGroup: none).
std::vector<demo::GroupId> groupNumbers(scene::Scene const& scene)
{
    std::size_t const count = scene.products.size();
    std::vector<bool> needed(count, false);
    for (scene::Instance const& instance : scene.instances) {
        needed[instance.product] = needed[instance.product] || instance.status == scene::InstanceStatus::drawn;
    }
    for (std::size_t p = 0; p < count; ++p) {
        if (!scene.products[p].parent && scene.products[p].ifcClass == "IFCPROJECT") {
            needed[p] = true;
        }
        if (!needed[p]) {
            continue;
        }
        std::size_t steps = 0; // the scene's chains end; bounded all the same
        for (auto up = scene.products[p].parent; up && !needed[*up] && steps++ < count;
             up = scene.products[*up].parent) {
            needed[*up] = true;
        }
    }
    std::vector<demo::GroupId> groupOf(count, demo::noGroup);
    demo::GroupId next = 0;
    for (std::size_t p = 0; p < count; ++p) {
        groupOf[p] = needed[p] ? next++ : demo::noGroup;
    }
    return groupOf;
}

// The groups of the products in `groupOf`, each hung under its parent's, with the product's identity as extras; a
// product drawn by one item and holding no others becomes that item's node (its name is the item's), the others are
// named by class and number when their items carry the name already, else with the name. And the scene's extras.
demo::GlbIdentity linkedGroups(scene::Scene const& scene, std::vector<demo::GroupId> const& groupOf)
{
    std::size_t const count = scene.products.size();
    std::vector<std::uint32_t> drawnItems(count, 0);
    std::vector<bool> holdsGroups(count, false);
    for (scene::Instance const& instance : scene.instances) {
        drawnItems[instance.product] += instance.status == scene::InstanceStatus::drawn ? 1 : 0;
    }
    demo::GlbIdentity glb;
    for (std::size_t p = 0; p < count; ++p) {
        if (groupOf[p] == demo::noGroup) {
            continue;
        }
        glb.groups.emplace_back().product = &scene.products[p];
        if (auto const parent = scene.products[p].parent) {
            glb.groups.back().parent = groupOf[*parent];
            holdsGroups[*parent] = true;
        }
    }
    for (std::size_t p = 0; p < count; ++p) {
        if (groupOf[p] == demo::noGroup) {
            continue;
        }
        demo::GlbGroup& group = glb.groups[groupOf[p]];
        scene::Product const& product = scene.products[p];
        group.onInstance = drawnItems[p] == 1 && !holdsGroups[p];
        if (!group.onInstance) {
            group.name = product.instanceCount > 0 ? productIdentity(product) : productLabel(product);
        }
    }
    glb.sceneExtras = sceneExtras(scene);
    return glb;
}

// Hands the meshes with something to draw to the back ends, numbered in scene order; answers each scene mesh's
// number (`notDrawn`: none) and sets its times. The lists are made on the threads: a name of this length is an
// allocation each, a million of which took most of a second on one.
std::vector<demo::MeshId> handOverMeshes(scene::Scene const& scene, std::span<DemoBackEnd* const> backEnds,
                                         std::vector<scene::StageTimes>& times, unsigned threads)
{
    std::vector<demo::MeshId> meshIds(scene.meshes.size(), notDrawn);
    std::vector<std::uint32_t> drawn; // scene meshes in order of their numbers
    for (std::size_t i = 0; i < scene.meshes.size(); ++i) {
        times[i] = scene.meshes[i].times;
        if (scene.meshes[i].mesh) {
            drawn.push_back(static_cast<std::uint32_t>(i));
        }
    }
    std::vector<std::shared_ptr<scene::Mesh const>> meshes(drawn.size());
    std::vector<std::string> names(drawn.size());
    // A few thousand meshes are copied sooner than threads start (and take no memory of arenas of their own).
    constexpr std::size_t onThreadsFrom = std::size_t{1} << 14;
    demo::parallelFor(drawn.size(), drawn.size() < onThreadsFrom ? 1U : threads, [&](std::size_t k, unsigned) {
        auto const start = Clock::now();
        scene::MeshInfo const& info = scene.meshes[drawn[k]];
        meshes[k] = info.mesh;
        names[k] = info.source;
        times[drawn[k]].add(scene::MeshStage::draw, millisecondsSince(start));
    });
    for (std::size_t b = 0; b < backEnds.size(); ++b) {
        demo::MeshId first = 0;
        if (b + 1 == backEnds.size()) {
            first = backEnds[b]->addMeshes(std::move(meshes), std::move(names));
        } else {
            first = backEnds[b]->addMeshes(meshes, names);
        }
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            meshIds[drawn[k]] = first + static_cast<demo::MeshId>(k);
        }
    }
    return meshIds;
}

} // namespace

HandedOver handOver(scene::Scene const& scene, std::span<DemoBackEnd* const> backEnds, GlbWriter* glb, unsigned threads)
{
    HandedOver handed;
    handed.meshTimes.resize(scene.meshes.size());
    std::vector<demo::MeshId> meshIds = handOverMeshes(scene, backEnds, handed.meshTimes, threads);
    std::vector<demo::AppearanceId> appearanceIds(scene.materials.size(), 0);
    for (std::size_t m = 0; m < scene.materials.size(); ++m) {
        for (demo::DemoBackEnd* const backEnd : backEnds) {
            appearanceIds[m] = backEnd->addAppearance(scene.materials[m]);
        }
    }

    auto const start = Clock::now();
    // The identity goes into the .glb only.
    bool const identified = glb != nullptr;
    std::vector<demo::GroupId> const groupOf =
        identified ? groupNumbers(scene) : std::vector<demo::GroupId>(scene.products.size(), demo::noGroup);
    // Handed over a slice at a time, so that the back ends' copy is the only one of a million instances.
    constexpr std::size_t slice = std::size_t{1} << 16;
    std::vector<demo::Instance> instances;
    for (demo::DemoBackEnd* const backEnd : backEnds) {
        backEnd->reserveInstances(scene.instances.size());
    }
    for (std::size_t first = 0; first < scene.instances.size(); first += slice) {
        instances.assign(std::min(slice, scene.instances.size() - first), demo::Instance{});
        demo::parallelFor(instances.size(), threads, [&](std::size_t k, unsigned) {
            scene::Instance const& from = scene.instances[first + k];
            demo::Instance& to = instances[k];
            if (from.status == scene::InstanceStatus::nothingToDraw) {
                to.mesh = notDrawn; // drawn by no back end
                return;
            }
            scene::Product const& product = scene.products[from.product];
            auto const i = static_cast<std::uint32_t>(first + k - product.firstInstance);
            to.mesh = meshIds[from.mesh];
            to.appearance = appearanceIds[from.material];
            to.world = from.world;
            to.group = groupOf[from.product];
            // The name goes into the output once, with the first item; the others are told by type and number (a
            // back end keeps a text that follows itself once).
            to.name = product.instanceCount == 1 || i == 0 ? productLabel(product) : productIdentity(product);
            to.item = product.instanceCount == 1 ? 0 : i + 1;
        });
        for (demo::DemoBackEnd* const backEnd : backEnds) {
            backEnd->drawInstances(std::span<demo::Instance const>(instances));
        }
    }
    if (identified) {
        glb->setIdentity(linkedGroups(scene, groupOf));
    }
    handed.placeMs = scene.times.place + millisecondsSince(start);
    return handed;
}

bool writeSceneGlb(scene::Scene const& scene, std::filesystem::path const& path, bool flatten, unsigned threads,
                   std::string& error)
{
    threads = threads == 0 ? defaultThreadCount() : threads;
    GlbWriter glb(GlbOptions{flatten, threads, gpuInstancesFrom, false, 0});
    DemoBackEnd* const backEnds[] = {&glb};
    handOver(scene, backEnds, &glb, threads);
    return glb.write(path, error);
}

} // namespace zet::demo
