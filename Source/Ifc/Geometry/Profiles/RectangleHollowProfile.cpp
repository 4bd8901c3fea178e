/*
 * Builds a box section from two rounded rectangles about the same centre, the smaller one being
 * the hole. The wall is checked against the shorter side first, then both outlines go through the
 * same corner rounding and are placed together.
 */
#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <algorithm>
#include <array>

namespace zet::ifc::geometry {

namespace {

// The rectangle of half sizes hx, hy round the origin, every corner rounded by `radius`.
std::array<Corner, 4> rectangle(double hx, double hy, double radius)
{
    // Counter-clockwise from the lower left, for the outline and the hole alike.
    return {{{{-hx, -hy}, radius}, {{hx, -hy}, radius}, {{hx, hy}, radius}, {{-hx, hy}, radius}}};
}

} // namespace

std::optional<Profile> readRectangleHollowProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcRectangleHollowProfileDef(ProfileType, ProfileName, Position, XDim, YDim, WallThickness, InnerFilletRadius,
    // OuterFilletRadius)
    static constexpr std::array<Dimension, 5> dimensions{
        {{"XDim"}, {"YDim"}, {"WallThickness"}, {"InnerFilletRadius", false}, {"OuterFilletRadius", false}}};
    std::array<double, 5> v{};
    if (!readDimensions(reader, profile, 3, dimensions, v)) {
        return std::nullopt;
    }
    auto const [x, y, t, inner, outer] = v;
    // Keeps the hole's sides above zero: 100 by 60 with a wall of 5 leaves 90 by 50, while a wall
    // of 30 is refused because 60 < 60 fails.
    if (!(2 * t < std::min(x, y))) {
        return badDimensions(reader, profile, "the walls are as thick as the profile");
    }
    auto const outerCorners = rectangle(x / 2, y / 2, outer);
    auto const innerCorners = rectangle(x / 2 - t, y / 2 - t, inner);
    std::optional<Loop2> outside = roundedPolygon(reader, profile, outerCorners);
    std::optional<Loop2> hole = outside ? roundedPolygon(reader, profile, innerCorners) : std::nullopt;
    // `hole` is also empty when the outer outline failed, so this one test makes both safe to
    // dereference.
    if (!hole) {
        return std::nullopt;
    }
    std::vector<Loop2> holes;
    holes.push_back(std::move(*hole));
    return placedProfile(reader, profile, std::move(*outside), std::move(holes));
}

} // namespace zet::ifc::geometry
