/*
 * Adds the corners of a polyline to the chain in file order, every piece straight.
 */
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"

namespace zet::ifc::geometry::curves {

bool appendPolyline(GeometryReader& reader, Entity const& polyline, CurvePoints& out)
{
    // IfcPolyline(Points)
    ExtractContext const& context = reader.context();
    for (Value const& value : context.list(polyline, 0)) {
        Entity const* const point =
            context.referencedBy(polyline, value, {context.types.cartesianPoint}, "an element of Points");
        if (point == nullptr) {
            return false;
        }
        auto const p = readPoint(reader, *point);
        if (!p) {
            return false;
        }
        // Repeated corners are dropped by add, so a polyline that shrinks to one point still
        // succeeds here; readCurve and readClosedCurve refuse it afterwards.
        out.add(*p, false);
    }
    return true;
}

} // namespace zet::ifc::geometry::curves
