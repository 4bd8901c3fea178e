/*
 * Reads a full circle as an ellipse with equal semi-axes, then has placedProfile wind and position
 * it; a radius that is not positive yields no profile.
 */
#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Profile> readCircleProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcCircleProfileDef(ProfileType, ProfileName, Position, Radius)
    auto const r = readPositiveLength(reader, profile, 3, "Radius");
    if (!r) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, ellipseLoop(reader, *r, *r));
}

} // namespace zet::ifc::geometry
