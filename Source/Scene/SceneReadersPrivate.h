#pragma once

#include "Ifc/Step/StepFile.h"
#include "Scene/ZetScene.h"

#include <optional>
#include <string>
#include <vector>

namespace zet::scene {

/// Fills the ObjectType and the parent of every product, and appends the objects they hang under: an object's
/// parent is its whole in an IfcRelAggregates, else the spatial element of its IfcRelContainedInSpatialStructure,
/// else the file's first IfcProject (for the project itself: none). Objects above are read with their identity
/// (class, GlobalId, Name, ObjectType) and no instances. A chain that loops is cut where it comes back, the object
/// there hung under the project; references to missing or complex instances are ignored.
void readStructure(ifc::StepFile const& file, std::vector<Product>& products);

/// The most objects readStructure can append: each is the whole of a relation it reads, or the project. Reserving
/// this beside the products keeps a list of millions from doubling for the few objects above them.
std::size_t mostStructureObjects(ifc::StepFile const& file);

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
