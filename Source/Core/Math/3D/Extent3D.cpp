/*
 * Unites two boxes by pairing the smaller of each lower-left coordinate with the larger of each
 * upper-right one, then rebuilding the bounds from those corners.
 */
#include "Core/Math/3D/Extent3D.h"

#include <algorithm>

namespace zet::math::_3d {

void Extent::uniteWith(Extent const& other)
{
    Point const& a = bounding.lowerLeft;
    Point const& b = other.bounding.lowerLeft;
    Point const& c = bounding.upperRight;
    Point const& d = other.bounding.upperRight;
    bounding = Bounding(Point{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)},
                        Point{std::max(c.x, d.x), std::max(c.y, d.y), std::max(c.z, d.z)});
}

} // namespace zet::math::_3d
