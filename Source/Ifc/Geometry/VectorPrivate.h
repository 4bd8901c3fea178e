#pragma once

#include "Ifc/Model/Transform.h"

// The vector arithmetic the geometry readers share.
namespace zet::ifc::geometry {

/// a · b.
[[nodiscard]] inline double dot(Vector3 const& a, Vector3 const& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

/// a × b.
[[nodiscard]] inline Vector3 cross(Vector3 const& a, Vector3 const& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

/// a - b.
[[nodiscard]] inline Vector3 minus(Vector3 const& a, Vector3 const& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

} // namespace zet::ifc::geometry
