#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zet::ifc::geometry {

namespace {

/// One flange of an I: its width, its thickness, the fillet to the web, the radius of its edges on the web's side and
/// the slope of that face.
struct Flange {
    double width = 0;
    double thickness = 0;
    double fillet = 0;
    double edge = 0;
    double slope = 0;
};

/// The flange's thickness at the web (root) and at its edges (toe). A sloped face keeps the given thickness halfway
/// out from the web, where tables of tapered flanges measure it.
struct Thickness {
    double root;
    double toe;
};

Thickness thicknessOf(Flange const& f, double web)
{
    double const change = (f.width - web) / 4 * std::tan(f.slope);
    return {f.thickness + change, f.thickness - change};
}

std::optional<Profile> iShape(GeometryReader& reader, Entity const& profile, double depth, double web,
                              Flange const& bottom, Flange const& top)
{
    if (!(web < std::min(bottom.width, top.width))) {
        return badDimensions(reader, profile, "the web is as wide as a flange");
    }
    Thickness const b = thicknessOf(bottom, web);
    Thickness const t = thicknessOf(top, web);
    if (!(b.root + t.root < depth) || !(b.toe > 0) || !(t.toe > 0)) {
        return badDimensions(reader, profile, "the flanges are as thick as the profile is deep");
    }
    double const hd = depth / 2;
    double const hw = web / 2;
    double const hb = bottom.width / 2;
    double const ht = top.width / 2;
    std::array<Corner, 12> const corners{{
        {{-hb, -hd}, 0},
        {{hb, -hd}, 0},
        {{hb, -hd + b.toe}, bottom.edge},
        {{hw, -hd + b.root}, bottom.fillet},
        {{hw, hd - t.root}, top.fillet},
        {{ht, hd - t.toe}, top.edge},
        {{ht, hd}, 0},
        {{-ht, hd}, 0},
        {{-ht, hd - t.toe}, top.edge},
        {{-hw, hd - t.root}, top.fillet},
        {{-hw, -hd + b.root}, bottom.fillet},
        {{-hb, -hd + b.toe}, bottom.edge},
    }};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace

std::optional<Profile> readIShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcIShapeProfileDef(ProfileType, ProfileName, Position, OverallWidth, OverallDepth, WebThickness,
    // FlangeThickness, FilletRadius, FlangeEdgeRadius, FlangeSlope); IFC2X3 ends at FilletRadius, so the last two
    // read as unset there.
    static constexpr std::array<Dimension, 6> dimensions{{{"OverallWidth"},
                                                          {"OverallDepth"},
                                                          {"WebThickness"},
                                                          {"FlangeThickness"},
                                                          {"FilletRadius", false},
                                                          {"FlangeEdgeRadius", false}}};
    std::array<double, 6> v{};
    bool const read = readDimensions(reader, profile, 3, dimensions, v);
    auto const slope = readOptionalSlope(reader, profile, 9, "FlangeSlope");
    if (!read || !slope) {
        return std::nullopt;
    }
    auto const [width, depth, web, flange, fillet, edge] = v;
    Flange const f{width, flange, fillet, edge, *slope};
    return iShape(reader, profile, depth, web, f, f);
}

std::optional<Profile> readAsymmetricIShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcAsymmetricIShapeProfileDef(ProfileType, ProfileName, Position, BottomFlangeWidth, OverallDepth, WebThickness,
    // BottomFlangeThickness, BottomFlangeFilletRadius, TopFlangeWidth, TopFlangeThickness, TopFlangeFilletRadius,
    // BottomFlangeEdgeRadius, BottomFlangeSlope, TopFlangeEdgeRadius, TopFlangeSlope). IFC2X3 has the same first
    // eleven (as OverallWidth, ..., FlangeThickness, FilletRadius, TopFlangeWidth, ...) and CentreOfGravityInY next.
    bool const ifc2x3 = reader.context().schema == Schema::ifc2x3;
    static constexpr std::array<Dimension, 8> dimensions{{{"BottomFlangeWidth"},
                                                          {"OverallDepth"},
                                                          {"WebThickness"},
                                                          {"BottomFlangeThickness"},
                                                          {"BottomFlangeFilletRadius", false},
                                                          {"TopFlangeWidth"},
                                                          {"TopFlangeThickness", false},
                                                          {"TopFlangeFilletRadius", false}}};
    std::array<double, 8> v{};
    bool const read = readDimensions(reader, profile, 3, dimensions, v);
    auto const bottomEdge = ifc2x3 ? 0.0 : readOptionalLength(reader, profile, 11, "BottomFlangeEdgeRadius");
    auto const bottomSlope = ifc2x3 ? 0.0 : readOptionalSlope(reader, profile, 12, "BottomFlangeSlope");
    auto const topEdge = ifc2x3 ? 0.0 : readOptionalLength(reader, profile, 13, "TopFlangeEdgeRadius");
    auto const topSlope = ifc2x3 ? 0.0 : readOptionalSlope(reader, profile, 14, "TopFlangeSlope");
    if (!read || !bottomEdge || !bottomSlope || !topEdge || !topSlope) {
        return std::nullopt;
    }
    auto const [bottomWidth, depth, web, bottomThickness, bottomFillet, topWidth, topThickness, topFillet] = v;
    // An unset top thickness is the bottom's.
    return iShape(reader, profile, depth, web, {bottomWidth, bottomThickness, bottomFillet, *bottomEdge, *bottomSlope},
                  {topWidth, topThickness > 0 ? topThickness : bottomThickness, topFillet, *topEdge, *topSlope});
}

} // namespace zet::ifc::geometry
