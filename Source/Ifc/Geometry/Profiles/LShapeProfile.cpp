#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <array>
#include <cmath>

namespace zet::ifc::geometry {

std::optional<Profile> readLShapeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcLShapeProfileDef(ProfileType, ProfileName, Position, Depth, Width, Thickness, FilletRadius, EdgeRadius,
    // LegSlope); IFC2X3 appends CentreOfGravityInX and InY, so the positions read agree. An unset Width is the Depth.
    static constexpr std::array<Dimension, 5> dimensions{
        {{"Depth"}, {"Width", false}, {"Thickness"}, {"FilletRadius", false}, {"EdgeRadius", false}}};
    std::array<double, 5> v{};
    bool const read = readDimensions(reader, profile, 3, dimensions, v);
    auto const slope = readOptionalSlope(reader, profile, 8, "LegSlope");
    if (!read || !slope) {
        return std::nullopt;
    }
    auto const [d, width, t, fillet, edge] = v;
    double const w = width > 0 ? width : d;
    if (!(t < w) || !(t < d)) {
        return badDimensions(reader, profile, "the legs are as thick as the profile is wide or deep");
    }
    // The vertical leg on the left, the horizontal one at the bottom. A sloped leg keeps its thickness halfway along
    // its inner face and thickens towards the corner: the inner faces are x = xv - (y - yv)·s and y = yh - (x - xh)·s.
    double const s = std::tan(*slope);
    double const xv = -w / 2 + t;
    double const yv = (-d / 2 + t + d / 2) / 2;
    double const yh = -d / 2 + t;
    double const xh = (-w / 2 + t + w / 2) / 2;
    if (!(s * s < 1)) {
        return badDimensions(reader, profile, "the legs slope by a right angle");
    }
    double const xc = (xv - (yh - yv) * s - xh * s * s) / (1 - s * s);
    double const yc = yh - (xc - xh) * s;
    double const toeH = yh - (w / 2 - xh) * s;
    double const toeV = xv - (d / 2 - yv) * s;
    if (!(toeH > -d / 2) || !(toeV > -w / 2) || !(xc < w / 2) || !(yc < d / 2)) {
        return badDimensions(reader, profile, "the sloped legs leave no edge");
    }
    std::array<Corner, 6> const corners{{
        {{-w / 2, -d / 2}, 0},
        {{w / 2, -d / 2}, 0},
        {{w / 2, toeH}, edge},
        {{xc, yc}, fillet},
        {{toeV, d / 2}, edge},
        {{-w / 2, d / 2}, 0},
    }};
    std::optional<Loop2> outer = roundedPolygon(reader, profile, corners);
    if (!outer) {
        return std::nullopt;
    }
    return placedProfile(reader, profile, std::move(*outer));
}

} // namespace zet::ifc::geometry
