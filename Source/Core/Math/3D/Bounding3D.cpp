#include "Core/Math/3D/Bounding3D.h"

#include "Core/Assert/Report.h"

#include <limits>

namespace zet::math::_3d {
namespace {
constexpr double largest = std::numeric_limits<double>::max();
} // namespace

Bounding::Bounding() : lowerLeft{largest, largest, largest}, upperRight{-largest, -largest, -largest} {}

Bounding::Bounding(Point const& ll, Point const& ur) : lowerLeft(ll), upperRight(ur)
{
    if (!assert::Assert::isEnabled()) {
        return;
    }
    // A lower-left at the largest value marks an axis of the empty bounds, which is not reversed.
    if (ll.x > ur.x && ll.x != largest) {
        ZET_REPORT("LowerLeft is not left of UpperRight", "zet::math::_3d::Bounding::Bounding");
    }
    if (ll.y > ur.y && ll.y != largest) {
        ZET_REPORT("LowerLeft is not lower than UpperRight", "zet::math::_3d::Bounding::Bounding");
    }
    if (ll.z > ur.z && ll.z != largest) {
        ZET_REPORT("LowerLeft is not nearer than UpperRight", "zet::math::_3d::Bounding::Bounding");
    }
}

} // namespace zet::math::_3d
