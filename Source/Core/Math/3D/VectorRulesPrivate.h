#pragma once

// Internal to ZetMath and ZetDraw: the normalisation and tolerant-equality rules of _3d::Vector with the
// tolerance given by the caller. Vector's own members use them with the thread's record; hot loops of ZetDraw
// fetch the record once per call and pass its fields, read afresh at every use, so that no lookup of the
// thread-local record is paid per element.

#include "Core/Math/3D/Vector3D.h"

#include <cmath>
#include <optional>

namespace zet::math::_3d {

/// The unit vector; absent when the length is not finite or within `lengthTolerance`.
inline std::optional<Vector> normalizedWithin(Vector const& v, double lengthTolerance)
{
    double const l = v.length();
    if (!std::isfinite(l) || lengthTolerance >= std::abs(l)) {
        return std::nullopt;
    }
    return Vector{v.x / l, v.y / l, v.z / l};
}

/// Each component of `a` within `tolerance` of `b`'s; NaN differences are unequal.
inline bool isEqualWithin(Vector const& a, Vector const& b, double tolerance)
{
    // Written as "within" so that a NaN difference fails.
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

} // namespace zet::math::_3d
