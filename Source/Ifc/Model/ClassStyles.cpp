/*
 * Gives items without a colour of their own one that depends on their IFC class. classRow turns an
 * upper-case type name into a row index, and classStyle turns that index into a named surface
 * style, so callers can keep the index and make each style once. The last row is the fallback for
 * classes not listed, and both functions rely on its place. The table's size is written out and
 * must change with its rows: too small a number does not compile, too large a one leaves blank
 * rows after the fallback.
 */
#include "Ifc/Model/ClassStylesPrivate.h"

#include <algorithm>
#include <array>
#include <string>

namespace zet::ifc {

namespace {

// Light warm walls, grey slabs, tiled roofs, blue translucent glass, wooden doors, steel-grey frames: the colours
// readers of plans expect. Keep README.md (Source/Ifc) in step with this table.
constexpr std::array<ClassColour, 61> table{{
    {"IfcWall", {0.86, 0.84, 0.80}, 0},
    {"IfcWallStandardCase", {0.86, 0.84, 0.80}, 0},
    {"IfcWallElementedCase", {0.86, 0.84, 0.80}, 0},
    {"IfcCurtainWall", {0.55, 0.68, 0.78}, 0.6},
    {"IfcSlab", {0.68, 0.68, 0.66}, 0},
    {"IfcSlabStandardCase", {0.68, 0.68, 0.66}, 0},
    {"IfcSlabElementedCase", {0.68, 0.68, 0.66}, 0},
    {"IfcRoof", {0.60, 0.32, 0.24}, 0},
    {"IfcWindow", {0.58, 0.74, 0.86}, 0.6},
    {"IfcWindowStandardCase", {0.58, 0.74, 0.86}, 0.6},
    {"IfcDoor", {0.62, 0.46, 0.30}, 0},
    {"IfcDoorStandardCase", {0.62, 0.46, 0.30}, 0},
    {"IfcPlate", {0.58, 0.72, 0.82}, 0.5},
    {"IfcPlateStandardCase", {0.58, 0.72, 0.82}, 0.5},
    {"IfcBeam", {0.56, 0.58, 0.62}, 0},
    {"IfcBeamStandardCase", {0.56, 0.58, 0.62}, 0},
    {"IfcMember", {0.56, 0.58, 0.62}, 0},
    {"IfcMemberStandardCase", {0.56, 0.58, 0.62}, 0},
    {"IfcColumn", {0.64, 0.64, 0.64}, 0},
    {"IfcColumnStandardCase", {0.64, 0.64, 0.64}, 0},
    {"IfcFooting", {0.58, 0.56, 0.52}, 0},
    {"IfcPile", {0.58, 0.56, 0.52}, 0},
    {"IfcStair", {0.74, 0.72, 0.68}, 0},
    {"IfcStairFlight", {0.74, 0.72, 0.68}, 0},
    {"IfcRamp", {0.74, 0.72, 0.68}, 0},
    {"IfcRampFlight", {0.74, 0.72, 0.68}, 0},
    {"IfcRailing", {0.36, 0.36, 0.40}, 0},
    {"IfcCovering", {0.84, 0.82, 0.76}, 0},
    {"IfcChimney", {0.66, 0.40, 0.32}, 0},
    {"IfcShadingDevice", {0.50, 0.50, 0.52}, 0},
    {"IfcFurnishingElement", {0.70, 0.55, 0.40}, 0},
    {"IfcFurniture", {0.70, 0.55, 0.40}, 0},
    {"IfcSystemFurnitureElement", {0.70, 0.55, 0.40}, 0},
    {"IfcSpace", {0.60, 0.78, 0.95}, 0.85},
    {"IfcSite", {0.50, 0.62, 0.38}, 0},
    {"IfcGeographicElement", {0.50, 0.62, 0.38}, 0},
    {"IfcEarthworksFill", {0.60, 0.50, 0.36}, 0},
    {"IfcPavement", {0.36, 0.36, 0.37}, 0},
    {"IfcCourse", {0.55, 0.52, 0.48}, 0},
    {"IfcKerb", {0.70, 0.70, 0.68}, 0},
    {"IfcRail", {0.45, 0.45, 0.48}, 0},
    {"IfcTrackElement", {0.50, 0.42, 0.34}, 0},
    {"IfcBearing", {0.40, 0.40, 0.42}, 0},
    {"IfcReinforcingBar", {0.42, 0.34, 0.30}, 0},
    {"IfcReinforcingMesh", {0.42, 0.34, 0.30}, 0},
    {"IfcTendon", {0.42, 0.34, 0.30}, 0},
    {"IfcFlowSegment", {0.55, 0.66, 0.72}, 0},
    {"IfcPipeSegment", {0.55, 0.66, 0.72}, 0},
    {"IfcDuctSegment", {0.55, 0.66, 0.72}, 0},
    {"IfcCableCarrierSegment", {0.55, 0.66, 0.72}, 0},
    {"IfcFlowFitting", {0.55, 0.66, 0.72}, 0},
    {"IfcPipeFitting", {0.55, 0.66, 0.72}, 0},
    {"IfcDuctFitting", {0.55, 0.66, 0.72}, 0},
    {"IfcFlowTerminal", {0.90, 0.90, 0.90}, 0},
    {"IfcSanitaryTerminal", {0.90, 0.90, 0.90}, 0},
    {"IfcTransportElement", {0.60, 0.60, 0.65}, 0},
    {"IfcSign", {0.85, 0.75, 0.20}, 0},
    {"IfcBuildingElementProxy", {0.80, 0.80, 0.78}, 0},
    // Analysis surfaces, green-grey so that they stand apart from the concrete they stand for.
    {"IfcStructuralSurfaceMember", {0.56, 0.70, 0.62}, 0},
    {"IfcStructuralSurfaceMemberVarying", {0.56, 0.70, 0.62}, 0},
    // Every other class.
    {"IfcProduct", {0.80, 0.80, 0.78}, 0},
}};

// Ignores the case of name only; upper must already be in upper case, or "IfcWall" would not even
// match itself. The sizes are compared first because std::equal reads as many characters from name
// as upper has.
bool sameClass(std::string_view upper, std::string_view name)
{
    return upper.size() == name.size() && std::equal(upper.begin(), upper.end(), name.begin(), [](char u, char n) {
               return u == (n >= 'a' && n <= 'z' ? static_cast<char>(n - 'a' + 'A') : n);
           });
}

} // namespace

std::span<ClassColour const> classColours()
{
    // The span refers to the constant table itself, so it stays valid for the whole run.
    return table;
}

// Looks for the exact class and knows nothing of supertypes: IFCCABLESEGMENT has no row and gets
// the fallback, although IfcFlowSegment has one. A subtype that should share its parent's colour
// needs a row of its own.
std::size_t classRow(std::string_view type)
{
    // A type object takes its occurrences' colour: IFCWALLTYPE and IFC2X3's IFCDOORSTYLE / IFCWINDOWSTYLE.
    for (std::string_view const suffix : {std::string_view("TYPE"), std::string_view("STYLE")}) {
        // The name must be longer than the suffix, so that something is left to look up.
        // IFCWALLTYPE becomes IFCWALL and finds row 0; IFCWINDOWSTYLE becomes IFCWINDOW and finds
        // row 8.
        if (type.size() > suffix.size() && type.ends_with(suffix)) {
            type.remove_suffix(suffix.size());
            // At most one suffix is removed.
            break;
        }
    }
    // The search ends before the last row, and find_if returns that end when nothing matches. An
    // unlisted class thus gets the last row, index 60, without a separate test, and the result is
    // a valid index in every case.
    auto const row = std::find_if(table.begin(), table.end() - 1,
                                  [type](ClassColour const& candidate) { return sameClass(type, candidate.name); });
    return static_cast<std::size_t>(row - table.begin());
}

SurfaceStyle classStyle(std::size_t row)
{
    // An index past the table is brought back to the last row instead of reading outside the
    // array.
    ClassColour const& colour = table[std::min(row, table.size() - 1)];
    SurfaceStyle style;
    // The last row is shown as "other classes (class colour)", since it stands for far more than
    // IfcProduct. Row 0 gives "IfcWall (class colour)".
    style.name = std::string(row + 1 >= table.size() ? "other classes" : colour.name) + " (class colour)";
    style.surfaceColour = colour.colour;
    // For opaque classes the transparency is left as a new SurfaceStyle has it, rather than being
    // set to 0.
    if (colour.transparency > 0) {
        style.transparency = colour.transparency;
    }
    return style;
}

} // namespace zet::ifc
