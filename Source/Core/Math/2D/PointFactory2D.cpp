/*
 * Projects a point in space onto the plane by dropping z.
 */
#include "Core/Math/2D/PointFactory2D.h"

namespace zet::math::_2d {

Point PointFactory::fromPoint(_3d::Point const& p)
{
    return {p.x, p.y};
}

} // namespace zet::math::_2d
