#pragma once

#include "Ifc/ZetIfcExport.h"

#include <array>
#include <optional>

namespace zet::ifc {

/// An affine map stored as zet::math::_3d::Matrix stores it: rows R0 = (m0, m1, m2), R1 = (m3, m4, m5),
/// R2 = (m6, m7, m8) and the translation t = (m9, m10, m11); a point maps as p' = x·R0 + y·R1 + z·R2 + t.
using Transform = std::array<double, 12>;

/// Three coordinates or a direction.
using Vector3 = std::array<double, 3>;

/// The identity map.
inline constexpr Transform identityTransform{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

/// The map that applies `first`, then `then` (the matrix product first · then for row vectors).
[[nodiscard]] ZETIFC_EXPORT Transform compose(Transform const& first, Transform const& then);

/// `p` mapped as a point.
[[nodiscard]] ZETIFC_EXPORT Vector3 transformPoint(Vector3 const& p, Transform const& m);

/// `v` mapped as a direction (without the translation).
[[nodiscard]] ZETIFC_EXPORT Vector3 transformDirection(Vector3 const& v, Transform const& m);

/// Determinant of the 3×3 part; negative when the map mirrors.
[[nodiscard]] ZETIFC_EXPORT double determinant(Transform const& m);

/// The map with rows x, y, z and translation origin.
[[nodiscard]] ZETIFC_EXPORT Transform fromRows(Vector3 const& x, Vector3 const& y, Vector3 const& z,
                                               Vector3 const& origin);

/// The map that undoes `m`; nothing when `m` is singular (its 3×3 part of zero or non-finite determinant).
[[nodiscard]] ZETIFC_EXPORT std::optional<Transform> inverse(Transform const& m);

} // namespace zet::ifc
