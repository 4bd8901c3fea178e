/*
 * Builds a solid rectangle whose four corners share one radius, which must be given, and places
 * the rounded outline.
 */
#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>

namespace zet::ifc::geometry {

std::optional<Profile> readRoundedRectangleProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcRoundedRectangleProfileDef(ProfileType, ProfileName, Position, XDim, YDim, RoundingRadius)
    static constexpr std::array<Dimension, 3> dimensions{{{"XDim"}, {"YDim"}, {"RoundingRadius"}}};
    std::array<double, 3> v{};
    if (!readDimensions(reader, profile, 3, dimensions, v)) {
        return std::nullopt;
    }
    auto const [x, y, r] = v;
    double const hx = x / 2;
    double const hy = y / 2;
    // These are the sharp corners before rounding: 60 by 40 with radius 5 lists (±30, ±20), each
    // with 5. Counter-clockwise from the lower left.
    std::array<Corner, 4> const corners{{{{-hx, -hy}, r}, {{hx, -hy}, r}, {{hx, hy}, r}, {{-hx, hy}, r}}};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
