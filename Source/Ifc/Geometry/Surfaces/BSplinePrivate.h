#pragma once

#include "Ifc/Model/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// B-spline curves and surfaces with knots, rational or not, evaluated by their basis functions (de Boor's recurrence,
// one knot span at a time). Free of IFC: the readers build these from the file's attributes.
namespace zet::ifc::geometry {

/// The full knot vector from distinct knots and their multiplicities; nothing when the lists differ in length, a
/// multiplicity is not positive, the knots decrease, or the vector does not fit `controlPoints` + `degree` + 1.
[[nodiscard]] std::optional<std::vector<double>> expandKnots(std::span<double const> knots,
                                                             std::span<std::int64_t const> multiplicities,
                                                             std::size_t controlPoints, int degree);

/// The knot span index s with knots[s] <= t < knots[s + 1] inside the valid range [knots[degree],
/// knots[size - degree - 1]] (t clamped to it; the last non-empty span at its end).
[[nodiscard]] std::size_t knotSpan(std::span<double const> knots, int degree, double t);

/// The degree + 1 basis functions N(span - degree .. span) at t and their first derivatives, into `n` and `dn`
/// (each degree + 1 long; `dn` may be empty to skip derivatives).
void basisFunctions(std::span<double const> knots, int degree, std::size_t span, double t, std::span<double> n,
                    std::span<double> dn);

/// A B-spline curve: degree, control points, knot vector (expanded), weights (empty: not rational).
struct BSplineCurve {
    int degree = 1;                 ///< degree, at least 1
    std::vector<Vector3> points;    ///< control points
    std::vector<double> knots;      ///< points.size() + degree + 1 knots, not decreasing
    std::vector<double> weights;    ///< empty, or one positive weight per control point

    /// First and last parameter of the curve.
    [[nodiscard]] double start() const { return knots[static_cast<std::size_t>(degree)]; }
    [[nodiscard]] double end() const { return knots[knots.size() - static_cast<std::size_t>(degree) - 1]; }
    /// The point at t (clamped to [start, end]).
    [[nodiscard]] Vector3 at(double t) const;
    /// Parameters from start to end that cut the curve into straight pieces within the chord rule: per non-empty
    /// knot span, as many pieces as the turn of its control polygon asks `segmentsFor` (a function of the radius and
    /// the angle turned, answering pieces), one for straight spans.
    template <class SegmentsFor> [[nodiscard]] std::vector<double> samples(SegmentsFor segmentsFor) const;
};

/// A B-spline surface: degrees, a uCount x vCount net of control points (row i = u index), knot vectors, weights.
struct BSplineSurface {
    int uDegree = 1;             ///< degree in u
    int vDegree = 1;             ///< degree in v
    std::size_t uCount = 0;      ///< control points along u
    std::size_t vCount = 0;      ///< control points along v
    std::vector<Vector3> points; ///< points[i * vCount + j]
    std::vector<double> uKnots;  ///< uCount + uDegree + 1 knots
    std::vector<double> vKnots;  ///< vCount + vDegree + 1 knots
    std::vector<double> weights; ///< empty, or one positive weight per control point
    double size = 1;             ///< the diagonal of the net's bounding box (a scale for tolerances), positive

    /// The parameter domain: first and last u and v.
    [[nodiscard]] double uStart() const { return uKnots[static_cast<std::size_t>(uDegree)]; }
    [[nodiscard]] double uEnd() const { return uKnots[uKnots.size() - static_cast<std::size_t>(uDegree) - 1]; }
    [[nodiscard]] double vStart() const { return vKnots[static_cast<std::size_t>(vDegree)]; }
    [[nodiscard]] double vEnd() const { return vKnots[vKnots.size() - static_cast<std::size_t>(vDegree) - 1]; }
    /// The point at (u, v) and its partial derivatives along u and v (either may be null).
    [[nodiscard]] Vector3 at(double u, double v, Vector3* du = nullptr, Vector3* dv = nullptr) const;
};

/// Most degree read: higher ones are refused (their basis needs scratch space, and files stay far below).
inline constexpr int maxBSplineDegree = 25;

template <class SegmentsFor> std::vector<double> BSplineCurve::samples(SegmentsFor segmentsFor) const
{
    std::vector<double> ts;
    auto const p = static_cast<std::size_t>(degree);
    for (std::size_t s = p; s + p + 1 < knots.size(); ++s) {
        double const a = knots[s];
        double const b = knots[s + 1];
        if (!(b > a)) {
            continue;
        }
        // The control points that shape this span bound its turn and length.
        double angle = 0;
        double length = 0;
        for (std::size_t i = s - p; i < s; ++i) {
            Vector3 const d{points[i + 1][0] - points[i][0], points[i + 1][1] - points[i][1],
                            points[i + 1][2] - points[i][2]};
            length += std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            if (i + 1 < s) {
                Vector3 const e{points[i + 2][0] - points[i + 1][0], points[i + 2][1] - points[i + 1][1],
                                points[i + 2][2] - points[i + 1][2]};
                double const dd = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
                double const ee = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
                if (dd > 0 && ee > 0) {
                    double const c = (d[0] * e[0] + d[1] * e[1] + d[2] * e[2]) / (dd * ee);
                    angle += std::acos(std::clamp(c, -1.0, 1.0));
                }
            }
        }
        std::size_t const pieces = angle > 1e-9 ? segmentsFor(length / angle, angle) : 1;
        for (std::size_t k = 0; k < pieces; ++k) {
            ts.push_back(a + (b - a) * static_cast<double>(k) / static_cast<double>(pieces));
        }
    }
    ts.push_back(end());
    return ts;
}

} // namespace zet::ifc::geometry
