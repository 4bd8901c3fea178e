/*
 * Reads a circular ring as two concentric circles, the inner one smaller by the wall thickness.
 * Both come counter-clockwise from ellipseLoop, and placedProfile turns the hole clockwise.
 */
#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Profile> readCircleHollowProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcCircleHollowProfileDef(ProfileType, ProfileName, Position, Radius, WallThickness)
    auto const r = readPositiveLength(reader, profile, 3, "Radius");
    // Read before either value is tested, so faults in both are reported.
    auto const t = readPositiveLength(reader, profile, 4, "WallThickness");
    if (!r || !t) {
        return std::nullopt;
    }
    // Keeps the inner radius above zero: radius 50 and wall 5 leave a hole of radius 45.
    if (!(*t < *r)) {
        return badDimensions(reader, profile, "the wall is as thick as the radius");
    }
    std::vector<Loop2> holes;
    holes.push_back(ellipseLoop(reader, *r - *t, *r - *t));
    return placedProfile(reader, profile, ellipseLoop(reader, *r, *r), std::move(holes));
}

} // namespace zet::ifc::geometry
