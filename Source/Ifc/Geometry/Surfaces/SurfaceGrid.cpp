/*
 * Chooses the parameter lines that cut a surface's box into a grid, and picks the grid points
 * usable inside a trimmed boundary. gridLines handles one axis per call: curved directions get
 * even strips counted by segmentsPerCircle, swept polylines get their own corners, and straight
 * directions and splines get just the two ends. The ascending lines for both axes are the us and
 * vs that gridPointsInside takes. That function marks points by the even-odd rule, clears those
 * too near an edge, and emits the rest as index pairs.
 */
#include "Ifc/Geometry/Surfaces/SurfaceGridPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zet::ifc::geometry {

namespace {

constexpr double turn = 2 * std::numbers::pi;

// `pieces` (a count that need not be whole) even strips from lo to hi, at least one, at most `most`.
void evenLines(double lo, double hi, double pieces, std::size_t most, std::vector<double>& out)
{
    // The 1e-9 absorbs rounding, so 6.0000000001 pieces give 6 strips and not 7.
    double const whole = pieces > 1e-9 ? std::ceil(pieces - 1e-9) : 1.0;
    auto const n = static_cast<std::size_t>(std::clamp(whole, 1.0, static_cast<double>(std::max<std::size_t>(most, 1))));
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(lo + (hi - lo) * static_cast<double>(i) / static_cast<double>(n));
    }
    // Pushed as given and not computed, so the last line equals hi exactly.
    out.push_back(hi);
}

// The corners of a swept polyline (its arc lengths) strictly between lo and hi, with lo and hi; every k-th of them
// when there are more than `most`.
void cornerLines(std::vector<double> const& lengths, double lo, double hi, std::size_t most, std::vector<double>& out)
{
    // Lines are appended, so thinning below must count from here and not from the start of out.
    std::size_t const mark = out.size();
    out.push_back(lo);
    // A corner within a billionth of the width from either end is dropped, which avoids sliver
    // strips. The lengths must ascend for the lines to ascend.
    double const gap = 1e-9 * (hi - lo);
    for (double const length : lengths) {
        if (length > lo + gap && length < hi - gap) {
            out.push_back(length);
        }
    }
    out.push_back(hi);
    std::size_t const strips = out.size() - mark - 1;
    if (strips > most && most > 0) {
        // Rounded up so the limit holds: 10 strips with most 4 give step 3, keeping corners 3, 6
        // and 9 between the ends, which makes 4 strips. The write position never passes the read
        // position, so thinning in place works.
        std::size_t const step = (strips + most - 1) / most;
        std::size_t kept = mark + 1;
        for (std::size_t i = mark + step; i + 1 < out.size(); i += step) {
            out[kept++] = out[i];
        }
        out[kept++] = hi;
        out.resize(kept);
    }
}

} // namespace

// Whole number of chords for a full circle, bounded by the two angle limits. A radius that is
// zero, infinite or no larger than the deviation gets the coarse count.
double segmentsPerCircle(SurfaceTolerance const& tolerance, double radius)
{
    double const fewest = std::max(1.0, std::round(turn / tolerance.coarseAngle));
    double const most = std::max(fewest, std::round(turn / tolerance.fineAngle));
    double n = fewest;
    if (radius > 0 && std::isfinite(radius) && tolerance.deviation < radius) {
        // A chord spanning angle 2h strays r(1 - cos h) from its arc; solving for h gives pi / h
        // chords. With deviation / radius = 0.01, h is about 0.1415, so 22.2 rounds up to 23.
        n = std::ceil(std::numbers::pi / std::acos(1 - tolerance.deviation / radius));
    }
    return std::clamp(n, fewest, most);
}

void gridLines(Surface const& surface, SurfaceTolerance const& tolerance, int axis, Uv const& low, Uv const& high,
               std::size_t most, std::vector<double>& out)
{
    out.clear();
    auto const k = static_cast<std::size_t>(axis);
    double const lo = low[k];
    double const hi = high[k];
    double const width = hi - lo;
    // Round the axis, at radius r: the chord rule's pieces of the angle the box spans.
    auto const round = [&](double radius) { evenLines(lo, hi, segmentsPerCircle(tolerance, radius) * width / turn, most, out); };
    auto const straight = [&] {
        out.push_back(lo);
        out.push_back(hi);
    };
    switch (surface.kind) {
    case Surface::Kind::plane:
        straight();
        return;
    case Surface::Kind::cylinder:
        return axis == 0 ? round(surface.radius) : straight();
    // The radius varies linearly along axis 1, so its largest size lies at one end of the box; abs
    // covers a radius that turns negative past the apex.
    case Surface::Kind::cone:
        return axis == 0 ? round(std::max(std::abs(surface.radius + low[1] * surface.second),
                                          std::abs(surface.radius + high[1] * surface.second)))
                         : straight();
    case Surface::Kind::sphere:
        return round(surface.radius);
    case Surface::Kind::torus:
        // Axis 0 uses the outermost circle, the largest one, and axis 1 the tube's own circle.
        return round(axis == 0 ? surface.radius + surface.second : surface.second);
    case Surface::Kind::extrusion:
        return axis == 0 ? cornerLines(surface.curveLength, lo, hi, most, out) : straight();
    case Surface::Kind::revolution: {
        if (axis == 1) {
            return cornerLines(surface.curveLength, lo, hi, most, out);
        }
        double farthest = 0;
        for (Vector3 const& c : surface.curve) {
            Vector3 const w = minus(c, surface.axisPoint);
            double const along = dot(w, surface.direction);
            // Distance from the axis by Pythagoras, which needs direction to be of unit length.
            // The inner max keeps rounding from handing sqrt a negative number for points on the
            // axis.
            farthest = std::max(farthest, std::sqrt(std::max(dot(w, w) - along * along, 0.0)));
        }
        return round(farthest);
    }
    case Surface::Kind::bspline:
        // Its curvature is the refinement's to find: lines from its control net come out uneven in its turn.
        straight();
        return;
    }
}

void gridPointsInside(std::span<Uv const> uv, std::span<std::uint64_t const> boundary, std::span<double const> us,
                      std::span<double const> vs, double uScale, double vScale,
                      std::vector<std::pair<std::uint32_t, std::uint32_t>>& out)
{
    out.clear();
    std::size_t const nu = us.size();
    std::size_t const nv = vs.size();
    if (nu < 3 || nv < 3) {
        return;
    }
    // A key packs two indices into uv, the high 32 bits for one end and the low 32 for the other.
    // The pair holds references, so uv must outlive it.
    auto const ends = [&](std::uint64_t key) {
        return std::pair<Uv const&, Uv const&>(uv[key >> 32], uv[key & 0xffffffffu]);
    };
    // Inside by the even-odd rule, row by row: where the row's line crosses the edges.
    std::vector<std::uint8_t> inside(nu * nv, 0);
    std::vector<double> crossings;
    for (std::size_t j = 1; j + 1 < nv; ++j) {
        double const v = vs[j];
        crossings.clear();
        for (std::uint64_t const key : boundary) {
            auto const [a, b] = ends(key);
            // The half-open test counts a vertex lying on the row once where the boundary passes
            // through and zero or two times at a peak. It also skips level edges, so the division
            // below never meets zero.
            if ((a[1] <= v) != (b[1] <= v)) {
                crossings.push_back(a[0] + (v - a[1]) * (b[0] - a[0]) / (b[1] - a[1]));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings pair up as entry and exit: 1, 4, 6, 9 mark the points between 1 and 4
        // and between 6 and 9, leaving a hole between. This relies on closed loops.
        for (std::size_t c = 0; c + 1 < crossings.size(); c += 2) {
            auto i = static_cast<std::size_t>(std::upper_bound(us.begin(), us.end(), crossings[c]) - us.begin());
            for (; i + 1 < nu && us[i] < crossings[c + 1]; ++i) {
                // The first column is never marked, nor is the last, so cell can read a neighbour
                // on both sides.
                inside[j * nu + i] = i > 0 ? 1 : 0;
            }
        }
    }
    // Clear of the edges: each point by 0.4 of the smaller side of its cell (scaled), looked for near each edge.
    auto const cell = [&](std::size_t i, std::size_t j) {
        return 0.4 * std::min(uScale * (us[i + 1] - us[i - 1]) / 2, vScale * (vs[j + 1] - vs[j - 1]) / 2);
    };
    // The largest margin of any cell widens each edge's search window, so no point that could fail
    // its own margin is missed. It is a scaled length, hence the divisions by uScale and vScale
    // below.
    double reach = 0;
    for (std::size_t j = 1; j + 1 < nv; ++j) {
        for (std::size_t i = 1; i + 1 < nu; ++i) {
            reach = std::max(reach, cell(i, j));
        }
    }
    for (std::uint64_t const key : boundary) {
        auto const [a, b] = ends(key);
        double const ax = a[0] * uScale;
        double const ay = a[1] * vScale;
        double const dx = b[0] * uScale - ax;
        double const dy = b[1] * vScale - ay;
        double const dd = dx * dx + dy * dy;
        auto const i0 = static_cast<std::size_t>(
            std::lower_bound(us.begin(), us.end(), std::min(a[0], b[0]) - reach / uScale) - us.begin());
        auto const j0 = static_cast<std::size_t>(
            std::lower_bound(vs.begin(), vs.end(), std::min(a[1], b[1]) - reach / vScale) - vs.begin());
        double const uEnd = std::max(a[0], b[0]) + reach / uScale;
        double const vEnd = std::max(a[1], b[1]) + reach / vScale;
        for (std::size_t j = std::max<std::size_t>(j0, 1); j + 1 < nv && vs[j] <= vEnd; ++j) {
            for (std::size_t i = std::max<std::size_t>(i0, 1); i + 1 < nu && us[i] <= uEnd; ++i) {
                std::uint8_t& flag = inside[j * nu + i];
                if (flag == 0) {
                    continue;
                }
                double const px = us[i] * uScale - ax;
                double const py = vs[j] * vScale - ay;
                // Nearest spot on the edge, held between its ends; an edge of zero length is
                // treated as a point.
                double const t = dd > 0 ? std::clamp((px * dx + py * dy) / dd, 0.0, 1.0) : 0.0;
                double const ex = px - t * dx;
                double const ey = py - t * dy;
                double const m = cell(i, j);
                if (ex * ex + ey * ey < m * m) {
                    flag = 0;
                }
            }
        }
    }
    for (std::size_t j = 1; j + 1 < nv; ++j) {
        for (std::size_t n = 1; n + 1 < nu; ++n) {
            // Odd rows run forward and even rows backward, so with nu = 5 the columns go 1, 2, 3
            // and then 3, 2, 1, and successive rows join at the same side.
            std::size_t const i = j % 2 == 1 ? n : nu - 1 - n;
            if (inside[j * nu + i] != 0) {
                out.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
            }
        }
    }
}

} // namespace zet::ifc::geometry
