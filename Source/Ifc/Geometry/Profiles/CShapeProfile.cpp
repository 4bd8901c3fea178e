#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>

namespace zet::ifc::geometry {

std::optional<Profile> readCShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcCShapeProfileDef(ProfileType, ProfileName, Position, Depth, Width, WallThickness, Girth,
    // InternalFilletRadius); IFC2X3 appends CentreOfGravityInX.
    auto const depth = readPositiveLength(reader, profile, 3, "Depth");
    auto const width = readPositiveLength(reader, profile, 4, "Width");
    auto const wall = readPositiveLength(reader, profile, 5, "WallThickness");
    auto const girth = readPositiveLength(reader, profile, 6, "Girth");
    auto const fillet = readOptionalLength(reader, profile, 7, "InternalFilletRadius");
    if (!depth || !width || !wall || !girth || !fillet) {
        return std::nullopt;
    }
    double const t = *wall;
    double const g = *girth;
    if (!(2 * t < *width) || !(2 * t < *depth)) {
        return badDimensions(reader, profile, "the walls are as thick as the profile");
    }
    if (!(t < g) || !(2 * g < *depth)) {
        return badDimensions(reader, profile, "the lips are no longer than the wall is thick or they meet");
    }
    // The web on the left, the lips at the right turning inwards; a cold-formed bend is round on both faces, the
    // outer radius the inner one plus the wall.
    double const hd = *depth / 2;
    double const hw = *width / 2;
    double const ri = *fillet;
    double const ro = ri > 0 ? ri + t : 0;
    std::array<Corner, 12> const corners{{
        {{-hw, -hd}, ro},
        {{hw, -hd}, ro},
        {{hw, -hd + g}, 0},
        {{hw - t, -hd + g}, 0},
        {{hw - t, -hd + t}, ri},
        {{-hw + t, -hd + t}, ri},
        {{-hw + t, hd - t}, ri},
        {{hw - t, hd - t}, ri},
        {{hw - t, hd - g}, 0},
        {{hw, hd - g}, 0},
        {{hw, hd}, ro},
        {{-hw, hd}, ro},
    }};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
