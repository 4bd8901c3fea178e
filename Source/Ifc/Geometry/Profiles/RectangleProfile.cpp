/*
 * Builds a plain rectangle directly as one area, with no corner rounding, and then places it by
 * its Position.
 */
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Profile> readRectangleProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcRectangleProfileDef(ProfileType, ProfileName, Position, XDim, YDim), centred on its position.
    auto const x = readPositiveLength(reader, profile, 3, "XDim");
    auto const y = readPositiveLength(reader, profile, 4, "YDim");
    if (!x || !y) {
        return std::nullopt;
    }
    double const hx = *x / 2;
    double const hy = *y / 2;
    Profile result;
    // Counter-clockwise from the lower left, with a zero for each corner and no holes: 4 by 2 runs
    // from (-2, -1) to (2, 1).
    result.areas.push_back({{{{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}}, {0, 0, 0, 0}}, {}});
    placeProfile(reader, profile, 2, result);
    return result;
}

} // namespace zet::ifc::geometry
