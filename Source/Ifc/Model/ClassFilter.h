#pragma once

#include "Ifc/ZetIfcExport.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zet::ifc {

/// True when `name`, in any case, is IfcProduct or one of its subtypes in IFC2X3, IFC4 or IFC4X3: a name that
/// ExtractOptions::excludedClasses and includedClasses understand. Type objects are not named by their own class
/// there: they follow their occurrences' (IfcWallType as IfcWall).
[[nodiscard]] ZETIFC_EXPORT bool isKnownClass(std::string_view name);

/// The known classes (see isKnownClass) nearest to `name` by edit distance, ignoring case: at most `most` of them, none
/// more than one edit farther than the nearest, nearest first and alphabetically among equals, spelled as the schemas
/// spell them ("IfcWallStandardCase"): for telling a user which class a mistyped name may have meant.
[[nodiscard]] ZETIFC_EXPORT std::vector<std::string> closestClasses(std::string_view name, std::size_t most = 3);

} // namespace zet::ifc
