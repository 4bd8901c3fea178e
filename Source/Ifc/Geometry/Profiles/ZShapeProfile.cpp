#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>

namespace zet::ifc::geometry {

std::optional<Profile> readZShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcZShapeProfileDef(ProfileType, ProfileName, Position, Depth, FlangeWidth, WebThickness, FlangeThickness,
    // FilletRadius, EdgeRadius)
    std::array<double, 6> v{};
    if (!readDimensions(reader, profile, 3, flangedDimensions, v)) {
        return std::nullopt;
    }
    auto const [depth, width, web, flange, fillet, edge] = v;
    if (!(web < width) || !(2 * flange < depth)) {
        return badDimensions(reader, profile,
                             "the web is as thick as the flanges are wide or the flanges as the depth");
    }
    // As the letter: the web in the middle, the top flange to the left, the bottom one to the right, each FlangeWidth
    // wide over the web, so that the bounding box is centred on the web.
    double const hd = depth / 2;
    double const hw = web / 2;
    double const b = width;
    double const tf = flange;
    std::array<Corner, 8> const corners{{
        {{-hw, -hd}, 0},
        {{-hw + b, -hd}, 0},
        {{-hw + b, -hd + tf}, edge},
        {{hw, -hd + tf}, fillet},
        {{hw, hd}, 0},
        {{hw - b, hd}, 0},
        {{hw - b, hd - tf}, edge},
        {{-hw, hd - tf}, fillet},
    }};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
