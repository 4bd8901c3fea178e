/*
 * Turns the property sets and quantities of a scene into JSON text, one product at a time, so that
 * the whole document is not held in memory. The writer puts the outer braces and commas itself and
 * builds a JSON value for one product's entry, whose properties go through a conversion by kind
 * that calls itself for nested parts. Write results are not looked at on the way: the output file
 * remembers a failure, and the commit at the end reports it.
 */
#include "PropertiesWriter.h"

#include "OutputFile.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <unordered_set>

namespace zet::demo {

namespace {

using nlohmann::json;

json valueOf(scene::PropertyValue const& value)
{
    return std::visit(
        [](auto const& v) -> json {
            using Value = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<Value, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<Value, double>) {
                return std::isfinite(v) ? json(v) : json(nullptr);
            } else {
                return v;
            }
        },
        value);
}

json listOf(std::vector<scene::PropertyValue> const& values)
{
    // Made an array at once, so that no values give [] and not null.
    json list = json::array();
    for (scene::PropertyValue const& value : values) {
        list.push_back(valueOf(value));
    }
    return list;
}

json valueAt(std::vector<scene::PropertyValue> const& values, std::size_t i)
{
    // A missing value counts as null: a bounded property with the single value 5 gives lower 5 and
    // upper null.
    return i < values.size() ? valueOf(values[i]) : json(nullptr);
}

// `key`, or with " #id" appended when `object` holds it already.
std::string uniqueKey(json const& object, std::string key, std::uint64_t id)
{
    return object.contains(key) ? key + " #" + std::to_string(id) : key;
}

// A property's value as JSON: a single value or quantity as it is, a list or enumeration as a list, the others
// as objects of their parts.
json valuesOf(scene::Property const& property)
{
    using Kind = scene::Property::Kind;
    switch (property.kind) {
    case Kind::single:
    case Kind::quantity:
        return valueAt(property.values, 0);
    case Kind::enumerated:
    case Kind::list:
        return listOf(property.values);
    case Kind::bounded: {
        json bounds{{"lower", valueAt(property.values, 0)}, {"upper", valueAt(property.values, 1)}};
        if (property.values.size() > 2) {
            bounds["setPoint"] = valueOf(property.values[2]);
        }
        return bounds;
    }
    case Kind::table:
        return json{{"defining", listOf(property.values)}, {"defined", listOf(property.definedValues)}};
    case Kind::reference:
        return json{{"class", property.valueType},
                    {"expressId", property.referenceId},
                    {"name", valueAt(property.values, 0)}};
    case Kind::complex: {
        json parts = json::object();
        for (std::size_t i = 0; i < property.parts.size(); ++i) {
            // Parts are told apart by position, counted from 1: two parts named Width become
            // "Width" and "Width #2".
            parts[uniqueKey(parts, property.parts[i].name, i + 1)] = valuesOf(property.parts[i]);
        }
        return parts;
    }
    }
    return nullptr;
}

std::string dump(json const& value)
{
    // Compact, without line breaks; the replace handler matters, as the default one throws on text
    // that is not UTF-8.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

bool writeProperties(std::filesystem::path const& path, scene::Scene const& scene, std::string& error)
{
    return guardedWrite(path, error, [&] {
        // Opened inside the guarded call, so that an exception first unwinds past the file, whose
        // destructor removes the temporary one, and then becomes a message.
        OutputFile file(path);
        auto const put = [&file](std::string_view text) { return file.write(text.data(), text.size()); };
        put("{\"schema\":" + dump(scene.schema) + ",\"products\":{");
        std::unordered_set<std::string> keys; // of products written so far
        bool first = true;
        for (scene::Product const& product : scene.products) {
            if (product.propertySets.empty()) {
                continue;
            }
            json entry{{"expressId", product.expressId}, {"ifcClass", product.ifcClass}, {"name", product.name}};
            if (!product.objectType.empty()) {
                entry["objectType"] = product.objectType;
            }
            // Objects from the start, so that a product without quantities gets {} and not null.
            json sets = json::object();
            json quantities = json::object();
            for (std::uint32_t const index : product.propertySets) {
                scene::PropertySet const& set = scene.propertySets[index];
                json properties = json::object();
                for (scene::Property const& property : set.properties) {
                    properties[uniqueKey(properties, property.name, set.expressId)] = valuesOf(property);
                }
                json& into = set.quantities ? quantities : sets;
                into[uniqueKey(into, set.name, set.expressId)] = std::move(properties);
            }
            entry["propertySets"] = std::move(sets);
            entry["quantities"] = std::move(quantities);
            std::string key = product.globalId.empty() ? "#" + std::to_string(product.expressId) : product.globalId;
            // The first product with the GlobalId G keeps it bare; a second one with express id 40
            // is keyed "G #40".
            if (!keys.insert(key).second) {
                key += " #" + std::to_string(product.expressId);
                keys.insert(key);
            }
            // The key goes through dump as well, which quotes and escapes it. The comma precedes
            // an entry instead of following it, since products may still be skipped and the last
            // one is not known here.
            put((first ? "" : ",") + dump(json(key)) + ":" + dump(entry));
            first = false;
        }
        put("}}\n");
        if (!file.commit()) {
            error = file.error();
            return false;
        }
        return true;
    });
}

} // namespace zet::demo
