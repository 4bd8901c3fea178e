/*
 * Turns entity attributes into checked points, directions, lengths and frames, and moves finished
 * profiles into place. A value that cannot be used is reported through the reader's context and
 * answered with nothing, so callers only have to test the optional. For placement, placeProfile
 * gets a transform from the reader's placements and hands it to transformProfile, which maps the
 * points and then winds the loops again.
 */
#include "Ifc/Geometry/ProfileSupportPrivate.h"

#include <cmath>

namespace zet::ifc::geometry {

std::optional<Vector3> readPoint(GeometryReader& reader, Entity const& point)
{
    ExtractContext const& context = reader.context();
    Vector3 p{};
    Value const* const coordinates = context.attribute(point, 0);
    // At least two coordinates are asked for; p starts at zero, which leaves z at 0 for a point of
    // the plane.
    if (coordinates == nullptr || !context.readVector(*coordinates, 2, p)) {
        context.report(point, "a point without two or three finite coordinates: its curve is left out");
        return std::nullopt;
    }
    return p;
}

std::optional<Point2> readPoint2(GeometryReader& reader, Entity const& point)
{
    auto const p = readPoint(reader, point);
    return p ? std::optional<Point2>(Point2{(*p)[0], (*p)[1]}) : std::nullopt;
}

std::optional<Vector3> readDirection(GeometryReader& reader, Entity const& owner, std::size_t i, bool optional)
{
    ExtractContext const& context = reader.context();
    Entity const* const direction = context.referenced(owner, i, {context.types.direction}, "a direction", optional);
    if (direction == nullptr) {
        return std::nullopt;
    }
    Vector3 d{};
    Value const* const ratios = context.attribute(*direction, 0);
    if (ratios == nullptr || !context.readVector(*ratios, 2, d)) {
        context.report(*direction, "a direction without finite ratios");
        return std::nullopt;
    }
    double const length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Guards the division below. Ratios so large that their squares overflow give an infinite
    // length and are refused here too, although each ratio is finite.
    if (!(length > 0) || !std::isfinite(length)) {
        context.report(*direction, "a direction of zero length");
        return std::nullopt;
    }
    return Vector3{d[0] / length, d[1] / length, d[2] / length};
}

std::optional<double> readPositiveLength(GeometryReader& reader, Entity const& owner, std::size_t i, char const* what)
{
    ExtractContext const& context = reader.context();
    Value const* const value = context.attribute(owner, i);
    std::optional<double> const length = value != nullptr ? context.number(*value) : std::nullopt;
    // An attribute that is absent and one that is no number both arrive here as an empty optional,
    // so they share one report with zero, negative and infinite values.
    if (!length || !std::isfinite(*length) || !(*length > 0)) {
        context.report(owner, std::string(what) + " is not a positive length: the item is left out");
        return std::nullopt;
    }
    return length;
}

void transformProfile(Profile& profile, Transform const& m)
{
    auto const move = [&](Loop2& loop, bool counterClockwise) {
        for (Point2& p : loop.points) {
            // The point is lifted to z = 0 for the 3D transform and the resulting z is dropped, so
            // a tilted frame projects the profile onto the plane.
            Vector3 const q = transformPoint({p[0], p[1], 0}, m);
            p = {q[0], q[1]};
        }
        // Must follow the mapping of all points, since the winding is judged from the moved loop.
        orient(loop, counterClockwise);
    };
    for (ProfileArea& area : profile.areas) {
        move(area.outer, true);
        for (Loop2& hole : area.holes) {
            move(hole, false);
        }
    }
}

void placeProfile(GeometryReader& reader, Entity const& profileDef, std::size_t i, Profile& profile)
{
    ExtractContext const& context = reader.context();
    // An unset Position is normal and leaves the profile as it is, points and winding alike.
    if (context.isUnset(profileDef, i)) {
        return;
    }
    Entity const* const position = context.referenced(
        profileDef, i, {context.types.axis2Placement2D, context.types.axis2Placement3D}, "Position", true);
    if (position == nullptr) {
        return;
    }
    transformProfile(profile, reader.placements().axisPlacement(*position));
}

Transform readPosition3D(GeometryReader& reader, Entity const& owner, std::size_t i)
{
    ExtractContext const& context = reader.context();
    if (context.isUnset(owner, i)) {
        return identityTransform;
    }
    Entity const* const position = context.referenced(owner, i, {context.types.axis2Placement3D}, "Position", true);
    // A reference that yields no placement falls back to the identity, so callers get a usable
    // frame in every case.
    return position != nullptr ? reader.placements().axisPlacement(*position) : identityTransform;
}

} // namespace zet::ifc::geometry
