#include "Ifc/Geometry/Surfaces/BSplinePrivate.h"

#include <array>

namespace zet::ifc::geometry {

std::optional<std::vector<double>> expandKnots(std::span<double const> knots,
                                               std::span<std::int64_t const> multiplicities,
                                               std::size_t controlPoints, int degree)
{
    if (knots.size() != multiplicities.size() || knots.empty() || degree < 1 || degree > maxBSplineDegree) {
        return std::nullopt;
    }
    std::size_t const wanted = controlPoints + static_cast<std::size_t>(degree) + 1;
    std::vector<double> full;
    for (std::size_t k = 0; k < knots.size(); ++k) {
        if (multiplicities[k] < 1 || (k > 0 && !(knots[k] >= knots[k - 1])) || !std::isfinite(knots[k]) ||
            full.size() + static_cast<std::size_t>(multiplicities[k]) > wanted) {
            return std::nullopt;
        }
        full.insert(full.end(), static_cast<std::size_t>(multiplicities[k]), knots[k]);
    }
    auto const p = static_cast<std::size_t>(degree);
    if (full.size() != wanted || !(full[full.size() - p - 1] > full[p])) {
        return std::nullopt;
    }
    return full;
}

std::size_t knotSpan(std::span<double const> knots, int degree, double t)
{
    auto const p = static_cast<std::size_t>(degree);
    std::size_t const last = knots.size() - p - 1; // index of the end parameter
    if (!(t < knots[last])) {
        // The last span of positive length.
        std::size_t s = last - 1;
        while (s > p && !(knots[s + 1] > knots[s])) {
            --s;
        }
        return s;
    }
    if (!(t > knots[p])) {
        t = knots[p];
    }
    // The span whose knots hold t: the last knot <= t, below `last`.
    auto const it = std::upper_bound(knots.begin() + static_cast<std::ptrdiff_t>(p),
                                     knots.begin() + static_cast<std::ptrdiff_t>(last), t);
    return static_cast<std::size_t>(it - knots.begin()) - 1;
}

namespace {

// The basis of basisFunctions, its degree fixed at compile time when Fixed is not 0 (so that the common degrees are
// unrolled), else `degree`; `dn` null to skip the derivatives.
template <std::size_t Fixed>
void basisOf(double const* knots, std::size_t degree, std::size_t span, double t, double* n, double* dn)
{
    std::size_t const p = Fixed != 0 ? Fixed : degree;
    // Left uninitialised: only the first p + 1 entries are used, each written before it is read (this runs for every
    // point of every curved face).
    std::array<double, maxBSplineDegree + 1> left;
    std::array<double, maxBSplineDegree + 1> right;
    // The last level's quotients N(i,p-1) / (k[i+p] - k[i]), which the derivatives are made of.
    std::array<double, maxBSplineDegree + 1> quotient;
    n[0] = 1.0;
    for (std::size_t j = 1; j <= p; ++j) {
        left[j] = t - knots[span + 1 - j];
        right[j] = knots[span + j] - t;
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            double const denominator = right[r + 1] + left[j - r];
            double const temp = denominator != 0 ? n[r] / denominator : 0.0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
            quotient[r] = temp;
        }
        n[j] = saved;
    }
    if (dn == nullptr) {
        return;
    }
    // N'(i,p) = p (N(i,p-1) / (k[i+p] - k[i]) - N(i+1,p-1) / (k[i+p+1] - k[i+1])): both quotients are those of the
    // last level above, r - 1 and r (none beyond the ends).
    for (std::size_t r = 0; r <= p; ++r) {
        double const before = r >= 1 ? quotient[r - 1] : 0.0;
        double const after = r < p ? quotient[r] : 0.0;
        dn[r] = static_cast<double>(p) * (before - after);
    }
}

} // namespace

void basisFunctions(std::span<double const> knots, int degree, std::size_t span, double t, std::span<double> n,
                    std::span<double> dn)
{
    basisOf<0>(knots.data(), static_cast<std::size_t>(degree), span, t, n.data(), dn.empty() ? nullptr : dn.data());
}

Vector3 BSplineCurve::at(double t) const
{
    auto const p = static_cast<std::size_t>(degree);
    std::size_t const span = knotSpan(knots, degree, t);
    t = std::clamp(t, start(), end());
    std::array<double, maxBSplineDegree + 1> n{};
    basisFunctions(knots, degree, span, t, n, {});
    Vector3 sum{0, 0, 0};
    double w = 0;
    for (std::size_t r = 0; r <= p; ++r) {
        std::size_t const i = span - p + r;
        double const weight = weights.empty() ? 1.0 : weights[i];
        for (int k = 0; k < 3; ++k) {
            sum[k] += n[r] * weight * points[i][k];
        }
        w += n[r] * weight;
    }
    return w != 0 ? Vector3{sum[0] / w, sum[1] / w, sum[2] / w} : sum;
}

namespace {

// The point of `s` at (u, v) and, when Derivatives, its derivatives; the degrees fixed at compile time when P and Q
// are not 0.
template <std::size_t P, std::size_t Q, bool Derivatives>
Vector3 surfaceAt(BSplineSurface const& s, double u, double v, Vector3* du, Vector3* dv)
{
    std::size_t const p = P != 0 ? P : static_cast<std::size_t>(s.uDegree);
    std::size_t const q = Q != 0 ? Q : static_cast<std::size_t>(s.vDegree);
    std::size_t const us = knotSpan(s.uKnots, s.uDegree, u);
    std::size_t const vs = knotSpan(s.vKnots, s.vDegree, v);
    u = std::clamp(u, s.uKnots[p], s.uKnots[s.uKnots.size() - p - 1]);
    v = std::clamp(v, s.vKnots[q], s.vKnots[s.vKnots.size() - q - 1]);
    std::array<double, maxBSplineDegree + 1> nu;
    std::array<double, maxBSplineDegree + 1> dnu;
    std::array<double, maxBSplineDegree + 1> nv;
    std::array<double, maxBSplineDegree + 1> dnv;
    basisOf<P>(s.uKnots.data(), p, us, u, nu.data(), Derivatives ? dnu.data() : nullptr);
    basisOf<Q>(s.vKnots.data(), q, vs, v, nv.data(), Derivatives ? dnv.data() : nullptr);
    // Homogeneous sums: A = Σ N w P, W = Σ N w, and their derivatives; each row of the net first summed along v
    // (value and v derivative), then the rows along u, so that the products of the two bases are never formed. Each
    // sum its own variable, so that they stay in registers.
    double ax = 0, ay = 0, az = 0, aw = 0;
    double ux = 0, uy = 0, uz = 0, uw = 0;
    double vx = 0, vy = 0, vz = 0, vw = 0;
    bool const rational = !s.weights.empty();
    for (std::size_t r = 0; r <= p; ++r) {
        std::size_t const row = (us - p + r) * s.vCount + (vs - q);
        double hx = 0, hy = 0, hz = 0, hw = 0;
        double gx = 0, gy = 0, gz = 0, gw = 0;
        for (std::size_t c = 0; c <= q; ++c) {
            std::size_t const k = row + c;
            Vector3 const& point = s.points[k];
            double const w = rational ? s.weights[k] : 1.0;
            double const b = nv[c] * w;
            hx += b * point[0];
            hy += b * point[1];
            hz += b * point[2];
            hw += b;
            if constexpr (Derivatives) {
                double const bv = dnv[c] * w;
                gx += bv * point[0];
                gy += bv * point[1];
                gz += bv * point[2];
                gw += bv;
            }
        }
        double const n = nu[r];
        ax += n * hx;
        ay += n * hy;
        az += n * hz;
        aw += n * hw;
        if constexpr (Derivatives) {
            double const dn = dnu[r];
            ux += dn * hx;
            uy += dn * hy;
            uz += dn * hz;
            uw += dn * hw;
            vx += n * gx;
            vy += n * gy;
            vz += n * gz;
            vw += n * gw;
        }
    }
    std::array<double, 4> const a{ax, ay, az, aw};
    std::array<double, 4> const au{ux, uy, uz, uw};
    std::array<double, 4> const av{vx, vy, vz, vw};
    double const w = a[3] != 0 ? a[3] : 1.0;
    Vector3 const point{a[0] / w, a[1] / w, a[2] / w};
    if constexpr (!Derivatives) {
        return point;
    }
    // (A / W)' = (A' - W' S) / W
    if (du != nullptr) {
        *du = {(au[0] - au[3] * point[0]) / w, (au[1] - au[3] * point[1]) / w, (au[2] - au[3] * point[2]) / w};
    }
    if (dv != nullptr) {
        *dv = {(av[0] - av[3] * point[0]) / w, (av[1] - av[3] * point[1]) / w, (av[2] - av[3] * point[2]) / w};
    }
    return point;
}

} // namespace

Vector3 BSplineSurface::at(double u, double v, Vector3* du, Vector3* dv) const
{
    // The degrees files mostly have, unrolled; any other through the general loops. Without derivatives asked, none
    // are summed.
    bool const derivatives = du != nullptr || dv != nullptr;
    auto const with = [&]<std::size_t P, std::size_t Q>() {
        return derivatives ? surfaceAt<P, Q, true>(*this, u, v, du, dv) : surfaceAt<P, Q, false>(*this, u, v, du, dv);
    };
    if (uDegree == 3 && vDegree == 3) {
        return with.operator()<3, 3>();
    }
    if (uDegree == 2 && vDegree == 2) {
        return with.operator()<2, 2>();
    }
    if (uDegree == 1 && vDegree == 1) {
        return with.operator()<1, 1>();
    }
    return with.operator()<0, 0>();
}

} // namespace zet::ifc::geometry
