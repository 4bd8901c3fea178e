#pragma once

#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/ZetMathExport.h"

#include <array>
#include <cstddef>

namespace zet::math::_3d {

/// A 4×4 matrix, row r and column c at index 4r + c. Nothing here throws.
class ZETMATH_EXPORT Matrix4x4 {
public:
    /// The sixteen values, row by row.
    std::array<double, 16> values{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    /// The identity.
    constexpr Matrix4x4() = default;
    /// From sixteen values, row by row.
    constexpr explicit Matrix4x4(std::array<double, 16> const& v) : values(v) {}
    /// The 4×4 form of an affine matrix: rows (R0, 0), (R1, 0), (R2, 0), (t, 1).
    explicit Matrix4x4(Matrix const& m);

    /// Entry in row r, column c.
    [[nodiscard]] constexpr double operator()(std::size_t r, std::size_t c) const { return values[4 * r + c]; }

    /// The inverse; a singular or non-finite matrix answers the zero matrix.
    [[nodiscard]] Matrix4x4 asInversedMatrix() const;
    /// The transpose.
    [[nodiscard]] Matrix4x4 asTransposedMatrix() const;
};

} // namespace zet::math::_3d
