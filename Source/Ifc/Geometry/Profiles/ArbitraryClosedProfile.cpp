/*
 * Reads profiles bounded by free curves: one outer curve, and optionally a list of inner curves
 * that become holes. Both readers pass their curves through boundary, which reads a closed curve
 * and winds it, outer loops counter-clockwise and holes clockwise. The reader with voids builds on
 * the plain one and adds to its single area. No Position is applied here; the loops stay where
 * their curves put them.
 */
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

namespace {

// The closed curve `curve` bounding `owner`, wound as asked; nothing, reported, when it bounds no area.
std::optional<Loop2> boundary(GeometryReader& reader, Entity const& owner, Entity const& curve, bool counterClockwise)
{
    std::optional<Loop2> loop = readClosedCurve(reader, curve);
    if (!loop) {
        // Reported on the owning profile, since it is the profile that is dropped.
        reader.context().report(owner, "a bounding curve cannot be read: the profile is left out");
        return std::nullopt;
    }
    orient(*loop, counterClockwise);
    return loop;
}

} // namespace

std::optional<Profile> readArbitraryClosedProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcArbitraryClosedProfileDef(ProfileType, ProfileName, OuterCurve); WithVoids adds InnerCurves.
    ExtractContext const& context = reader.context();
    Entity const* const curve = context.referenced(profile, 2, {}, "OuterCurve", false);
    if (curve == nullptr) {
        return std::nullopt;
    }
    std::optional<Loop2> outer = boundary(reader, profile, *curve, true);
    if (!outer) {
        return std::nullopt;
    }
    Profile result;
    result.areas.push_back({std::move(*outer), {}});
    return result;
}

std::optional<Profile> readArbitraryProfileWithVoids(GeometryReader& reader, Entity const& profile)
{
    std::optional<Profile> result = readArbitraryClosedProfile(reader, profile);
    if (!result) {
        return std::nullopt;
    }
    ExtractContext const& context = reader.context();
    // A successful readArbitraryClosedProfile leaves exactly one area, so front() exists. The
    // reference points into result and stays good because no area is added afterwards.
    std::vector<Loop2>& holes = result->areas.front().holes;
    for (Value const& value : context.list(profile, 3)) {
        Entity const* const curve = context.referencedBy(profile, value, {}, "an element of InnerCurves");
        if (curve == nullptr) {
            return std::nullopt;
        }
        std::optional<Loop2> hole = boundary(reader, profile, *curve, false);
        if (!hole) {
            // One unreadable void drops the whole profile instead of yielding a solid with a hole
            // filled in.
            return std::nullopt;
        }
        holes.push_back(std::move(*hole));
    }
    return result;
}

} // namespace zet::ifc::geometry
