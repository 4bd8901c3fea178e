/*
 * Joins the areas of several profiles into one, reading each part through the reader's own profile
 * function and appending its areas in list order. Areas are neither merged nor checked for
 * overlap.
 */
#include "Ifc/Geometry/ReadersPrivate.h"

#include <iterator>

namespace zet::ifc::geometry {

std::optional<Profile> readCompositeProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcCompositeProfileDef(ProfileType, ProfileName, Profiles, Label): the areas of every profile together.
    ExtractContext const& context = reader.context();
    auto const profiles = context.list(profile, 2);
    if (profiles.empty()) {
        context.report(profile, "a composite profile without profiles: left out");
        return std::nullopt;
    }
    Profile result;
    for (Value const& value : profiles) {
        Entity const* const part = context.referencedBy(profile, value, {}, "an element of Profiles");
        std::optional<Profile> area = part != nullptr ? reader.profile(*part) : std::nullopt;
        // A single bad part rejects the composite, so a section with a piece left out is never
        // returned.
        if (!area) {
            context.report(profile, "a part cannot be read: the composite profile is left out");
            return std::nullopt;
        }
        // A part may bring several areas: parts with 2 and 1 give 3. They are moved out because
        // area is a local about to be discarded.
        result.areas.insert(result.areas.end(), std::make_move_iterator(area->areas.begin()),
                            std::make_move_iterator(area->areas.end()));
    }
    return result;
}

} // namespace zet::ifc::geometry
