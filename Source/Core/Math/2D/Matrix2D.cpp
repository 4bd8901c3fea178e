#include "Core/Math/2D/Matrix2D.h"

#include <cmath>

namespace zet::math::_2d {

Matrix Matrix::inverse() const
{
    auto const& m = values;
    double const det = m[0] * m[3] - m[1] * m[2];
    double const k = 1.0 / det;
    if (det == 0.0 || !std::isfinite(det) || !std::isfinite(k)) {
        return Matrix{std::array<double, 6>{}};
    }
    double const a = m[3] * k;
    double const b = -m[1] * k;
    double const c = -m[2] * k;
    double const d = m[0] * k;
    return Matrix{{a, b, c, d, -(m[4] * a + m[5] * c), -(m[4] * b + m[5] * d)}};
}

void Matrix::scale(double sx, double sy, MatrixMultiplyOrder order)
{
    auto& m = values;
    if (order == MatrixMultiplyOrder::Append) {
        // Scaling the image: every output x is multiplied by sx, every output y by sy.
        m[0] *= sx;
        m[2] *= sx;
        m[4] *= sx;
        m[1] *= sy;
        m[3] *= sy;
        m[5] *= sy;
    } else {
        // Scaling the input: the image of the x axis by sx, of the y axis by sy.
        m[0] *= sx;
        m[1] *= sx;
        m[2] *= sy;
        m[3] *= sy;
    }
}

} // namespace zet::math::_2d
