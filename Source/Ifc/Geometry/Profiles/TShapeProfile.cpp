#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>
#include <cmath>

namespace zet::ifc::geometry {

std::optional<Profile> readTShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcTShapeProfileDef(ProfileType, ProfileName, Position, Depth, FlangeWidth, WebThickness, FlangeThickness,
    // FilletRadius, FlangeEdgeRadius, WebEdgeRadius, WebSlope, FlangeSlope); IFC2X3 appends CentreOfGravityInY.
    auto const depth = readPositiveLength(reader, profile, 3, "Depth");
    auto const width = readPositiveLength(reader, profile, 4, "FlangeWidth");
    auto const web = readPositiveLength(reader, profile, 5, "WebThickness");
    auto const flange = readPositiveLength(reader, profile, 6, "FlangeThickness");
    auto const fillet = readOptionalLength(reader, profile, 7, "FilletRadius");
    auto const flangeEdge = readOptionalLength(reader, profile, 8, "FlangeEdgeRadius");
    auto const webEdge = readOptionalLength(reader, profile, 9, "WebEdgeRadius");
    auto const webSlope = readOptionalSlope(reader, profile, 10, "WebSlope");
    auto const flangeSlope = readOptionalSlope(reader, profile, 11, "FlangeSlope");
    if (!depth || !width || !web || !flange || !fillet || !flangeEdge || !webEdge || !webSlope || !flangeSlope) {
        return std::nullopt;
    }
    double const hd = *depth / 2;
    double const hb = *width / 2;
    double const hw = *web / 2;
    if (!(*web < *width) || !(*flange < *depth)) {
        return badDimensions(reader, profile, "the web is as wide as the flange or the flange as thick as the depth");
    }
    // The flange on top. Sloped faces keep the given thicknesses halfway along them and thicken towards the root: the
    // web's right face is x = hw + (y - yw)·sw, the flange's lower face y = yf + (x - xf)·sf.
    double const sw = std::tan(*webSlope);
    double const sf = std::tan(*flangeSlope);
    double const yw = (-hd + hd - *flange) / 2;
    double const xf = (hw + hb) / 2;
    double const yf = hd - *flange;
    if (!(std::abs(sw * sf) < 1)) {
        return badDimensions(reader, profile, "the web and flange faces slope into each other");
    }
    double const xr = (hw + (yf - xf * sf - yw) * sw) / (1 - sw * sf);
    double const yr = yf + (xr - xf) * sf;
    double const toe = yf + (hb - xf) * sf;
    double const foot = hw + (-hd - yw) * sw;
    if (!(foot > 0) || !(xr > 0) || !(xr < hb) || !(yr > -hd) || !(toe < hd) || !(toe > -hd)) {
        return badDimensions(reader, profile, "the sloped faces leave no web or flange edge");
    }
    std::array<Corner, 8> const corners{{
        {{-foot, -hd}, *webEdge},
        {{foot, -hd}, *webEdge},
        {{xr, yr}, *fillet},
        {{hb, toe}, *flangeEdge},
        {{hb, hd}, 0},
        {{-hb, hd}, 0},
        {{-hb, toe}, *flangeEdge},
        {{-xr, yr}, *fillet},
    }};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
