#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

namespace {

// The corners of an IfcPolyline(Points), the closing point (a repeat of the first) dropped.
std::optional<Loop2> polylineLoop(GeometryReader& reader, Entity const& polyline)
{
    ExtractContext const& context = reader.context();
    Loop2 loop;
    for (Value const& value : context.list(polyline, 0)) {
        Entity const* const point =
            context.referencedBy(polyline, value, {context.types.cartesianPoint}, "an element of Points");
        if (point == nullptr) {
            return std::nullopt;
        }
        auto const p = readPoint2(reader, *point);
        if (!p) {
            return std::nullopt;
        }
        loop.points.push_back(*p);
    }
    if (loop.points.size() > 1 && loop.points.front() == loop.points.back()) {
        loop.points.pop_back();
    }
    loop.curved.assign(loop.points.size(), 0);
    return loop;
}

} // namespace

std::optional<Profile> readArbitraryClosedProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcArbitraryClosedProfileDef(ProfileType, ProfileName, OuterCurve)
    ExtractContext const& context = reader.context();
    Entity const* const curve = context.referenced(profile, 2, {}, "OuterCurve", false);
    if (curve == nullptr) {
        return std::nullopt;
    }
    if (!reader.isType(*curve, "IFCPOLYLINE")) {
        context.report(profile, "an outer curve of type " + context.shownTypeName(*curve) +
                                    " cannot be read here: the profile is left out");
        return std::nullopt;
    }
    std::optional<Loop2> outer = polylineLoop(reader, *curve);
    if (!outer || outer->points.size() < 3 || !orient(*outer, true)) {
        context.report(profile, "the outer curve bounds no area: the profile is left out");
        return std::nullopt;
    }
    Profile result;
    result.areas.push_back({std::move(*outer), {}});
    return result;
}

} // namespace zet::ifc::geometry
