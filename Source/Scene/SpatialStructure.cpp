#include "Scene/SceneReadersPrivate.h"

#include <cstdint>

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

std::size_t mostStructureObjects(ifc::StepFile const& file)
{
    std::uint32_t const aggregates = file.typeNumber("IFCRELAGGREGATES").value_or(none);
    std::uint32_t const contains = file.typeNumber("IFCRELCONTAINEDINSPATIALSTRUCTURE").value_or(none);
    // Distinct wholes: some files relate each element on its own, to a handful of storeys.
    std::vector<bool> whole(file.entities.size(), false);
    std::size_t wholes = 0;
    for (ifc::Entity const& entity : file.entities) {
        if (entity.complex || (entity.type != aggregates && entity.type != contains) || entity.parameterCount < 6) {
            continue;
        }
        ifc::Value const& value = file.unwrapped(file.parameters(entity)[entity.type == aggregates ? 4 : 5]);
        std::optional<std::uint32_t> const at =
            value.kind == ifc::ValueKind::reference ? file.index.find(value.reference()) : std::nullopt;
        if (at && !whole[*at]) {
            whole[*at] = true;
            ++wholes;
        }
    }
    return wholes + 1;
}

void readStructure(ifc::StepFile const& file, std::vector<Product>& products)
{
    // Who hangs under whom, by the position of the part's instance in the file: a decomposition wins over a
    // containment, the first relation over later ones. Flat tables, one entry per instance: no lookup per product.
    std::size_t const instances = file.entities.size();
    std::vector<std::uint32_t> aggregatedIn(instances, none);
    std::vector<std::uint32_t> containedIn(instances, none);
    std::uint32_t project = none;
    auto const typeOf = [&file](char const* name) { return file.typeNumber(name).value_or(none); };
    std::uint32_t const aggregates = typeOf("IFCRELAGGREGATES");
    std::uint32_t const contains = typeOf("IFCRELCONTAINEDINSPATIALSTRUCTURE");
    std::uint32_t const projectType = typeOf("IFCPROJECT");
    for (std::uint32_t at = 0; at < instances; ++at) {
        ifc::Entity const& entity = file.entities[at];
        if (entity.complex) {
            continue;
        }
        if (entity.type == projectType && project == none) {
            project = at;
        } else if ((entity.type == aggregates || entity.type == contains) && entity.parameterCount >= 6) {
            auto const parameters = file.parameters(entity);
            bool const aggregate = entity.type == aggregates;
            ifc::Value const& whole = file.unwrapped(parameters[aggregate ? 4 : 5]);
            std::optional<std::uint32_t> const wholeAt =
                whole.kind == ifc::ValueKind::reference ? file.index.find(whole.reference()) : std::nullopt;
            if (!wholeAt) {
                continue;
            }
            auto& table = aggregate ? aggregatedIn : containedIn;
            forEachReference(file, parameters[aggregate ? 5 : 4], [&](std::uint64_t part) {
                if (std::optional<std::uint32_t> const partAt = file.index.find(part); partAt && table[*partAt] == none) {
                    table[*partAt] = *wholeAt;
                }
            });
        }
    }

    // Product index by instance position.
    std::vector<std::uint32_t> productAt(instances, none);
    std::vector<std::uint32_t> positionOf(products.size(), none);
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        if (std::optional<std::uint32_t> const at = file.index.find(products[i].expressId)) {
            positionOf[i] = *at;
            if (productAt[*at] == none) {
                productAt[*at] = i;
            }
        }
    }
    // The product of the instance at `at`, appended with its identity when it is not there yet.
    auto const productOf = [&](std::uint32_t at) -> std::uint32_t {
        if (productAt[at] != none) {
            return productAt[at];
        }
        ifc::Entity const& entity = file.entities[at];
        if (entity.complex) {
            return none;
        }
        Product p;
        p.expressId = entity.id;
        p.ifcClass = std::string(file.typeName(entity));
        p.globalId = attributeText(file, entity, 0);
        p.name = attributeText(file, entity, 2);
        auto const index = static_cast<std::uint32_t>(products.size());
        products.push_back(std::move(p));
        positionOf.push_back(at);
        productAt[at] = index;
        return index;
    };
    std::uint32_t const projectIndex = project != none ? productOf(project) : none;

    // Products appended while this runs are handled in turn, so that the whole chain above each is there.
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        std::uint32_t const at = positionOf[i];
        if (at == none) {
            continue;
        }
        if (!products[i].isType) {
            products[i].objectType = attributeText(file, file.entities[at], 4);
        }
        std::uint32_t parent = none;
        if (aggregatedIn[at] != none) {
            parent = productOf(aggregatedIn[at]);
        } else if (containedIn[at] != none) {
            parent = productOf(containedIn[at]);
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
