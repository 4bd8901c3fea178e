/*
 * Builds the outlines that parameterised profiles are made of and reads the numbers they are made
 * from. A reader takes its dimensions first, forms loops from them as rounded polygons or
 * ellipses, and hands these over to be wound and placed as one area. Input that cannot be used is
 * reported on the entity and answered with an empty optional or false, so callers have to test
 * each result before going on.
 */
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ProfileShapesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace zet::ifc::geometry {

namespace {

// Sides meeting at less than this angle (radians) from straight or from folded back have no corner to round.
constexpr double flatAngle = 1e-9;
// Rounds may fill a side up to this share beyond its length (the radii of a stadium fill it exactly).
constexpr double fitTolerance = 1e-9;

double length(Point2 const& v)
{
    return std::hypot(v[0], v[1]);
}

} // namespace

std::optional<Loop2> roundedPolygon(GeometryReader const& reader, Entity const& profile,
                                    std::span<Corner const> corners)
{
    std::size_t const n = corners.size();
    // Per corner: how far along each side its round starts, the unit vectors to the previous and next corner, and
    // the angle between them.
    struct Round {
        // Zero marks a corner that is drawn as a plain point, either sharp or lying on a straight
        // line.
        double tangent = 0;
        Point2 toPrevious{};
        Point2 toNext{};
        double angle = 0;
    };
    std::vector<Round> rounds(n);
    for (std::size_t i = 0; i < n; ++i) {
        Point2 const& c = corners[i].at;
        Point2 const& p = corners[(i + n - 1) % n].at;
        Point2 const& q = corners[(i + 1) % n].at;
        Point2 const u{p[0] - c[0], p[1] - c[1]};
        Point2 const v{q[0] - c[0], q[1] - c[1]};
        double const lu = length(u);
        double const lv = length(v);
        if (corners[i].radius <= 0) {
            continue;
        }
        // Checked before the divisions below; sharp corners have skipped this, so a side of no
        // length between two of them is let through.
        if (!(lu > 0) || !(lv > 0)) {
            reader.context().report(profile, "a rounded corner has a side of no length: the profile is left out");
            return std::nullopt;
        }
        Round& r = rounds[i];
        r.toPrevious = {u[0] / lu, u[1] / lu};
        r.toNext = {v[0] / lv, v[1] / lv};
        // Rounding can push the dot product of two unit vectors just past 1, where acos would give
        // NaN.
        r.angle = std::acos(std::clamp(r.toPrevious[0] * r.toNext[0] + r.toPrevious[1] * r.toNext[1], -1.0, 1.0));
        if (r.angle < flatAngle) {
            reader.context().report(profile, "a rounded corner has no angle: the profile is left out");
            return std::nullopt;
        }
        // The arc touches each side at radius / tan(angle / 2) from the corner: radius 2 gives 2
        // at a right angle and about 3.46 at 60 degrees. On a straight line there is nothing to
        // round, and the bisector used later would have no length.
        r.tangent = std::numbers::pi - r.angle < flatAngle ? 0 : corners[i].radius / std::tan(r.angle / 2);
    }
    for (std::size_t i = 0; i < n; ++i) {
        Point2 const& a = corners[i].at;
        Point2 const& b = corners[(i + 1) % n].at;
        double const side = length({b[0] - a[0], b[1] - a[1]});
        // The rounds at both ends share this side: tangents of 3 and 3 fit a side of 6 exactly,
        // while 3 and 4 would cross. The tolerance keeps rounding errors from refusing the exact
        // fit.
        if (rounds[i].tangent + rounds[(i + 1) % n].tangent > side * (1 + fitTolerance)) {
            reader.context().report(profile, "fillet radii are larger than the sides allow: the profile is left out");
            return std::nullopt;
        }
    }
    CurvePoints line;
    line.points.reserve(n * 4);
    line.curved.reserve(n * 4);
    for (std::size_t i = 0; i < n; ++i) {
        Point2 const& c = corners[i].at;
        Round const& r = rounds[i];
        if (r.tangent == 0) {
            line.add({c[0], c[1], 0}, false);
            continue;
        }
        double const radius = corners[i].radius;
        Point2 const start{c[0] + r.toPrevious[0] * r.tangent, c[1] + r.toPrevious[1] * r.tangent};
        Point2 const end{c[0] + r.toNext[0] * r.tangent, c[1] + r.toNext[1] * r.tangent};
        Point2 const bisector{r.toPrevious[0] + r.toNext[0], r.toPrevious[1] + r.toNext[1]};
        // The centre lies on the bisector at radius / sin(angle / 2) from the corner; dividing by
        // the bisector's length makes up for its not being a unit vector. With the corner at the
        // origin, sides along +y and +x and radius 2, this is 2 and the centre (2, 2).
        double const toCentre = radius / std::sin(r.angle / 2) / length(bisector);
        Point2 const centre{c[0] + bisector[0] * toCentre, c[1] + bisector[1] * toCentre};
        // The arc turns the way the outline turns at the corner.
        bool const left = -r.toPrevious[0] * r.toNext[1] + r.toPrevious[1] * r.toNext[0] > 0;
        // The arc turns by what the corner lacks to a straight line: an inner angle of 60 degrees
        // takes a sweep of 120, negative for a right turn.
        double const sweep = (std::numbers::pi - r.angle) * (left ? 1 : -1);
        line.add({start[0], start[1], 0}, false);
        if (!curves::appendArc(reader, {centre[0], centre[1], 0}, {radius, 0, 0}, {0, radius, 0}, radius,
                               std::atan2(start[1] - centre[1], start[0] - centre[0]), sweep,
                               Vector3{end[0], end[1], 0}, line)) {
            reader.context().report(profile, "a rounded corner is too large to be drawn: the profile is left out");
            return std::nullopt;
        }
    }
    return closedLoop(line);
}

Loop2 ellipseLoop(GeometryReader const& reader, double a, double b)
{
    CurvePoints line;
    // The larger semi-axis is passed as the radius that governs the segments. When no arc can be
    // made the loop comes back empty, without a report from here.
    if (!curves::appendArc(reader, {0, 0, 0}, {a, 0, 0}, {0, b, 0}, std::max(a, b), 0, 2 * std::numbers::pi,
                           Vector3{a, 0, 0}, line)) {
        return {};
    }
    return closedLoop(line);
}

std::optional<double> readOptionalLength(GeometryReader& reader, Entity const& owner, std::size_t i, char const* what)
{
    ExtractContext const& context = reader.context();
    // Unset has to be told from unusable: the first gives 0, the second nothing. The test also
    // comes before the attribute is dereferenced.
    if (context.isUnset(owner, i)) {
        return 0.0;
    }
    auto const value = context.number(*context.attribute(owner, i));
    if (!value || !std::isfinite(*value) || *value < 0) {
        context.report(owner, std::string(what) + " is not a length of zero or more: the profile is left out");
        return std::nullopt;
    }
    return value;
}

bool readDimensions(GeometryReader& reader, Entity const& profile, std::size_t first,
                    std::span<Dimension const> dimensions, std::span<double> out)
{
    // Goes on after a failure so that one pass reports all faults. A failed entry is written as 0,
    // so `out` is meaningful just when the answer is true.
    bool all = true;
    for (std::size_t k = 0; k < dimensions.size(); ++k) {
        Dimension const& d = dimensions[k];
        std::optional<double> const value = d.required ? readPositiveLength(reader, profile, first + k, d.name)
                                                       : readOptionalLength(reader, profile, first + k, d.name);
        all = all && value.has_value();
        out[k] = value.value_or(0);
    }
    return all;
}

std::optional<double> readOptionalSlope(GeometryReader& reader, Entity const& owner, std::size_t i, char const* what)
{
    ExtractContext const& context = reader.context();
    if (context.isUnset(owner, i)) {
        return 0.0;
    }
    auto const value = context.number(*context.attribute(owner, i));
    // The unit is applied before the range check, so the limit holds in radians: 5 in a file of
    // degrees becomes about 0.087. Negative slopes are accepted.
    double const radians = value ? *value * reader.planeAngleUnit() : 0;
    if (!value || !std::isfinite(radians) || !(std::abs(radians) < std::numbers::pi / 2)) {
        context.report(owner, std::string(what) + " is not an angle below a right angle: the profile is left out");
        return std::nullopt;
    }
    return radians;
}

std::nullopt_t badDimensions(GeometryReader& reader, Entity const& profile, std::string const& why)
{
    reader.context().report(profile, why + ": the profile is left out");
    return std::nullopt;
}

Profile placedProfile(GeometryReader& reader, Entity const& profileDef, Loop2 outer, std::vector<Loop2> holes)
{
    // Orientation is settled in the profile's own coordinates, before the Position is applied;
    // orient leaves a loop of no area in the order it came.
    orient(outer, true);
    for (Loop2& hole : holes) {
        orient(hole, false);
    }
    Profile result;
    result.areas.push_back({std::move(outer), std::move(holes)});
    placeProfile(reader, profileDef, 2, result);
    return result;
}

} // namespace zet::ifc::geometry
