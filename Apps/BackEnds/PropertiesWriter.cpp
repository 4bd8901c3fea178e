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

json valuesOf(scene::Property const& property)
{
    if (property.kind == scene::Property::Kind::single || property.kind == scene::Property::Kind::quantity) {
        return property.values.empty() ? json(nullptr) : valueOf(property.values.front());
    }
    json list = json::array();
    for (scene::PropertyValue const& value : property.values) {
        list.push_back(valueOf(value));
    }
    return list;
}

// `key`, or with " #id" appended when `object` holds it already.
std::string uniqueKey(json const& object, std::string key, std::uint64_t id)
{
    return object.contains(key) ? key + " #" + std::to_string(id) : key;
}

std::string dump(json const& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

bool writeProperties(std::filesystem::path const& path, scene::Scene const& scene, std::string& error)
{
    return guardedWrite(path, error, [&] {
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
            if (!keys.insert(key).second) {
                key += " #" + std::to_string(product.expressId);
                keys.insert(key);
            }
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
