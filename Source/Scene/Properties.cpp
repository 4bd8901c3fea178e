#include "Scene/SceneReadersPrivate.h"

#include <map>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zet::scene {

namespace {

constexpr std::uint32_t none = UINT32_MAX;
constexpr int deepestComplex = 8; // complex properties within complex properties: real ones nest two or three

// One value as the file gives it: a typed value (IFCLABEL('x')) or a bare one; the type's name into `type` when
// it has one and `type` is still empty.
PropertyValue valueOf(ifc::StepFile const& file, ifc::Value const& given, std::string& type)
{
    ifc::Value const* value = &given;
    if (value->kind == ifc::ValueKind::typed) {
        if (type.empty() && value->size() < file.typeNames.size()) {
            type = file.typeNames[value->size()];
        }
        value = &file.unwrapped(*value);
    }
    switch (value->kind) {
    case ifc::ValueKind::integer:
        return value->integer();
    case ifc::ValueKind::real:
        return value->real();
    case ifc::ValueKind::string:
        return file.text(*value);
    case ifc::ValueKind::enumeration: {
        std::string_view const text = file.rawText(*value);
        if (text == "T") {
            return true;
        }
        if (text == "F") {
            return false;
        }
        if (text == "U") {
            return std::monostate{};
        }
        return std::string(text);
    }
    default:
        return std::monostate{};
    }
}

// The values of a list attribute (or the one value of a bare one).
void valuesOf(ifc::StepFile const& file, ifc::Value const& attribute, std::vector<PropertyValue>& into,
              std::string& type)
{
    if (attribute.kind == ifc::ValueKind::list) {
        for (ifc::Value const& element : file.elements(attribute)) {
            into.push_back(valueOf(file, element, type));
        }
    } else if (!attribute.isNull()) {
        into.push_back(valueOf(file, attribute, type));
    }
}

// What a reference value names its target by: the first of these attributes that holds a text, by class; for
// others the first text the instance has (Name, where the class has one: IfcMaterial, IfcTable, IfcTimeSeries...).
std::string referenceText(ifc::StepFile const& file, ifc::Entity const& target)
{
    static constexpr std::size_t person[] = {0, 1, 2};       // Identification, FamilyName, GivenName
    static constexpr std::size_t organization[] = {1, 0};    // Name, Identification
    static constexpr std::size_t reference[] = {2, 1, 0};    // Name, Identification (IFC2X3: ItemReference), Location
    static constexpr std::size_t layerSet[] = {1};           // LayerSetName
    std::string_view const type = file.typeName(target);
    std::span<std::size_t const> firsts;
    if (type == "IFCPERSON") {
        firsts = person;
    } else if (type == "IFCORGANIZATION") {
        firsts = organization;
    } else if (type.ends_with("REFERENCE")) {
        firsts = reference;
    } else if (type == "IFCMATERIALLAYERSET") {
        firsts = layerSet;
    }
    for (std::size_t const i : firsts) {
        if (std::string text = attributeText(file, target, i); !text.empty()) {
            return text;
        }
    }
    if (!target.complex) {
        for (ifc::Value const& value : file.parameters(target)) {
            if (ifc::Value const& v = file.unwrapped(value); v.kind == ifc::ValueKind::string) {
                return file.text(v);
            }
        }
    }
    return {};
}

std::optional<Property> propertyOf(ifc::StepFile const& file, ifc::Entity const& entity, int depth);

// A complex property's parts (attribute HasProperties).
void partsOf(ifc::StepFile const& file, ifc::Value const& list, int depth, std::vector<Property>& into)
{
    for (ifc::Value const& element : file.elements(file.unwrapped(list))) {
        if (ifc::Entity const* item = file.resolve(element)) {
            if (std::optional<Property> part = propertyOf(file, *item, depth + 1)) {
                into.push_back(std::move(*part));
            }
        }
    }
}

// A property or quantity of a set; absent for kinds not read. `depth`: complex properties around it.
std::optional<Property> propertyOf(ifc::StepFile const& file, ifc::Entity const& entity, int depth)
{
    if (entity.complex || entity.parameterCount < 3) {
        return std::nullopt;
    }
    std::string_view const type = file.typeName(entity);
    auto const parameters = file.parameters(entity);
    auto const at = [&](std::size_t i) -> ifc::Value const& { return file.unwrapped(parameters[i]); };
    Property property;
    property.name = attributeText(file, entity, 0);
    if (type == "IFCPROPERTYSINGLEVALUE") {
        property.kind = Property::Kind::single;
        property.values.push_back(valueOf(file, parameters[2], property.valueType));
    } else if (type == "IFCPROPERTYENUMERATEDVALUE") {
        property.kind = Property::Kind::enumerated;
        valuesOf(file, at(2), property.values, property.valueType);
    } else if (type == "IFCPROPERTYLISTVALUE") {
        property.kind = Property::Kind::list;
        valuesOf(file, at(2), property.values, property.valueType);
    } else if (type == "IFCPROPERTYBOUNDEDVALUE" && entity.parameterCount >= 4) {
        // Name, Description, UpperBoundValue, LowerBoundValue, Unit (IFC4: and SetPointValue).
        property.kind = Property::Kind::bounded;
        property.values.push_back(valueOf(file, parameters[3], property.valueType));
        property.values.push_back(valueOf(file, parameters[2], property.valueType));
        if (entity.parameterCount >= 6) {
            property.values.push_back(valueOf(file, parameters[5], property.valueType));
        }
    } else if (type == "IFCPROPERTYTABLEVALUE" && entity.parameterCount >= 4) {
        // Name, Description, DefiningValues, DefinedValues, ...
        property.kind = Property::Kind::table;
        valuesOf(file, at(2), property.values, property.valueType);
        std::string definedType;
        valuesOf(file, at(3), property.definedValues, definedType);
    } else if (type == "IFCPROPERTYREFERENCEVALUE" && entity.parameterCount >= 4) {
        // Name, Description, UsageName, PropertyReference.
        property.kind = Property::Kind::reference;
        if (ifc::Entity const* target = file.resolve(parameters[3])) {
            property.valueType = target->complex ? std::string() : std::string(file.typeName(*target));
            property.referenceId = target->id;
            if (std::string text = referenceText(file, *target); !text.empty()) {
                property.values.emplace_back(std::move(text));
            }
        }
    } else if (type == "IFCCOMPLEXPROPERTY" && entity.parameterCount >= 4) {
        // Name, Description, UsageName, HasProperties.
        if (depth >= deepestComplex) {
            return std::nullopt; // also ends a complex property that holds itself
        }
        property.kind = Property::Kind::complex;
        property.valueType = attributeText(file, entity, 2);
        partsOf(file, parameters[3], depth, property.parts);
    } else if (type.starts_with("IFCQUANTITY") && entity.parameterCount >= 4) {
        // IfcQuantityLength, Area, Volume, Count, Weight, Time (and IFC4X3's Number): Name, Description, Unit, value.
        property.kind = Property::Kind::quantity;
        property.valueType = std::string(type);
        std::string ignored;
        property.values.push_back(valueOf(file, parameters[3], ignored));
    } else {
        return std::nullopt;
    }
    return property;
}

// The set (IfcPropertySet or IfcElementQuantity) with this id, read; absent when it is no such set.
std::optional<PropertySet> setOf(ifc::StepFile const& file, std::uint64_t id)
{
    ifc::Entity const* entity = file.find(id);
    if (entity == nullptr || entity->complex) {
        return std::nullopt;
    }
    std::string_view const type = file.typeName(*entity);
    bool const quantities = type == "IFCELEMENTQUANTITY";
    if (!(type == "IFCPROPERTYSET" && entity->parameterCount >= 5) && !(quantities && entity->parameterCount >= 6)) {
        return std::nullopt;
    }
    PropertySet set;
    set.expressId = id;
    set.globalId = attributeText(file, *entity, 0);
    set.name = attributeText(file, *entity, 2);
    set.quantities = quantities;
    ifc::Value const& list = file.unwrapped(file.parameters(*entity)[quantities ? 5 : 4]);
    for (ifc::Value const& element : file.elements(list)) {
        if (ifc::Entity const* item = file.resolve(element)) {
            if (std::optional<Property> property = propertyOf(file, *item, 0)) {
                set.properties.push_back(std::move(*property));
            }
        }
    }
    return set;
}

// The type's set with the product's own of the same name over it, property by property.
PropertySet merged(PropertySet const& type, PropertySet const& own)
{
    PropertySet set = own;
    set.typeSetId = type.expressId;
    set.properties.clear();
    std::vector<bool> used(own.properties.size(), false);
    for (Property const& inherited : type.properties) {
        Property const* chosen = &inherited;
        for (std::size_t i = 0; i < own.properties.size(); ++i) {
            if (!used[i] && own.properties[i].name == inherited.name) {
                used[i] = true;
                chosen = &own.properties[i];
                break;
            }
        }
        set.properties.push_back(*chosen);
    }
    for (std::size_t i = 0; i < own.properties.size(); ++i) {
        if (!used[i]) {
            set.properties.push_back(own.properties[i]);
        }
    }
    return set;
}

// Reads each set once, in order of first use.
class SetReader {
public:
    SetReader(ifc::StepFile const& file, std::vector<PropertySet>& sets) : file_(file), sets_(sets) {}

    // The index of the set with this id; none when it is no set that is read.
    std::uint32_t index(std::uint64_t id)
    {
        if (auto const known = indexOf_.find(id); known != indexOf_.end()) {
            return known->second;
        }
        std::uint32_t index = none;
        if (std::optional<PropertySet> set = setOf(file_, id)) {
            index = static_cast<std::uint32_t>(sets_.size());
            sets_.push_back(std::move(*set));
        }
        indexOf_.emplace(id, index);
        return index;
    }

    // The sets a list (or a single reference) names, in order, those read.
    void add(ifc::Value const& given, std::vector<std::uint32_t>& into)
    {
        ifc::Value const& value = file_.unwrapped(given);
        auto const one = [&](ifc::Value const& v) {
            if (v.kind == ifc::ValueKind::reference) {
                if (std::uint32_t const i = index(v.reference()); i != none) {
                    into.push_back(i);
                }
            }
        };
        if (value.kind == ifc::ValueKind::list) {
            for (ifc::Value const& element : file_.elements(value)) {
                one(element);
            }
        } else {
            one(value);
        }
    }

    // The set made of the type's `type` and the product's `own`, once for each such pair.
    std::uint32_t merge(std::uint32_t type, std::uint32_t own)
    {
        auto const [at, added] = merged_.try_emplace(std::pair{type, own}, 0);
        if (added) {
            at->second = static_cast<std::uint32_t>(sets_.size());
            sets_.push_back(merged(sets_[type], sets_[own]));
        }
        return at->second;
    }

private:
    ifc::StepFile const& file_;
    std::vector<PropertySet>& sets_;
    std::unordered_map<std::uint64_t, std::uint32_t> indexOf_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> merged_;
};

// The product's own sets with its type's: a type's set of a name the product has a set of merges into that one;
// the others follow the product's own.
void inherit(SetReader& reader, std::vector<PropertySet> const& sets, std::vector<std::uint32_t> const& typeSets,
             std::vector<std::uint32_t>& own)
{
    std::size_t const owned = own.size();
    for (std::uint32_t const t : typeSets) {
        bool overridden = false;
        for (std::size_t i = 0; i < owned; ++i) {
            PropertySet const& mine = sets[own[i]];
            if (mine.typeSetId == 0 && mine.quantities == sets[t].quantities && mine.name == sets[t].name) {
                own[i] = reader.merge(t, own[i]);
                overridden = true;
                break;
            }
        }
        if (!overridden) {
            own.push_back(t);
        }
    }
}

} // namespace

std::vector<PropertySet> readProperties(ifc::StepFile const& file, std::vector<Product>& products)
{
    std::vector<PropertySet> sets;
    std::optional<std::uint32_t> const byProperties = file.typeNumber("IFCRELDEFINESBYPROPERTIES");
    std::optional<std::uint32_t> const byType = file.typeNumber("IFCRELDEFINESBYTYPE");
    if (!byProperties && !byType) {
        return sets;
    }
    std::unordered_map<std::uint64_t, std::uint32_t> productOf;
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        productOf.try_emplace(products[i].expressId, i);
    }
    SetReader reader(file, sets);
    // A type's sets (HasPropertySets), read once per type; by type id.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> typeSets;
    auto const setsOfType = [&](ifc::Entity const& type) -> std::vector<std::uint32_t> const& {
        auto const [at, added] = typeSets.try_emplace(type.id);
        // IfcTypeObject: GlobalId, OwnerHistory, Name, Description, ApplicableOccurrence, HasPropertySets.
        if (added && !type.complex && type.parameterCount >= 6) {
            reader.add(file.parameters(type)[5], at->second);
        }
        return at->second;
    };
    // Per product, its type's sets (the first type related wins).
    std::vector<std::vector<std::uint32_t> const*> inherited(products.size(), nullptr);
    for (ifc::Entity const& entity : file.entities) {
        if (entity.complex || entity.parameterCount < 6 || (entity.type != byProperties && entity.type != byType)) {
            continue;
        }
        auto const parameters = file.parameters(entity);
        ifc::Value const& related = file.unwrapped(parameters[4]);
        if (entity.type == byType) {
            ifc::Entity const* type = file.resolve(parameters[5]);
            if (type == nullptr) {
                continue;
            }
            std::vector<std::uint32_t> const& ofType = setsOfType(*type);
            for (ifc::Value const& element : file.elements(related)) {
                if (element.kind == ifc::ValueKind::reference) {
                    if (auto const product = productOf.find(element.reference());
                        product != productOf.end() && inherited[product->second] == nullptr) {
                        inherited[product->second] = &ofType;
                    }
                }
            }
            continue;
        }
        // RelatingPropertyDefinition: one set, or (IFC4) a set of them.
        std::vector<std::uint32_t> definitions;
        reader.add(parameters[5], definitions);
        if (definitions.empty()) {
            continue;
        }
        for (ifc::Value const& element : file.elements(related)) {
            if (element.kind != ifc::ValueKind::reference) {
                continue;
            }
            if (auto const product = productOf.find(element.reference()); product != productOf.end()) {
                auto& list = products[product->second].propertySets;
                list.insert(list.end(), definitions.begin(), definitions.end());
            }
        }
    }
    for (std::size_t p = 0; p < products.size(); ++p) {
        if (products[p].isType) {
            // A type object drawn for itself: its own sets.
            if (ifc::Entity const* type = file.find(products[p].expressId)) {
                std::vector<std::uint32_t> const& ofType = setsOfType(*type);
                products[p].propertySets.insert(products[p].propertySets.end(), ofType.begin(), ofType.end());
            }
        } else if (inherited[p] != nullptr) {
            inherit(reader, sets, *inherited[p], products[p].propertySets);
        }
    }
    return sets;
}

} // namespace zet::scene
