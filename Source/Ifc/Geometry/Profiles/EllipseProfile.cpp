/*
 * Turns two positive semi-axes into an elliptic outline and places it as a profile without holes.
 */
#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Profile> readEllipseProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcEllipseProfileDef(ProfileType, ProfileName, Position, SemiAxis1, SemiAxis2): SemiAxis1 along x.
    auto const a = readPositiveLength(reader, profile, 3, "SemiAxis1");
    auto const b = readPositiveLength(reader, profile, 4, "SemiAxis2");
    // Checked only after both reads, so a bad SemiAxis1 does not keep SemiAxis2 from being read.
    if (!a || !b) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, ellipseLoop(reader, *a, *b));
}

} // namespace zet::ifc::geometry
