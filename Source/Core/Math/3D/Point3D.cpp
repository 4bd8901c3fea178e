/*
 * Compares points through their offsets from the origin, under Vector's tolerance rule.
 */
#include "Core/Math/3D/Point3D.h"

namespace zet::math::_3d {

bool Point::isEqual(Point const& other) const
{
    return asVector().isEqual(other.asVector());
}

} // namespace zet::math::_3d
