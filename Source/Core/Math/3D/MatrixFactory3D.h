#pragma once

#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/ZetMathExport.h"

#include <optional>
#include <vector>

namespace zet::math::_3d {

/// Factories of 3D matrices.
class ZETMATH_EXPORT MatrixFactory {
public:
    /// The frame of the plane through a planar polygon: origin at the first point, z along the Newell
    /// normal, x along the first edge that leaves the first point; its inverse maps the points to z = 0.
    /// Absent when the points fix no plane (fewer than three, collinear, coincident or not finite). Never
    /// throws.
    static std::optional<Matrix> fromPoints(std::vector<Point> const& points);
};

} // namespace zet::math::_3d
