#pragma once

#include "Ifc/Step/StepFile.h"
#include "Scene/ZetScene.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zet::scene {

/// No instance or product: a free slot of StructureScan.
constexpr std::uint32_t noPosition = UINT32_MAX;

/// The file's spatial structure and decompositions by instance position, read before the products are.
struct StructureScan {
    /// The first IfcProject's position; `noPosition` when the file has none.
    std::uint32_t project = noPosition;
    /// Per instance position, its whole: the whole of its first IfcRelAggregates, else the structure of its first
    /// IfcRelContainedInSpatialStructure, else `noPosition`. Empty when the file relates nothing.
    std::vector<std::uint32_t> up;
    /// Per instance position, whether `up` comes from an IfcRelAggregates (which a containment never replaces).
    std::vector<bool> byAggregate;
    /// The positions of the wholes and the project; each a product index once readStructure knows it, else
    /// `noPosition`. Its size bounds the objects readStructure appends.
    std::unordered_map<std::uint32_t, std::uint32_t> wholes;
};

/// Reads the relations of the structure (IfcRelAggregates, IfcRelContainedInSpatialStructure) and the project.
StructureScan scanStructure(ifc::StepFile const& file);

/// Fills the parent of every product, and appends the objects they hang under (at most `scan.wholes.size()`:
/// reserving that room keeps `products` where it is): an object's parent is its whole in an IfcRelAggregates, else
/// the spatial element of its IfcRelContainedInSpatialStructure, else the file's first IfcProject (for the project
/// itself: none). Objects above are read with their identity (class, GlobalId, Name, ObjectType) and no instances.
/// A chain that loops is cut where it comes back, the object there hung under the project; references to missing
/// or complex instances are ignored.
void readStructure(ifc::StepFile const& file, StructureScan scan, std::vector<Product>& products);

/// The file's first IfcMapConversion (or IfcMapConversionScaled) with the IfcProjectedCRS it targets; absent when it
/// has none. Numbers that are absent or not numbers keep their defaults.
std::optional<Georeference> readGeoreference(ifc::StepFile const& file);

/// The property sets (IfcPropertySet with single, enumerated and list values) and quantities (IfcElementQuantity)
/// that IfcRelDefinesByProperties relates to the products, each set once, in order of first use; adds their indices
/// to each product's `propertySets`, in the order of the relations in the file.
std::vector<PropertySet> readProperties(ifc::StepFile const& file, std::vector<Product>& products);

/// The value of attribute `index` of `entity` as a text (decoded string; the raw text of an enumeration); empty when
/// the entity has no such attribute or it holds something else.
std::string attributeText(ifc::StepFile const& file, ifc::Entity const& entity, std::size_t index);

} // namespace zet::scene
