/*
 * Finds the surface style an object gets through its material, and the type object of a product.
 * The constructor walks the entities once and fills tables keyed by entity position; after that,
 * lookups start from these tables instead of searching the file again. styleOf goes from an object
 * to its material definition, definitionStyle descends from there through usages, sets and
 * members, and materialStyle ends the path at the styled items of a single material. Results are
 * kept per definition, so objects sharing one resolve it once. The context and the styles are held
 * by reference and must outlive this object.
 */
#include "Ifc/Model/MaterialStylesPrivate.h"

#include <string>

namespace zet::ifc {

namespace {

/// Usage → set → member → material is the deepest nesting the schema has; deeper is a loop of references.
constexpr int maxDepth = 4;

} // namespace

MaterialStyles::MaterialStyles(ExtractContext const& context, SurfaceStyles& styles)
    : context_(context), styles_(styles)
{
    IfcTypes const& t = context.types;
    // Without either relation the pass can be skipped: representations_ is only reached through an
    // entry in materials_, which would stay empty.
    if (t.relAssociatesMaterial == absentType && t.relDefinesByType == absentType) {
        return;
    }
    for (Entity const& entity : context.file.entities) {
        bool const material = entity.type == t.relAssociatesMaterial;
        if (material || entity.type == t.relDefinesByType) {
            // IfcRelAssociatesMaterial / IfcRelDefinesByType(GlobalId, OwnerHistory, Name, Description,
            // RelatedObjects, RelatingMaterial / RelatingType)
            Entity const* const target =
                context.referenced(entity, 5, {}, material ? "RelatingMaterial" : "RelatingType", false);
            if (target == nullptr) {
                continue;
            }
            // Both relations keep their objects in attribute 4 and their target in attribute 5, so
            // one pass serves both and only the table differs.
            auto& table = material ? materials_ : types_;
            for (Value const& value : context.list(entity, 4)) {
                if (Entity const* const object =
                        context.referencedBy(entity, value, {}, "an element of RelatedObjects")) {
                    // try_emplace leaves an existing entry alone, which makes the first
                    // association in file order win; assigning through operator[] would let the
                    // last one win.
                    table.try_emplace(context.position(*object), context.position(*target));
                }
            }
        } else if (entity.type == t.materialDefinitionRepresentation) {
            if (Entity const* const represented =
                    context.referenced(entity, 3, {t.material}, "RepresentedMaterial", false)) {
                // A material may have several representations; they are kept in file order, the
                // order in which materialStyle searches them.
                representations_[context.position(*represented)].push_back(context.position(entity));
            }
        }
    }
}

// Looks only at the object's own association. A material given to the type object is found by
// passing the result of typeOf to this method in turn.
std::optional<std::uint32_t> MaterialStyles::styleOf(Entity const& object)
{
    auto const it = materials_.find(context_.position(object));
    if (it == materials_.end()) {
        return std::nullopt;
    }
    return definitionStyle(context_.file.entities[it->second], 0);
}

Entity const* MaterialStyles::typeOf(Entity const& product) const
{
    auto const it = types_.find(context_.position(product));
    return it == types_.end() ? nullptr : &context_.file.entities[it->second];
}

std::optional<std::uint32_t> MaterialStyles::definitionStyle(Entity const& definition, int depth)
{
    auto const key = context_.position(definition);
    // An entry holding no style counts as resolved too, so a definition without one is searched,
    // and an unreadable type reported, only once.
    if (auto const it = resolved_.find(key); it != resolved_.end()) {
        return it->second;
    }
    // The longest regular chain is usage 0, set 1, layer 2, material 3, which stays within the
    // limit. The empty result is not stored for this definition, because it depends on how deep
    // the path was when it got here.
    if (depth > maxDepth) {
        context_.report(definition, "material definitions nest deeper than a material set can: not followed");
        return std::nullopt;
    }
    IfcTypes const& t = context_.types;
    std::uint32_t const type = definition.type;
    std::optional<std::uint32_t> style;
    if (type == t.material) {
        style = materialStyle(definition);
    } else if (type == t.materialLayerSetUsage || type == t.materialProfileSetUsage ||
               type == t.materialProfileSetUsageTapering) {
        // IfcMaterialLayerSetUsage(ForLayerSet, ...), IfcMaterialProfileSetUsage(ForProfileSet, ...)
        if (Entity const* const set = context_.referenced(definition, 0, {t.materialLayerSet, t.materialProfileSet},
                                                          "the material set of the usage", false)) {
            style = definitionStyle(*set, depth + 1);
        }
    } else if (type == t.materialLayerSet || type == t.materialList) {
        // IfcMaterialLayerSet(MaterialLayers, LayerSetName, Description), IfcMaterialList(Materials)
        style = firstOf(definition, 0, depth);
    } else if (type == t.materialConstituentSet || type == t.materialProfileSet) {
        // IfcMaterialConstituentSet(Name, Description, MaterialConstituents),
        // IfcMaterialProfileSet(Name, Description, MaterialProfiles, CompositeProfile)
        style = firstOf(definition, 2, depth);
    } else if (type == t.materialLayer || type == t.materialLayerWithOffsets || type == t.materialConstituent ||
               type == t.materialProfile || type == t.materialProfileWithOffsets) {
        // IfcMaterialLayer(Material, ...); IfcMaterialConstituent / IfcMaterialProfile(Name, Description, Material,
        // ...)
        bool const layer = type == t.materialLayer || type == t.materialLayerWithOffsets;
        // A member without a usable material leaves the style empty, and firstOf then moves on to
        // the next member.
        if (Entity const* const material =
                context_.referenced(definition, layer ? 0 : 2, {t.material}, "Material", true)) {
            style = definitionStyle(*material, depth + 1);
        }
    } else {
        context_.report(definition,
                        std::string(definition.complex ? "a complex instance" : context_.typeName(definition)) +
                            " is no material definition read here: its objects get no style from it");
    }
    // The recursion above may have added entries and rehashed the table, so this inserts by key
    // rather than reusing the iterator of the first lookup.
    resolved_.emplace(key, style);
    return style;
}

std::optional<std::uint32_t> MaterialStyles::firstOf(Entity const& owner, std::size_t list, int depth)
{
    for (Value const& value : context_.list(owner, list)) {
        if (Entity const* const member = context_.referencedBy(owner, value, {}, "a member of the material set")) {
            // Tests whether a style is present, not its value, so style index 0 counts. With
            // members giving nothing, 7 and 3, the result is 7 and the third is not looked at.
            if (auto const style = definitionStyle(*member, depth + 1)) {
                return style;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> MaterialStyles::materialStyle(Entity const& material)
{
    auto const it = representations_.find(context_.position(material));
    if (it == representations_.end()) {
        return std::nullopt;
    }
    IfcTypes const& t = context_.types;
    for (std::uint32_t const position : it->second) {
        // IfcStyledRepresentation(ContextOfItems, RepresentationIdentifier, RepresentationType, Items) of
        // IfcStyledItem(Item, Styles, Name), Item unset.
        Entity const& definition = context_.file.entities[position];
        for (Value const& value : context_.list(definition, 2)) {
            Entity const* const representation = context_.file.resolve(value);
            // Representations of other types are skipped without a report, as are items below that
            // are not styled items.
            if (representation == nullptr || representation->type != t.styledRepresentation) {
                continue;
            }
            for (Value const& element : context_.list(*representation, 3)) {
                Entity const* const item = context_.file.resolve(element);
                if (item == nullptr || item->type != t.styledItem) {
                    continue;
                }
                // The first style found ends all three loops, so the order of representations,
                // then of items, decides between several.
                if (auto const style = styles_.firstSurfaceStyle(*item, context_.list(*item, 1))) {
                    return style;
                }
            }
        }
    }
    return std::nullopt;
}

} // namespace zet::ifc
