/*
 * Combines, applies and inverts affine maps whose twelve numbers hold three rows and then a
 * translation. Points are row vectors multiplied from the left, so a product read from left to
 * right gives the order of application. The inverse builds on determinant and transformDirection,
 * and no function keeps state.
 */
#include "Ifc/Model/Transform.h"

#include <cmath>

namespace zet::ifc {

Transform compose(Transform const& a, Transform const& b)
{
    // Rows 0 to 2 are plain 3×3 products. Row 3 is a's translation, which passes through b's 3×3
    // part and then gains b's translation: a move by (1, 0, 0) followed by doubling with a shift
    // of (0, 5, 0) gives (2, 5, 0).
    Transform r{};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            auto const i = static_cast<std::size_t>(row * 3);
            auto const c = static_cast<std::size_t>(col);
            double v = a[i] * b[c] + a[i + 1] * b[3 + c] + a[i + 2] * b[6 + c];
            if (row == 3) {
                v += b[9 + c];
            }
            r[i + c] = v;
        }
    }
    return r;
}

Vector3 transformPoint(Vector3 const& p, Transform const& m)
{
    return {p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + m[9], p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + m[10],
            p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + m[11]};
}

Vector3 transformDirection(Vector3 const& v, Transform const& m)
{
    return {v[0] * m[0] + v[1] * m[3] + v[2] * m[6], v[0] * m[1] + v[1] * m[4] + v[2] * m[7],
            v[0] * m[2] + v[1] * m[5] + v[2] * m[8]};
}

double determinant(Transform const& m)
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) + m[2] * (m[3] * m[7] - m[4] * m[6]);
}

Transform fromRows(Vector3 const& x, Vector3 const& y, Vector3 const& z, Vector3 const& origin)
{
    return {x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2], origin[0], origin[1], origin[2]};
}

std::optional<Transform> inverse(Transform const& m)
{
    double const d = determinant(m);
    if (!std::isfinite(d) || d == 0) {
        return std::nullopt;
    }
    // Rows of the inverse 3×3 part: the adjugate over the determinant.
    Transform r{(m[4] * m[8] - m[5] * m[7]) / d,
                (m[2] * m[7] - m[1] * m[8]) / d,
                (m[1] * m[5] - m[2] * m[4]) / d,
                (m[5] * m[6] - m[3] * m[8]) / d,
                (m[0] * m[8] - m[2] * m[6]) / d,
                (m[2] * m[3] - m[0] * m[5]) / d,
                (m[3] * m[7] - m[4] * m[6]) / d,
                (m[1] * m[6] - m[0] * m[7]) / d,
                (m[0] * m[4] - m[1] * m[3]) / d,
                0,
                0,
                0};
    // From p' = p·R + t follows p = p'·R⁻¹ − t·R⁻¹, so the old translation goes through the
    // inverted rows and is negated. Doubling with a shift of 4 along x gives −2 here.
    Vector3 const t = transformDirection({m[9], m[10], m[11]}, r);
    r[9] = -t[0];
    r[10] = -t[1];
    r[11] = -t[2];
    return r;
}

} // namespace zet::ifc
