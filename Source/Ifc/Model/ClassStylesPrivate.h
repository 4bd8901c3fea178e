#pragma once

#include "Ifc/Model/TessellatedModel.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace zet::ifc {

/// The colour items of an IFC class get when neither they nor their product's material or type give one.
struct ClassColour {
    std::string_view name;   ///< the class as the schema spells it, e.g. "IfcWall"
    Colour colour;           ///< surface colour
    double transparency = 0; ///< 0 opaque, 1 invisible
};

/// The table of class colours, one row per class; subtypes that need their own colour have their own row.
[[nodiscard]] std::span<ClassColour const> classColours();

/// The row of the table for items of the class `type` (upper case, as StepFile spells type names): its own row, a type
/// object's ("IFCWALLTYPE", IFC2X3's "IFCWINDOWSTYLE") the row of its occurrences, any other class the neutral grey of
/// the last row.
[[nodiscard]] std::size_t classRow(std::string_view type);

/// The style of a row of the table (below classColours().size()): named "<class> (class colour)", entity id 0.
[[nodiscard]] SurfaceStyle classStyle(std::size_t row);

} // namespace zet::ifc
