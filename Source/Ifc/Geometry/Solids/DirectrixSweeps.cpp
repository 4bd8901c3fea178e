/*
 * Builds meshes by carrying a flat profile along a directrix curve. The three swept-area readers
 * differ only in the Orientation they hand to sweepAlongDirectrix, while the disk reader makes its
 * own circular profile. In both cases the directrix becomes a row of positions, cut to the start
 * and end parameters, each position becomes a SweepRing with its own x and y axes, and
 * sweepProfiles joins the profile across the rings. Input that can't be used gives an empty
 * optional instead of a partial mesh.
 */
#include "Ifc/Geometry/Alignment/Polyline3DPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/Solids/SweepPrivate.h"

#include <cmath>
#include <numbers>
#include <string>

namespace zet::ifc::geometry {

namespace {

enum class Orientation { curveFrame, fixedReference, surfaceNormal };

// Chooses between exact curve frames and a plain chain of corners. A composite curve is judged by
// its first segment alone; with no segments, or a first one that doesn't resolve, it takes the
// corner path.
bool isAlignment(GeometryReader& reader, Entity const& curve)
{
    if (reader.isType(curve, "IFCGRADIENTCURVE") || reader.isType(curve, "IFCSEGMENTEDREFERENCECURVE")) {
        return true;
    }
    if (!reader.isType(curve, "IFCCOMPOSITECURVE")) {
        return false;
    }
    auto const segments = reader.context().list(curve, 0);
    Entity const* const first = segments.empty() ? nullptr : reader.context().file.resolve(segments[0]);
    return first != nullptr && reader.isType(*first, "IFCCURVESEGMENT");
}

// Right-handed and not normalised: z cross x gives y, so up cross a heading points to its left.
Vector3 cross(Vector3 const& a, Vector3 const& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Unset, non-numeric and non-finite values all come back empty, so callers can apply their default
// with value_or and no NaN reaches the min, max and trimming steps.
std::optional<double> parameter(ExtractContext const& context, Entity const& item, std::size_t i)
{
    if (context.isUnset(item, i)) {
        return std::nullopt;
    }
    Value const* const v = context.attribute(item, i);
    std::optional<double> const n = v != nullptr ? context.number(*v) : std::nullopt;
    return n && std::isfinite(*n) ? n : std::nullopt;
}

// (SweptArea, Position, Directrix, StartParam, EndParam, [FixedReference | ReferenceSurface])
std::optional<Mesh> sweepAlongDirectrix(GeometryReader& reader, Entity const& item, Orientation orientation)
{
    ExtractContext const& context = reader.context();
    Entity const* const area = context.referenced(item, 0, {}, "SweptArea", false);
    Entity const* const directrix = context.referenced(item, 2, {}, "Directrix", false);
    if (area == nullptr || directrix == nullptr) {
        return std::nullopt;
    }
    std::optional<Profile> const profile = reader.profile(*area);
    if (!profile) {
        return std::nullopt;
    }
    Vector3 reference{1, 0, 0};
    if (orientation == Orientation::fixedReference) {
        reference = readDirection(reader, item, 5, false).value_or(Vector3{1, 0, 0});
    } else if (orientation == Orientation::surfaceNormal) {
        // The reference surface's normal: an IfcPlane's Position axis; other surfaces are taken as up.
        reference = {0, 0, 1};
        Entity const* const surface = context.referenced(item, 5, {}, "ReferenceSurface", false);
        if (surface != nullptr && reader.isType(*surface, "IFCPLANE")) {
            Transform const m = readPosition3D(reader, *surface, 0);
            reference = {m[6], m[7], m[8]};
        } else if (surface != nullptr) {
            // The solid is still built, with the upward reference set above.
            context.report(item, "a reference surface of type " + context.shownTypeName(*surface) +
                                     " is taken as horizontal");
        }
    }
    std::optional<double> const start = parameter(context, item, 3);
    std::optional<double> const end = parameter(context, item, 4);
    std::vector<SweepRing> rings;
    if (isAlignment(reader, *directrix)) {
        AlignmentCurve const* const curve = reader.curves().curve(*directrix);
        if (curve == nullptr) {
            return std::nullopt;
        }
        // On an alignment both parameters are distances along the curve. They are put in order
        // below, so start 30 and end 10 cover the same stretch as 10 to 30, and the rings still
        // follow the curve's own direction.
        double const from = start.value_or(0.0);
        double const to = end.value_or(curve->length());
        auto const rule = [&](double r) { return reader.discretization().numberOfCircleSegments(r); };
        for (double const d : curve->stations(std::min(from, to), std::max(from, to), rule)) {
            CurveFrame const f = curve->at(d);
            SweepRing ring;
            ring.origin = f.position;
            if (orientation == Orientation::curveFrame) {
                ring.x = f.left;
                ring.y = f.up;
            } else {
                Vector3 const& t = f.tangent;
                // Removes the part of the reference that runs along the tangent, leaving an axis
                // square to the curve. With tangent (0.6, 0, 0.8) and reference (0, 0, 1), along
                // is 0.8, the remainder (-0.48, 0, 0.36) has length 0.6, and the unit axis is
                // (-0.8, 0, 0.6).
                double const along = reference[0] * t[0] + reference[1] * t[1] + reference[2] * t[2];
                Vector3 axis{reference[0] - along * t[0], reference[1] - along * t[1], reference[2] - along * t[2]};
                double const l = std::hypot(axis[0], axis[1], axis[2]);
                // A reference parallel to the tangent leaves nothing to normalise, so the curve's
                // left direction stands in and a division by zero is avoided.
                axis = l > 1e-12 ? Vector3{axis[0] / l, axis[1] / l, axis[2] / l} : f.left;
                if (orientation == Orientation::fixedReference) {
                    ring.x = axis;
                    // Here and in the other branch the operand order makes x cross y equal the
                    // tangent. Swapping the operands would mirror the profile.
                    ring.y = cross(t, axis);
                } else {
                    ring.y = axis;
                    ring.x = cross(axis, t);
                }
            }
            rings.push_back(ring);
        }
    } else {
        std::optional<std::vector<Vector3>> corners = readPolyline3D(reader, *directrix);
        if (!corners) {
            return std::nullopt;
        }
        if (start || end) {
            // Parameters of a polyline count its corners: parameter k is corner k, linear in between.
            auto const toLength = [&](double p) {
                // Walks the edges, adding up their lengths. With edges of length 2 and 4,
                // parameter 1.5 passes the first edge and gives 2 + 0.5 * 4 = 4. A parameter
                // beyond the last corner gives the full length.
                double at = 0;
                for (std::size_t i = 1; i < corners->size(); ++i) {
                    Vector3 const& a = (*corners)[i - 1];
                    Vector3 const& b = (*corners)[i];
                    double const l = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
                    if (p <= static_cast<double>(i)) {
                        return at + (p - static_cast<double>(i - 1)) * l;
                    }
                    at += l;
                }
                return at;
            };
            // Only an IfcPolyline counts corners; for other directrix types the parameters are
            // used directly as lengths.
            bool const byLength = !reader.isType(*directrix, "IFCPOLYLINE");
            double const total = polylineLength(*corners);
            double const from = start ? (byLength ? *start : toLength(*start)) : 0.0;
            double const to = end ? (byLength ? *end : toLength(*end)) : total;
            *corners = trimPolyline(*corners, std::min(from, to), std::max(from, to));
        }
        // Must come before the first edge is read below, since trimming can leave fewer than two
        // corners.
        if (corners->size() < 2) {
            context.report(item, "the directrix gives fewer than two positions: the solid is left out");
            return std::nullopt;
        }
        Vector3 firstX = reference;
        if (orientation == Orientation::curveFrame || orientation == Orientation::surfaceNormal) {
            // x to the left of the first edge, seen from above (from the surface's normal).
            Vector3 const& a = (*corners)[0];
            Vector3 const& b = (*corners)[1];
            firstX = cross(reference, {b[0] - a[0], b[1] - a[1], b[2] - a[2]});
        }
        // Unlike the alignment branch, this gives a direction for the start only, not one for each
        // position.
        rings = ringsAlong(*corners, firstX);
    }
    Profile const* const one[] = {&*profile};
    std::optional<Mesh> mesh = sweepProfiles(rings, one);
    if (!mesh) {
        context.report(item, "the directrix gives fewer than two positions: the solid is left out");
        return std::nullopt;
    }
    // Applied last, because the directrix, the reference and the rings are all in the solid's own
    // coordinates.
    mesh->transform(readPosition3D(reader, item, 1));
    return mesh;
}

} // namespace

std::optional<Mesh> readDirectrixCurveSweptAreaSolid(GeometryReader& reader, Entity const& item)
{
    return sweepAlongDirectrix(reader, item, Orientation::curveFrame);
}

std::optional<Mesh> readFixedReferenceSweptAreaSolid(GeometryReader& reader, Entity const& item)
{
    return sweepAlongDirectrix(reader, item, Orientation::fixedReference);
}

std::optional<Mesh> readSurfaceCurveSweptAreaSolid(GeometryReader& reader, Entity const& item)
{
    return sweepAlongDirectrix(reader, item, Orientation::surfaceNormal);
}

// The item has no Position attribute, so the mesh stays in the directrix's coordinates and no
// transform follows the sweep.
std::optional<Mesh> readSweptDiskSolid(GeometryReader& reader, Entity const& item)
{
    // IfcSweptDiskSolid(Directrix, Radius, InnerRadius, StartParam, EndParam); IfcSweptDiskSolidPolygonal adds
    // FilletRadius, which a dense enough directrix already shows.
    ExtractContext const& context = reader.context();
    Entity const* const directrix = context.referenced(item, 0, {}, "Directrix", false);
    auto const radius = readPositiveLength(reader, item, 1, "Radius");
    if (directrix == nullptr || !radius) {
        return std::nullopt;
    }
    double inner = parameter(context, item, 2).value_or(0.0);
    // Equal radii are caught too, as they would leave a wall of no thickness.
    if (inner >= *radius) {
        context.report(item, "InnerRadius is not smaller than Radius: the disk is swept solid");
        inner = 0;
    }
    std::optional<std::vector<Vector3>> corners = readPolyline3D(reader, *directrix);
    if (!corners) {
        return std::nullopt;
    }
    std::optional<double> const start = parameter(context, item, 3);
    std::optional<double> const end = parameter(context, item, 4);
    if (start || end) {
        double const total = polylineLength(*corners);
        *corners = trimPolyline(*corners, start.value_or(0.0), end.value_or(total));
    }
    // Taken from the outer radius and used for both circles, so the hole has as many corners as
    // the rim.
    std::uint64_t const segments = reader.discretization().numberOfCircleSegments(*radius);
    auto const ring = [&](double r, bool counterClockwise) {
        Loop2 loop;
        for (std::uint64_t k = 0; k < segments; ++k) {
            // Counting down from segments reverses the winding but keeps the same corners: with
            // four segments the angles run 360, 270, 180, 90 instead of 0, 90, 180, 270 degrees.
            double const a = 2 * std::numbers::pi * static_cast<double>(counterClockwise ? k : segments - k) /
                             static_cast<double>(segments);
            loop.points.push_back({r * std::cos(a), r * std::sin(a)});
        }
        loop.curved.assign(loop.points.size(), 1);
        return loop;
    };
    if (corners->size() < 2) {
        // Trimmed to a point, or a curve of one point: nothing to sweep along.
        context.report(item, "the directrix is too short to sweep along: the solid is left out");
        return std::nullopt;
    }
    Profile disk;
    disk.areas.push_back({ring(*radius, true), {}});
    // A zero or negative inner radius adds no hole, which gives a solid rod.
    if (inner > 0) {
        disk.areas[0].holes.push_back(ring(inner, false));
    }
    Vector3 const& a = (*corners)[0];
    Vector3 const& b = (*corners)[1];
    Vector3 const d{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    // Crossing with z would shrink towards zero for a steep first edge, so x takes over there.
    // Edge (3, 0, 4) has 4 < 4.5 and gives (0, 3, 0); edge (0, 0, 5) fails the test and gives (0,
    // -5, 0). The choice only turns the facets around the round section.
    Vector3 const firstX =
        std::abs(d[2]) < 0.9 * std::hypot(d[0], d[1], d[2]) ? cross({0, 0, 1}, d) : cross({1, 0, 0}, d);
    std::vector<SweepRing> const rings = ringsAlong(*corners, firstX);
    Profile const* const one[] = {&disk};
    std::optional<Mesh> mesh = sweepProfiles(rings, one);
    if (!mesh) {
        context.report(item, "the directrix is too short to sweep along: the solid is left out");
    }
    return mesh;
}

} // namespace zet::ifc::geometry
