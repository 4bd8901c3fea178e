#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/SurfaceStylesPrivate.h"

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// The surface styles that materials give to the objects they are associated with, and the types of products:
/// - IfcRelAssociatesMaterial(..., RelatedObjects, RelatingMaterial) names an object's material definition: an
///   IfcMaterial, a layer set (IfcMaterialLayerSetUsage, IfcMaterialLayerSet, IfcMaterialLayer), an IfcMaterialList,
///   a constituent set (IfcMaterialConstituentSet, IfcMaterialConstituent) or a profile set
///   (IfcMaterialProfileSetUsage and ...Tapering, IfcMaterialProfileSet, IfcMaterialProfile);
/// - a set's style is that of its first material (in the set's order) that has one;
/// - an IfcMaterial's style comes from its IfcMaterialDefinitionRepresentation(Name, Description, Representations,
///   RepresentedMaterial): the first surface style of the IfcStyledItems of its IfcStyledRepresentations;
/// - IfcRelDefinesByType(..., RelatedObjects, RelatingType) names a product's type object.
/// The attribute positions are the same in IFC2X3 and IFC4 (constituent and profile sets exist from IFC4 on). An
/// object associated more than once keeps the first association in file order.
class MaterialStyles {
public:
    /// Finds the associations of `context`'s file; surface styles are read through `styles`.
    MaterialStyles(ExtractContext const& context, SurfaceStyles& styles);

    /// Index of the style the material of `object` (a product or a type object) gives, if it gives one.
    [[nodiscard]] std::optional<std::uint32_t> styleOf(Entity const& object);
    /// The type object of `product`, if an IfcRelDefinesByType names one.
    [[nodiscard]] Entity const* typeOf(Entity const& product) const;

private:
    ExtractContext const& context_;
    SurfaceStyles& styles_;
    /// object position → material definition position
    std::unordered_map<std::uint32_t, std::uint32_t> materials_;
    /// product position → type object position
    std::unordered_map<std::uint32_t, std::uint32_t> types_;
    /// IfcMaterial position → positions of its IfcMaterialDefinitionRepresentations
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> representations_;
    /// material definition position → its style, once resolved
    std::unordered_map<std::uint32_t, std::optional<std::uint32_t>> resolved_;

    std::optional<std::uint32_t> definitionStyle(Entity const& definition, int depth);
    std::optional<std::uint32_t> materialStyle(Entity const& material);
    std::optional<std::uint32_t> firstOf(Entity const& owner, std::size_t list, int depth);
};

} // namespace zet::ifc
