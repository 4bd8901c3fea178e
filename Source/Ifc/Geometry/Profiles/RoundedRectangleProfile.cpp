#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>

namespace zet::ifc::geometry {

std::optional<Profile> readRoundedRectangleProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcRoundedRectangleProfileDef(ProfileType, ProfileName, Position, XDim, YDim, RoundingRadius)
    auto const x = readPositiveLength(reader, profile, 3, "XDim");
    auto const y = readPositiveLength(reader, profile, 4, "YDim");
    auto const r = readPositiveLength(reader, profile, 5, "RoundingRadius");
    if (!x || !y || !r) {
        return std::nullopt;
    }
    double const hx = *x / 2;
    double const hy = *y / 2;
    std::array<Corner, 4> const corners{{{{-hx, -hy}, *r}, {{hx, -hy}, *r}, {{hx, hy}, *r}, {{-hx, hy}, *r}}};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
