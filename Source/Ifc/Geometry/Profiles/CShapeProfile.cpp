#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>

namespace zet::ifc::geometry {

std::optional<Profile> readCShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcCShapeProfileDef(ProfileType, ProfileName, Position, Depth, Width, WallThickness, Girth,
    // InternalFilletRadius); IFC2X3 appends CentreOfGravityInX.
    static constexpr std::array<Dimension, 5> dimensions{
        {{"Depth"}, {"Width"}, {"WallThickness"}, {"Girth"}, {"InternalFilletRadius", false}}};
    std::array<double, 5> v{};
    if (!readDimensions(reader, profile, 3, dimensions, v)) {
        return std::nullopt;
    }
    auto const [depth, width, t, g, ri] = v;
    if (!(2 * t < width) || !(2 * t < depth)) {
        return badDimensions(reader, profile, "the walls are as thick as the profile");
    }
    if (!(t < g) || !(2 * g < depth)) {
        return badDimensions(reader, profile, "the lips are no longer than the wall is thick or they meet");
    }
    // The web on the left, the lips at the right turning inwards; a cold-formed bend is round on both faces, the
    // outer radius the inner one plus the wall.
    double const hd = depth / 2;
    double const hw = width / 2;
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
