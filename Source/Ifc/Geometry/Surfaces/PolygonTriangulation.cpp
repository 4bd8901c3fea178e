#include "Ifc/Geometry/Surfaces/FaceTessellationPrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zet::ifc::geometry {

namespace {

double orient(Uv const& a, Uv const& b, Uv const& c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// True when a, b, c turn counter-clockwise by more than rounding: points that lie on one line (the parameters of a
// boundary along a constant parameter, a hair off it) make no ear.
bool convex(Uv const& a, Uv const& b, Uv const& c)
{
    double const ab = std::hypot(b[0] - a[0], b[1] - a[1]);
    double const bc = std::hypot(c[0] - b[0], c[1] - b[1]);
    return orient(a, b, c) > 1e-10 * ab * bc;
}

bool same(Uv const& a, Uv const& b)
{
    return a[0] == b[0] && a[1] == b[1];
}

// True when p lies inside triangle abc (counter-clockwise) or on its sides, within rounding, and is none of its
// corners: a point on the diagonal c-a would be cut off by it. Rounding is taken generously (parameters found by
// a search lie a hair off the line of a side of the domain): a run of points along one line that an ear's diagonal
// follows would be left with no area.
bool inTriangle(Uv const& a, Uv const& b, Uv const& c, Uv const& p)
{
    if (same(p, a) || same(p, b) || same(p, c)) {
        return false;
    }
    double const size = std::max({std::abs(b[0] - a[0]), std::abs(b[1] - a[1]), std::abs(c[0] - a[0]),
                                  std::abs(c[1] - a[1])});
    double const eps = 1e-9 * size * size;
    return orient(a, b, p) >= -eps && orient(b, c, p) >= -eps && orient(c, a, p) >= -eps;
}

} // namespace

void triangulatePolygon(std::span<Uv const> points, std::span<std::uint32_t const> polygon,
                        std::vector<std::array<std::uint32_t, 3>>& out, std::vector<std::uint32_t>& scratch)
{
    // Ear clipping over a ring of positions: prev/next links kept in `scratch` (next at [0, n), prev at [n, 2n)).
    std::size_t const n = polygon.size();
    if (n < 3) {
        return;
    }
    scratch.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        scratch[i] = static_cast<std::uint32_t>((i + 1) % n);
        scratch[n + i] = static_cast<std::uint32_t>((i + n - 1) % n);
    }
    auto const at = [&](std::uint32_t i) -> Uv const& { return points[polygon[i]]; };
    std::size_t left = n;
    std::uint32_t current = 0;
    std::size_t sinceLastEar = 0;
    while (left > 3) {
        std::uint32_t const prev = scratch[n + current];
        std::uint32_t const next = scratch[current];
        Uv const& a = at(prev);
        Uv const& b = at(current);
        Uv const& c = at(next);
        bool ear = convex(a, b, c);
        if (ear) {
            for (std::uint32_t k = scratch[next]; k != prev && ear; k = scratch[k]) {
                // Only corners that turn inward (or lie straight) can reach into a convex corner's triangle.
                Uv const& p = at(k);
                ear = convex(at(scratch[n + k]), p, at(scratch[k])) || !inTriangle(a, b, c, p);
            }
        }
        // A ring that is not simple may have no ear: after a full round without one, clip any convex (or any) corner.
        if (ear || sinceLastEar > 2 * left) {
            if (ear || sinceLastEar > 3 * left || convex(a, b, c)) {
                out.push_back({polygon[prev], polygon[current], polygon[next]});
                scratch[prev] = next;
                scratch[n + next] = prev;
                --left;
                sinceLastEar = 0;
                current = prev;
                continue;
            }
        }
        ++sinceLastEar;
        current = next;
    }
    std::uint32_t const a = scratch[n + current];
    std::uint32_t const c = scratch[current];
    out.push_back({polygon[a], polygon[current], polygon[c]});
}

} // namespace zet::ifc::geometry
