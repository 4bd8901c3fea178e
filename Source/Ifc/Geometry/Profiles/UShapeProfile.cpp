#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>
#include <cmath>

namespace zet::ifc::geometry {

std::optional<Profile> readUShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcUShapeProfileDef(ProfileType, ProfileName, Position, Depth, FlangeWidth, WebThickness, FlangeThickness,
    // FilletRadius, EdgeRadius, FlangeSlope); IFC2X3 appends CentreOfGravityInX.
    std::array<double, 6> v{};
    bool const read = readDimensions(reader, profile, 3, flangedDimensions, v);
    auto const slope = readOptionalSlope(reader, profile, 9, "FlangeSlope");
    if (!read || !slope) {
        return std::nullopt;
    }
    auto const [depth, width, web, flange, fillet, edge] = v;
    if (!(web < width)) {
        return badDimensions(reader, profile, "the web is as thick as the flanges are wide");
    }
    // The web on the left, the flanges open to the right. A sloped flange keeps its thickness halfway out from the
    // web and thickens towards it.
    double const change = (width - web) / 2 * std::tan(*slope);
    double const root = flange + change;
    double const toe = flange - change;
    if (!(2 * root < depth) || !(toe > 0)) {
        return badDimensions(reader, profile, "the flanges are as thick as the profile is deep");
    }
    double const hd = depth / 2;
    double const hb = width / 2;
    double const inner = -hb + web;
    std::array<Corner, 8> const corners{{
        {{-hb, -hd}, 0},
        {{hb, -hd}, 0},
        {{hb, -hd + toe}, edge},
        {{inner, -hd + root}, fillet},
        {{inner, hd - root}, fillet},
        {{hb, hd - toe}, edge},
        {{hb, hd}, 0},
        {{-hb, hd}, 0},
    }};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
