/*
 * Turns a radius into a segment count, either fixed or derived from the allowed gap between chord
 * and arc and then clamped.
 */
#include "Core/Math/CurveDiscretization.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zet::math {

CurveDiscretization::CurveDiscretization(double maxChordDeviation, std::uint64_t minSegments,
                                         std::uint64_t maxSegments)
    : maxChordDeviation_(maxChordDeviation), minSegments_(minSegments), maxSegments_(std::max(minSegments, maxSegments))
{
}

CurveDiscretization CurveDiscretization::fixed(std::uint64_t segments)
{
    CurveDiscretization policy;
    policy.minSegments_ = segments;
    policy.maxSegments_ = segments;
    policy.fixed_ = true;
    return policy;
}

std::uint64_t CurveDiscretization::numberOfCircleSegments(double radius) const
{
    if (fixed_) {
        return minSegments_;
    }
    double const r = std::abs(radius);
    // NaN comparisons fail, so bad radii and deviations fall through to the lower bound.
    if (!(r > maxChordDeviation_) || !(maxChordDeviation_ > 0.0) || !std::isfinite(r)) {
        return minSegments_;
    }
    // A chord spanning twice this angle lies r * (1 - cos(halfAngle)) from the arc. For r = 1 and
    // deviation 0.005 the angle is about 0.1, giving 32 segments.
    double const halfAngle = std::acos(1.0 - maxChordDeviation_ / r);
    double const segments = std::ceil(std::numbers::pi / halfAngle);
    // Tested before the integer cast: for a huge radius the angle rounds to 0 and the count
    // becomes infinite.
    if (!(segments < static_cast<double>(maxSegments_))) {
        return maxSegments_;
    }
    return std::max(minSegments_, static_cast<std::uint64_t>(segments));
}

} // namespace zet::math
