/*
 * Makes a profile out of another one by moving it with a map of the plane. The map is either a
 * fixed mirror about the y axis or is built from the operator entity's axes, scales and origin. It
 * is settled before the parent is read, so a profile without a usable map never has its parent's
 * geometry built. When either the map or the parent fails, the profile is dropped instead of being
 * passed on unmoved.
 */
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Step/StepString.h"

#include <cmath>

namespace zet::ifc::geometry {

namespace {

/// IfcCartesianTransformationOperator2D(Axis1, Axis2, LocalOrigin, Scale) or its non-uniform form (+ Scale2) as a
/// map of the plane: the axes as IFC's base-axis rule builds them for two dimensions (Axis2 only chooses the side of
/// the second axis, which is how an operator mirrors), scaled. Nothing, reported, when it cannot be read.
std::optional<Transform> readOperator2D(GeometryReader& reader, Entity const& op)
{
    ExtractContext const& context = reader.context();
    std::string_view const type = context.typeName(op);
    bool const nonUniform = type == "IFCCARTESIANTRANSFORMATIONOPERATOR2DNONUNIFORM";
    if (op.complex || (!nonUniform && type != "IFCCARTESIANTRANSFORMATIONOPERATOR2D")) {
        context.report(op, "an operator of type " + shortenedText(type) + " cannot move a profile");
        return std::nullopt;
    }
    bool const hasAxis1 = !context.isUnset(op, 0);
    bool const hasAxis2 = !context.isUnset(op, 1);
    auto const axis1 = readDirection(reader, op, 0, true);
    auto const axis2 = readDirection(reader, op, 1, true);
    // An axis may be absent but not broken: an unset one gets a default below, while one that is
    // set but gave no direction ends the read.
    if ((hasAxis1 && !axis1) || (hasAxis2 && !axis2)) {
        return std::nullopt;
    }
    Entity const* const originPoint = context.referenced(op, 2, {context.types.cartesianPoint}, "LocalOrigin", false);
    auto const origin = originPoint != nullptr ? readPoint2(reader, *originPoint) : std::nullopt;
    if (!origin) {
        return std::nullopt;
    }
    auto const readScale = [&](std::size_t i, double fallback, char const* what) -> std::optional<double> {
        if (context.isUnset(op, i)) {
            return fallback;
        }
        return readPositiveLength(reader, op, i, what);
    };
    auto const scale = readScale(3, 1.0, "Scale");
    // Scale2 falls back on Scale, not on 1: Scale 2 without Scale2 doubles both axes. A failed
    // Scale is passed on empty, so the next check catches both.
    auto const scale2 = scale && nonUniform ? readScale(4, *scale, "Scale2") : scale;
    if (!scale || !scale2) {
        return std::nullopt;
    }
    Vector3 d1{1, 0, 0};
    Vector3 d2{0, 1, 0};
    if (axis1) {
        d1 = {(*axis1)[0], (*axis1)[1], 0};
        d2 = {-d1[1], d1[0], 0};
        // Only the sign of the dot product matters. Axis1 (1, 0) gives d2 (0, 1); Axis2 (0.6,
        // -0.8) then yields -0.8, so d2 flips to (0, -1) and the map mirrors.
        if (axis2 && (*axis2)[0] * d2[0] + (*axis2)[1] * d2[1] < 0) {
            d2 = {-d2[0], -d2[1], 0};
        }
    } else if (axis2) {
        d2 = {(*axis2)[0], (*axis2)[1], 0};
        // With Axis2 alone, d1 is d2 turned a quarter turn clockwise, so (0, 1) gives (1, 0) and
        // the map cannot mirror.
        d1 = {d2[1], -d2[0], 0};
    }
    // The z parts were dropped above, so an axis leaning out of the plane has lost length. The
    // negated comparison also refuses NaN.
    if (!(std::hypot(d1[0], d1[1]) > 0.5) || !(std::hypot(d2[0], d2[1]) > 0.5)) {
        context.report(op, "an axis lies out of the profile's plane");
        return std::nullopt;
    }
    // The rows are the images of the axes, then the origin: default axes, scales 2 and 3 and
    // origin (5, 0) send (1, 1) to (7, 3).
    return fromRows({d1[0] * *scale, d1[1] * *scale, 0}, {d2[0] * *scale2, d2[1] * *scale2, 0}, {0, 0, 1},
                    {(*origin)[0], (*origin)[1], 0});
}

} // namespace

std::optional<Profile> readDerivedProfile(GeometryReader& reader, Entity const& profile)
{
    // IfcDerivedProfileDef(ProfileType, ProfileName, ParentProfile, Operator, Label); IfcMirroredProfileDef derives
    // its Operator: the parent mirrored about its y axis.
    ExtractContext const& context = reader.context();
    Entity const* const parent = context.referenced(profile, 2, {}, "ParentProfile", false);
    if (parent == nullptr) {
        return std::nullopt;
    }
    std::optional<Transform> m;
    // Tested first, so a mirrored profile's Operator attribute is not consulted.
    if (reader.isType(profile, "IFCMIRROREDPROFILEDEF")) {
        m = fromRows({-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    } else if (Entity const* const op = context.referenced(profile, 3, {}, "Operator", false)) {
        m = readOperator2D(reader, *op);
    }
    std::optional<Profile> result = m ? reader.profile(*parent) : std::nullopt;
    if (!result) {
        context.report(profile, "the parent profile or the operator cannot be read: the profile is left out");
        return std::nullopt;
    }
    transformProfile(*result, *m);
    return result;
}

} // namespace zet::ifc::geometry
