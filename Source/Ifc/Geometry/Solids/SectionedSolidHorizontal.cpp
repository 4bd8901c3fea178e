/*
 * Builds the solid of a sectioned horizontal sweep: the sections and their positions are read
 * first, then each gap between neighbours is sampled along the directrix into rings with one
 * profile apiece, and sweepProfiles joins the rings into a mesh. Profiles with matching corner
 * counts are interpolated across the gap; otherwise the earlier one is carried through it. The
 * rings and profiles must stay parallel, entry for entry, because the sweep pairs them by index.
 */
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/Solids/SweepPrivate.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zet::ifc::geometry {

namespace {

// A profile with every corner moved part of the way towards the same corner of another of the same shape.
Profile blend(Profile const& a, Profile const& b, double w)
{
    // Starts from a copy of a, so everything but the point coordinates stays as a has it. The
    // loops run over a's counts and index b with them, so sameCorners(a, b) must hold first. With
    // w = 0.25, a corner at x = 2 whose partner is at x = 6 lands on 3.
    Profile r = a;
    for (std::size_t i = 0; i < r.areas.size(); ++i) {
        auto const mix = [&](Loop2& out, Loop2 const& to) {
            for (std::size_t k = 0; k < out.points.size(); ++k) {
                out.points[k][0] += w * (to.points[k][0] - out.points[k][0]);
                out.points[k][1] += w * (to.points[k][1] - out.points[k][1]);
            }
        };
        mix(r.areas[i].outer, b.areas[i].outer);
        for (std::size_t h = 0; h < r.areas[i].holes.size(); ++h) {
            mix(r.areas[i].holes[h], b.areas[i].holes[h]);
        }
    }
    return r;
}

// The precondition of blend: equal numbers of areas, holes and points per loop. Only counts are
// compared, so a square and a skewed quadrilateral match, and corner k of one moves towards corner
// k of the other.
bool sameCorners(Profile const& a, Profile const& b)
{
    if (a.areas.size() != b.areas.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.areas.size(); ++i) {
        if (a.areas[i].outer.points.size() != b.areas[i].outer.points.size() ||
            a.areas[i].holes.size() != b.areas[i].holes.size()) {
            return false;
        }
        for (std::size_t h = 0; h < a.areas[i].holes.size(); ++h) {
            if (a.areas[i].holes[h].points.size() != b.areas[i].holes[h].points.size()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::optional<Mesh> readSectionedSolidHorizontal(GeometryReader& reader, Entity const& item)
{
    // IfcSectionedSolidHorizontal(Directrix, CrossSections, CrossSectionPositions): each section at its linear
    // position, square to the directrix's horizontal direction, the profile's x to the left and its y up; ruled in
    // between, corner to corner.
    ExtractContext const& context = reader.context();
    Entity const* const directrix = context.referenced(item, 0, {}, "Directrix", false);
    AlignmentCurve const* const curve = directrix != nullptr ? reader.curves().curve(*directrix) : nullptr;
    auto const sections = context.list(item, 1);
    auto const positions = context.list(item, 2);
    if (curve == nullptr || sections.size() < 2 || sections.size() != positions.size()) {
        context.report(item, "the sectioned solid needs an evaluable directrix and as many positions as sections "
                             "(at least two): left out");
        return std::nullopt;
    }
    struct Section {
        Profile profile;
        double distance = 0;
        double lateral = 0;
        double vertical = 0;
    };
    // One section that cannot be read drops the whole solid, since leaving it out would rule
    // straight across its place.
    std::vector<Section> read;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        Entity const* const def = context.referencedBy(item, sections[i], {}, "a cross section");
        Entity const* const position = context.referencedBy(item, positions[i], {}, "a cross-section position");
        Entity const* const location =
            position != nullptr ? context.referenced(*position, 0, {}, "Location", false) : nullptr;
        std::optional<Profile> profile = def != nullptr ? reader.profile(*def) : std::nullopt;
        if (!profile || location == nullptr) {
            return std::nullopt;
        }
        // An unset or non-numeric measure counts as zero, so omitted offsets leave the section on
        // the directrix.
        auto const measure = [&](std::size_t k) {
            if (context.isUnset(*location, k)) {
                return 0.0;
            }
            return context.number(*context.attribute(*location, k)).value_or(0.0);
        };
        // The longitudinal offset (attribute 3) joins the distance along the curve, so it moves
        // the station itself: 10 with an offset of 0.5 is evaluated at 10.5. The lateral and
        // vertical offsets are kept apart and applied square to the curve later.
        read.push_back({std::move(*profile), measure(0) + measure(3), measure(1), measure(2)});
        // Only a step backwards is refused; two sections at the same distance pass, and the weight
        // below allows for their zero-length gap.
        if (!read.empty() && read.size() > 1 && read.back().distance < read[read.size() - 2].distance) {
            context.report(item, "the cross sections do not follow each other along the directrix: left out");
            return std::nullopt;
        }
    }
    auto const rule = [&](double radius) { return reader.discretization().numberOfCircleSegments(radius); };
    std::vector<SweepRing> rings;
    std::vector<Profile> profiles;
    for (std::size_t i = 0; i + 1 < read.size(); ++i) {
        Section const& a = read[i];
        Section const& b = read[i + 1];
        // Where corners do not match, the first profile fills the gap unchanged. In the last gap
        // that still gives a solid; in an earlier one the later rings bring in other corner
        // counts, which sweepProfiles declines.
        bool const ruled = sameCorners(a.profile, b.profile);
        if (!ruled) {
            context.report(item, "cross sections " + std::to_string(i + 1) + " and " + std::to_string(i + 2) +
                                     " have different corners: the first is kept up to the second");
        }
        std::vector<double> const stations = curve->stations(a.distance, b.distance, rule);
        // Gaps after the first skip their opening station, which the gap before has already
        // placed; a second ring there would add side faces of no length.
        for (std::size_t s = i == 0 ? 0 : 1; s < stations.size(); ++s) {
            double const d = stations[s];
            // The share of the gap covered so far. From 10 to 30, station 15 gives w = 0.25, and a
            // lateral offset going from 1 to 3 becomes 1.5. Equal distances would divide by zero,
            // hence the 0.
            double const w = b.distance > a.distance ? (d - a.distance) / (b.distance - a.distance) : 0.0;
            CurveFrame const f = curve->at(d);
            // Horizontal: the section stands upright whatever the grade.
            double const h = std::hypot(f.tangent[0], f.tangent[1]);
            // The horizontal part of the tangent turned a quarter left and scaled to length one:
            // (3, 4) gives (-0.8, 0.6, 0). A vertical tangent has no horizontal part to divide by,
            // so the curve's own left is used.
            Vector3 const left = h > 0 ? Vector3{-f.tangent[1] / h, f.tangent[0] / h, 0} : f.left;
            double const lateral = a.lateral + w * (b.lateral - a.lateral);
            double const vertical = a.vertical + w * (b.vertical - a.vertical);
            SweepRing ring;
            ring.origin = {f.position[0] + lateral * left[0], f.position[1] + lateral * left[1],
                           f.position[2] + vertical};
            ring.x = left;
            ring.y = {0, 0, 1};
            rings.push_back(ring);
            profiles.push_back(ruled ? blend(a.profile, b.profile, w) : a.profile);
        }
    }
    // The pointers are taken only once profiles is complete, because growing that vector moves its
    // elements and would leave earlier pointers dangling.
    std::vector<Profile const*> pointers;
    pointers.reserve(profiles.size());
    for (Profile const& p : profiles) {
        pointers.push_back(&p);
    }
    std::optional<Mesh> mesh = sweepProfiles(rings, pointers);
    if (!mesh) {
        context.report(item, "the cross sections cannot be joined (their corners differ): left out");
    }
    return mesh;
}

} // namespace zet::ifc::geometry
