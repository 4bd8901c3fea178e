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

constexpr std::uint32_t none = noPosition;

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

StructureScan scanStructure(ifc::StepFile const& file)
{
    // Who hangs under whom, by the position of the part's instance in the file: a decomposition wins over a
    // containment, the first relation of a kind over later ones. The table, one slot per instance, is made only
    // when the file relates something: fresh memory costs a page fault per 4 KiB.
    StructureScan scan;
    std::size_t const instances = file.entities.size();
    auto const typeOf = [&file](char const* name) { return file.typeNumber(name).value_or(none); };
    std::uint32_t const aggregates = typeOf("IFCRELAGGREGATES");
    std::uint32_t const contains = typeOf("IFCRELCONTAINEDINSPATIALSTRUCTURE");
    std::uint32_t const projectType = typeOf("IFCPROJECT");
    for (std::uint32_t at = 0; at < instances; ++at) {
        ifc::Entity const& entity = file.entities[at];
        if (entity.complex) {
            continue;
        }
        if (entity.type == projectType && scan.project == none) {
            scan.project = at;
            scan.wholes.try_emplace(at, none);
        } else if ((entity.type == aggregates || entity.type == contains) && entity.parameterCount >= 6) {
            auto const parameters = file.parameters(entity);
            bool const aggregate = entity.type == aggregates;
            ifc::Value const& whole = file.unwrapped(parameters[aggregate ? 4 : 5]);
            std::optional<std::uint32_t> const wholeAt =
                whole.kind == ifc::ValueKind::reference ? file.index.find(whole.reference()) : std::nullopt;
            if (!wholeAt) {
                continue;
            }
            if (scan.up.empty()) {
                scan.up.assign(instances, none);
                scan.byAggregate.assign(instances, false);
            }
            scan.wholes.try_emplace(*wholeAt, none);
            forEachReference(file, parameters[aggregate ? 5 : 4], [&](std::uint64_t part) {
                std::optional<std::uint32_t> const partAt = file.index.find(part);
                if (!partAt) {
                    return;
                }
                if (aggregate ? !scan.byAggregate[*partAt] : scan.up[*partAt] == none) {
                    scan.up[*partAt] = *wholeAt;
                    scan.byAggregate[*partAt] = aggregate;
                }
            });
        }
    }
    return scan;
}

void readStructure(ifc::StepFile const& file, StructureScan scan, std::vector<Product>& products)
{
    // Where each product's instance is, to look its whole up: in a file that relates nothing none is looked up,
    // and 0 stands for "in the file".
    std::size_t const read = products.size();
    std::vector<std::uint32_t> positionOf(read, 0);
    if (!scan.up.empty()) {
        for (std::size_t i = 0; i < read; ++i) {
            positionOf[i] = file.index.find(products[i].expressId).value_or(none);
        }
    }
    // The products that others hang under, by express id: the first of an instance is the one.
    std::unordered_map<std::uint64_t, std::uint32_t*> wholeById;
    for (auto& [at, product] : scan.wholes) {
        wholeById.emplace(file.entities[at].id, &product);
    }
    for (std::uint32_t i = 0; i < read; ++i) {
        if (auto const whole = wholeById.find(products[i].expressId);
            whole != wholeById.end() && *whole->second == none) {
            *whole->second = i;
        }
    }
    // The product of the whole (or project) at `at`, appended with its identity when it is not there yet.
    auto const productOf = [&](std::uint32_t at) -> std::uint32_t {
        std::uint32_t& known = scan.wholes.at(at);
        if (known != none) {
            return known;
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
        p.objectType = attributeText(file, entity, 4);
        known = static_cast<std::uint32_t>(products.size());
        products.push_back(std::move(p));
        positionOf.push_back(at);
        return known;
    };
    std::uint32_t const projectIndex = scan.project != none ? productOf(scan.project) : none;

    // Products appended while this runs are handled in turn, so that the whole chain above each is there.
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        std::uint32_t const at = positionOf[i];
        if (at == none) {
            continue;
        }
        std::uint32_t parent = none;
        if (!scan.up.empty() && scan.up[at] != none) {
            parent = productOf(scan.up[at]);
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
