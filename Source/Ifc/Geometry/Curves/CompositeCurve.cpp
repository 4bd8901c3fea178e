/*
 * Strings the segments of a composite curve together in one CurvePoints, handing each parent curve
 * back to append, which picks the reader for its type. The first segment that fails ends the whole
 * curve, and points already added stay in `out`.
 */
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Step/StepString.h"

namespace zet::ifc::geometry::curves {

bool appendCompositeCurve(GeometryReader& reader, Entity const& curve, int depth, CurvePoints& out)
{
    // IfcCompositeCurve(Segments, SelfIntersect)
    ExtractContext const& context = reader.context();
    auto const segments = context.list(curve, 0);
    if (segments.empty()) {
        context.report(curve, "a composite curve without segments");
        return false;
    }
    for (Value const& value : segments) {
        Entity const* const segment = context.referencedBy(curve, value, {}, "an element of Segments");
        if (segment == nullptr) {
            return false;
        }
        std::string_view const type = context.typeName(*segment);
        if (segment->complex ||
            (type != "IFCCOMPOSITECURVESEGMENT" && type != "IFCREPARAMETRISEDCOMPOSITECURVESEGMENT")) {
            context.report(curve, "a segment of type " + shortenedText(type) + " cannot be read");
            return false;
        }
        // IfcCompositeCurveSegment(Transition, SameSense, ParentCurve)
        Entity const* const parent = context.referenced(*segment, 2, {}, "ParentCurve", false);
        // Any SameSense but F counts as forward. append has already raised `depth` for this curve,
        // so a composite that contains itself still stops at maxDepth.
        if (parent == nullptr || !append(reader, *parent, context.enumeration(*segment, 1) != "F", depth, out)) {
            return false;
        }
    }
    return true;
}

} // namespace zet::ifc::geometry::curves
