#include "Scene/SceneReadersPrivate.h"

#include <cstdint>
#include <unordered_map>

namespace zet::scene {

std::string attributeText(ifc::StepFile const& file, ifc::Entity const& entity, std::size_t index)
{
    if (entity.complex || index >= entity.parameterCount) {
        return {};
    }
    ifc::Value const& value = file.unwrapped(file.parameters(entity)[index]);
    if (value.kind == ifc::ValueKind::string) {
        return file.text(value);
    }
    return std::string(file.rawText(value));
}

namespace {

constexpr std::uint32_t none = UINT32_MAX;

// The ids a parameter lists (or the one it references).
template <class Visit> void forEachReference(ifc::StepFile const& file, ifc::Value const& value, Visit&& visit)
{
    ifc::Value const& v = file.unwrapped(value);
    if (v.kind == ifc::ValueKind::reference) {
        visit(v.reference());
    } else if (v.kind == ifc::ValueKind::list) {
        for (ifc::Value const& element : file.elements(v)) {
            if (element.kind == ifc::ValueKind::reference) {
                visit(element.reference());
            }
        }
    }
}

} // namespace

void readStructure(ifc::StepFile const& file, std::vector<Product>& products)
{
    // Who hangs under whom, by id: a decomposition wins over a containment, the first relation over later ones.
    std::unordered_map<std::uint64_t, std::uint64_t> aggregatedIn;
    std::unordered_map<std::uint64_t, std::uint64_t> containedIn;
    std::uint64_t project = 0;
    auto const typeOf = [&file](char const* name) { return file.typeNumber(name).value_or(none); };
    std::uint32_t const aggregates = typeOf("IFCRELAGGREGATES");
    std::uint32_t const contains = typeOf("IFCRELCONTAINEDINSPATIALSTRUCTURE");
    std::uint32_t const projectType = typeOf("IFCPROJECT");
    for (ifc::Entity const& entity : file.entities) {
        if (entity.complex) {
            continue;
        }
        if (entity.type == projectType && project == 0) {
            project = entity.id;
        } else if ((entity.type == aggregates || entity.type == contains) && entity.parameterCount >= 6) {
            auto const parameters = file.parameters(entity);
            bool const aggregate = entity.type == aggregates;
            ifc::Value const& whole = file.unwrapped(parameters[aggregate ? 4 : 5]);
            if (whole.kind != ifc::ValueKind::reference) {
                continue;
            }
            auto& map = aggregate ? aggregatedIn : containedIn;
            forEachReference(file, parameters[aggregate ? 5 : 4],
                             [&](std::uint64_t part) { map.try_emplace(part, whole.reference()); });
        }
    }

    std::unordered_map<std::uint64_t, std::uint32_t> indexOf;
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        indexOf.try_emplace(products[i].expressId, i);
    }
    // The product of id `id`, appended with its identity when it is not there yet; none for a missing instance.
    auto const productOf = [&](std::uint64_t id) -> std::uint32_t {
        if (auto const found = indexOf.find(id); found != indexOf.end()) {
            return found->second;
        }
        ifc::Entity const* entity = file.find(id);
        if (entity == nullptr || entity->complex) {
            return none;
        }
        Product p;
        p.expressId = id;
        p.ifcClass = std::string(file.typeName(*entity));
        p.globalId = attributeText(file, *entity, 0);
        p.name = attributeText(file, *entity, 2);
        auto const index = static_cast<std::uint32_t>(products.size());
        products.push_back(std::move(p));
        indexOf.emplace(id, index);
        return index;
    };
    std::uint32_t const projectIndex = project != 0 ? productOf(project) : none;

    // Products appended while this runs are handled in turn, so that the whole chain above each is there.
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        std::uint64_t const id = products[i].expressId;
        if (!products[i].isType) {
            if (ifc::Entity const* entity = file.find(id)) {
                products[i].objectType = attributeText(file, *entity, 4);
            }
        }
        std::uint32_t parent = none;
        if (auto const up = aggregatedIn.find(id); up != aggregatedIn.end()) {
            parent = productOf(up->second);
        } else if (auto const in = containedIn.find(id); in != containedIn.end()) {
            parent = productOf(in->second);
        }
        if (parent == none && i != projectIndex) {
            parent = projectIndex;
        }
        if (parent != none && parent != i) {
            products[i].parent = parent;
        }
    }

    // The project stands above everything, whatever a file relates it to, so that hanging under it closes no loop.
    if (projectIndex != none) {
        products[projectIndex].parent.reset();
    }
    // Cut loops: walk up from each object, marking the walk; coming back onto it means a loop.
    std::vector<std::uint32_t> seenBy(products.size(), none);
    std::vector<bool> settled(products.size(), false);
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        std::uint32_t at = i;
        while (!settled[at]) {
            seenBy[at] = i;
            std::optional<std::uint32_t> const up = products[at].parent;
            if (!up) {
                break;
            }
            if (seenBy[*up] == i) { // a loop: hang `at` under the project instead
                products[at].parent = projectIndex == none ? std::nullopt : std::optional<std::uint32_t>(projectIndex);
                break;
            }
            at = *up;
        }
        for (std::uint32_t walk = i; !settled[walk];) {
            settled[walk] = true;
            if (!products[walk].parent) {
                break;
            }
            walk = *products[walk].parent;
        }
    }
}

} // namespace zet::scene
