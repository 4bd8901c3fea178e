#include "Scene/SceneReadersPrivate.h"

#include <string_view>
#include <unordered_map>

namespace zet::scene {

namespace {

constexpr std::uint32_t none = UINT32_MAX;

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
void valuesOf(ifc::StepFile const& file, ifc::Value const& attribute, Property& property)
{
    if (attribute.kind == ifc::ValueKind::list) {
        for (ifc::Value const& element : file.elements(attribute)) {
            property.values.push_back(valueOf(file, element, property.valueType));
        }
    } else if (!attribute.isNull()) {
        property.values.push_back(valueOf(file, attribute, property.valueType));
    }
}

// A property or quantity of a set; absent for kinds not read.
std::optional<Property> propertyOf(ifc::StepFile const& file, ifc::Entity const& entity)
{
    if (entity.complex || entity.parameterCount < 3) {
        return std::nullopt;
    }
    std::string_view const type = file.typeName(entity);
    auto const parameters = file.parameters(entity);
    Property property;
    property.name = attributeText(file, entity, 0);
    if (type == "IFCPROPERTYSINGLEVALUE") {
        property.kind = Property::Kind::single;
        property.values.push_back(valueOf(file, parameters[2], property.valueType));
    } else if (type == "IFCPROPERTYENUMERATEDVALUE") {
        property.kind = Property::Kind::enumerated;
        valuesOf(file, parameters[2], property);
    } else if (type == "IFCPROPERTYLISTVALUE") {
        property.kind = Property::Kind::list;
        valuesOf(file, parameters[2], property);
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

} // namespace

std::vector<PropertySet> readProperties(ifc::StepFile const& file, std::vector<Product>& products)
{
    std::vector<PropertySet> sets;
    std::optional<std::uint32_t> const relation = file.typeNumber("IFCRELDEFINESBYPROPERTIES");
    if (!relation) {
        return sets;
    }
    std::unordered_map<std::uint64_t, std::uint32_t> productOf;
    for (std::uint32_t i = 0; i < products.size(); ++i) {
        productOf.try_emplace(products[i].expressId, i);
    }
    std::unordered_map<std::uint64_t, std::uint32_t> setOf; // none: not a set that is read
    auto const setIndex = [&](std::uint64_t id) -> std::uint32_t {
        if (auto const known = setOf.find(id); known != setOf.end()) {
            return known->second;
        }
        std::uint32_t index = none;
        ifc::Entity const* entity = file.find(id);
        if (entity != nullptr && !entity->complex && entity->parameterCount >= 5) {
            std::string_view const type = file.typeName(*entity);
            bool const quantities = type == "IFCELEMENTQUANTITY";
            if ((type == "IFCPROPERTYSET" && entity->parameterCount >= 5) ||
                (quantities && entity->parameterCount >= 6)) {
                PropertySet set;
                set.expressId = id;
                set.globalId = attributeText(file, *entity, 0);
                set.name = attributeText(file, *entity, 2);
                set.quantities = quantities;
                ifc::Value const& list = file.unwrapped(file.parameters(*entity)[quantities ? 5 : 4]);
                for (ifc::Value const& element : file.elements(list)) {
                    if (ifc::Entity const* item = file.resolve(element)) {
                        if (std::optional<Property> property = propertyOf(file, *item)) {
                            set.properties.push_back(std::move(*property));
                        }
                    }
                }
                index = static_cast<std::uint32_t>(sets.size());
                sets.push_back(std::move(set));
            }
        }
        setOf.emplace(id, index);
        return index;
    };
    for (ifc::Entity const& entity : file.entities) {
        if (entity.complex || entity.type != *relation || entity.parameterCount < 6) {
            continue;
        }
        auto const parameters = file.parameters(entity);
        // RelatingPropertyDefinition: one set, or (IFC4) a set of them.
        std::vector<std::uint32_t> definitions;
        ifc::Value const& definition = file.unwrapped(parameters[5]);
        auto const addDefinition = [&](ifc::Value const& v) {
            if (v.kind == ifc::ValueKind::reference) {
                if (std::uint32_t const index = setIndex(v.reference()); index != none) {
                    definitions.push_back(index);
                }
            }
        };
        if (definition.kind == ifc::ValueKind::list) {
            for (ifc::Value const& element : file.elements(definition)) {
                addDefinition(element);
            }
        } else {
            addDefinition(definition);
        }
        if (definitions.empty()) {
            continue;
        }
        ifc::Value const& related = file.unwrapped(parameters[4]);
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
    return sets;
}

} // namespace zet::scene
