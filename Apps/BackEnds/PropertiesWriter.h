#pragma once

#include <Scene/ZetScene.h>
#include <filesystem>
#include <string>

namespace zet::demo {

/// Writes the property sets and quantities of the scene's products (read with SceneOptions::properties) as one
/// JSON object, product after product as it goes, under a temporary name renamed when complete (see OutputFile):
///
///   {"schema": "IFC4", "products": {"<GlobalId>": {"expressId": 12, "ifcClass": "IFCWALL", "name": "...",
///     "propertySets": {"Pset_WallCommon": {"IsExternal": true, "FireRating": "F90"}},
///     "quantities": {"Qto_WallBaseQuantities": {"Length": 5.0}}}}}
///
/// Only products with a set appear, in the scene's order. A single value is written as it is (a boolean, a number, a
/// text; null for an absent or unknown one), enumerated and list values as arrays, quantities as numbers. A key that
/// would repeat within its object (a GlobalId two products share, a set's name given twice) gets " #<express id>"
/// appended, so that no reader loses one; a product without GlobalId is keyed "#<express id>". Texts that are not
/// UTF-8 are written with U+FFFD, numbers that are not finite as null. False, with a message in `error` naming the
/// file and the reason, when the write fails; then nothing of it is left behind.
bool writeProperties(std::filesystem::path const& path, scene::Scene const& scene, std::string& error);

} // namespace zet::demo
