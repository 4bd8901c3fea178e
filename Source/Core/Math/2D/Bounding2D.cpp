#include "Core/Math/2D/Bounding2D.h"

#include "Core/Assert/Report.h"

#include <algorithm>
#include <limits>

namespace zet::math::_2d {
namespace {
constexpr double largest = std::numeric_limits<double>::max();
} // namespace

Bounding::Bounding() : lowerLeft{largest, largest}, upperRight{-largest, -largest} {}

Bounding::Bounding(Point const& ll, Point const& ur) : lowerLeft(ll), upperRight(ur)
{
    if (!assert::Assert::isEnabled()) {
        return;
    }
    // A lower-left at the largest value marks an axis of the empty bounds, which is not reversed.
    if (ll.x > ur.x && ll.x != largest) {
        ZET_REPORT("LowerLeft is not left of UpperRight", "zet::math::_2d::Bounding::Bounding");
    }
    if (ll.y > ur.y && ll.y != largest) {
        ZET_REPORT("LowerLeft is not lower than UpperRight", "zet::math::_2d::Bounding::Bounding");
    }
}

Bounding Bounding::grownBy(Point const& p) const
{
    // std::min/max keep their first argument when the comparison with NaN fails.
    return Bounding(Point{std::min(lowerLeft.x, p.x), std::min(lowerLeft.y, p.y)},
                    Point{std::max(upperRight.x, p.x), std::max(upperRight.y, p.y)});
}

} // namespace zet::math::_2d
