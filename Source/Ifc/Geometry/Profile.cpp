/*
 * Measures the loops of a profile, checks that they enclose something and sets their winding.
 * Everything rests on the signed area, whose sign tells the direction and whose size tells whether
 * there is a shape at all.
 */
#include "Ifc/Geometry/ProfilePrivate.h"

#include <algorithm>
#include <cmath>

namespace zet::ifc::geometry {

double signedArea(Loop2 const& loop)
{
    double twice = 0;
    std::size_t const n = loop.points.size();
    for (std::size_t i = 0; i < n; ++i) {
        Point2 const& a = loop.points[i];
        Point2 const& b = loop.points[(i + 1) % n];
        twice += a[0] * b[1] - a[1] * b[0];
    }
    return twice / 2;
}

// Sizes are taken without sign, so the result does not depend on the loops having been oriented.
double area(Profile const& profile)
{
    double total = 0;
    for (ProfileArea const& a : profile.areas) {
        total += std::abs(signedArea(a.outer));
        for (Loop2 const& hole : a.holes) {
            total -= std::abs(signedArea(hole));
        }
    }
    return total;
}

bool holdsItsShape(Profile const& profile)
{
    auto const holds = [](Loop2 const& loop) {
        // Written as a negated comparison so that a NaN area is refused as well.
        if (loop.points.size() < 3 || !(std::abs(signedArea(loop)) > 0)) {
            return false;
        }
        // Three distinct corners at least.
        Point2 const& a = loop.points[0];
        auto const b = std::find_if(loop.points.begin(), loop.points.end(), [&](Point2 const& p) { return p != a; });
        return b != loop.points.end() &&
               std::any_of(b, loop.points.end(), [&](Point2 const& p) { return p != a && p != *b; });
    };
    for (ProfileArea const& a : profile.areas) {
        if (!holds(a.outer) || !std::all_of(a.holes.begin(), a.holes.end(), holds)) {
            return false;
        }
    }
    return true;
}

bool orient(Loop2& loop, bool counterClockwise)
{
    double const a = signedArea(loop);
    if (!(std::abs(a) > 0)) {
        return false;
    }
    if ((a > 0) != counterClockwise) {
        std::reverse(loop.points.begin(), loop.points.end());
        // Edge i joined points i and i + 1; reversed, that edge now joins n - 2 - i and n - 1 - i.
        if (!loop.curved.empty()) {
            // The last flag stays put, as the closing edge still joins the same two corners. With
            // four corners, flags {1, 0, 0, 0} become {0, 0, 1, 0}.
            std::reverse(loop.curved.begin(), loop.curved.end() - 1);
        }
    }
    return true;
}

} // namespace zet::ifc::geometry
