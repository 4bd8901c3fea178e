/*
 * Builds a T outline, flange up and centred on the origin, from its dimensions and two optional
 * slopes. The sloped web and flange faces are treated as straight lines: their crossing gives the
 * root corner, and their ends give the flange edge and the foot of the web. Only the right half is
 * computed; the left one is its mirror image.
 */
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
    static constexpr std::array<Dimension, 7> dimensions{{{"Depth"},
                                                          {"FlangeWidth"},
                                                          {"WebThickness"},
                                                          {"FlangeThickness"},
                                                          {"FilletRadius", false},
                                                          {"FlangeEdgeRadius", false},
                                                          {"WebEdgeRadius", false}}};
    std::array<double, 7> v{};
    bool const read = readDimensions(reader, profile, 3, dimensions, v);
    auto const webSlope = readOptionalSlope(reader, profile, 10, "WebSlope");
    auto const flangeSlope = readOptionalSlope(reader, profile, 11, "FlangeSlope");
    if (!read || !webSlope || !flangeSlope) {
        return std::nullopt;
    }
    auto const [depth, width, web, flange, fillet, flangeEdge, webEdge] = v;
    double const hd = depth / 2;
    double const hb = width / 2;
    double const hw = web / 2;
    if (!(web < width) || !(flange < depth)) {
        return badDimensions(reader, profile, "the web is as wide as the flange or the flange as thick as the depth");
    }
    // The flange on top. Sloped faces keep the given thicknesses halfway along them and thicken towards the root: the
    // web's right face is x = hw + (y - yw)·sw, the flange's lower face y = yf + (x - xf)·sf.
    double const sw = std::tan(*webSlope);
    double const sf = std::tan(*flangeSlope);
    // Halfway along the web below the flange: the mean of -hd and hd - flange.
    double const yw = -flange / 2;
    double const xf = (hw + hb) / 2;
    double const yf = hd - flange;
    // At a product of 1 the two face lines are parallel and the divisor below is zero.
    if (!(std::abs(sw * sf) < 1)) {
        return badDimensions(reader, profile, "the web and flange faces slope into each other");
    }
    // Putting the flange line's y into the web line and solving for x gives the crossing. Without
    // slopes it is simply (hw, yf).
    double const xr = (hw + (yf - xf * sf - yw) * sw) / (1 - sw * sf);
    double const yr = yf + (xr - xf) * sf;
    // Depth 100, width 80, web and flange 10, sf 0.1 and no web slope: xf is 22.5, so the toe is
    // at 41.75 and the root at 38.25, making the flange 8.25 thick at its edge and 11.75 at the
    // web.
    double const toe = yf + (hb - xf) * sf;
    double const foot = hw + (-hd - yw) * sw;
    // A positive foot keeps the two bottom corners from crossing, the root must lie inside the
    // flange's half width and above the foot, and the toe between bottom and top.
    if (!(foot > 0) || !(xr > 0) || !(xr < hb) || !(yr > -hd) || !(toe < hd) || !(toe > -hd)) {
        return badDimensions(reader, profile, "the sloped faces leave no web or flange edge");
    }
    // Counter-clockwise from the lower left; the flange's top corners stay sharp.
    std::array<Corner, 8> const corners{{
        {{-foot, -hd}, webEdge},
        {{foot, -hd}, webEdge},
        {{xr, yr}, fillet},
        {{hb, toe}, flangeEdge},
        {{hb, hd}, 0},
        {{-hb, hd}, 0},
        {{-hb, toe}, flangeEdge},
        {{-xr, yr}, fillet},
    }};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
