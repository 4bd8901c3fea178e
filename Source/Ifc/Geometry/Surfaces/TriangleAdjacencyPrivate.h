#pragma once

#include "Ifc/Geometry/Surfaces/FaceTessellationPrivate.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>

// The triangles of a face in its parameter plane as a mesh whose sides know their neighbours: edge flips that look
// again only at what a flip changed, and points put into the triangles (Delaunay in a scaled parameter plane).
namespace zet::ifc::geometry {

/// In FaceScratch::across: the side (t * 3 + k, from corner k to k + 1 of triangle t) has no neighbour: a boundary
/// edge, or one that more than two triangles share.
inline constexpr std::uint32_t noSide = std::numeric_limits<std::uint32_t>::max();

/// Fills `s.across` for `s.triangles`: for each side the side of the other triangle along the same edge, or noSide.
void linkSides(FaceScratch& s);

/// True when c, counter-clockwise from a-b in the parameter plane (as `s.uv` has them), is so by more than rounding.
[[nodiscard]] bool counterClockwise(FaceScratch const& s, std::uint32_t a, std::uint32_t b, std::uint32_t c);

/// Flips the edges whose sides are in `s.pending` (each once, the list emptied) where `better(a, b, c, d)` says that
/// the diagonal c-d of the triangles (a, b, c) and (b, a, d) beats a-b, and both new triangles are counter-clockwise;
/// each flip puts the four sides round it up for another look. At most `budget` flips (a bound on rounding cycles).
/// `s.across` must be linked, and stays so.
template <class Better> void flipPending(FaceScratch& s, Better const& better, std::size_t budget)
{
    std::vector<std::uint32_t>& pending = s.pending;
    while (!pending.empty() && budget > 0) {
        std::uint32_t const side = pending.back();
        pending.pop_back();
        std::uint32_t const otherSide = s.across[side];
        if (otherSide == noSide) {
            continue;
        }
        std::size_t const t = side / 3;
        std::uint32_t const k = side % 3;
        std::size_t const u = otherSide / 3;
        std::uint32_t const j = otherSide % 3;
        auto& tri = s.triangles[t];
        auto& other = s.triangles[u];
        // t = (a, b, c), u = (b, a, d)
        std::uint32_t const a = tri[k];
        std::uint32_t const b = tri[(k + 1) % 3];
        std::uint32_t const c = tri[(k + 2) % 3];
        std::uint32_t const d = other[(j + 2) % 3];
        if (t == u || c == d || !counterClockwise(s, c, a, d) || !counterClockwise(s, d, b, c) || !better(a, b, c, d)) {
            continue;
        }
        --budget;
        // Outer sides before the flip: c-a and b-c of t, a-d and d-b of u.
        std::array<std::uint32_t, 4> const outer{s.across[t * 3 + (k + 2) % 3], s.across[u * 3 + (j + 1) % 3],
                                                 s.across[u * 3 + (j + 2) % 3], s.across[t * 3 + (k + 1) % 3]};
        // Now t = (c, a, d) and u = (d, b, c): sides 0 and 1 outer, side 2 the new diagonal.
        tri = {c, a, d};
        other = {d, b, c};
        std::array<std::uint32_t, 4> const mine{static_cast<std::uint32_t>(t * 3), static_cast<std::uint32_t>(t * 3 + 1),
                                                static_cast<std::uint32_t>(u * 3), static_cast<std::uint32_t>(u * 3 + 1)};
        for (std::size_t q = 0; q < 4; ++q) {
            s.across[mine[q]] = outer[q];
            if (outer[q] != noSide) {
                s.across[outer[q]] = mine[q];
                pending.push_back(mine[q]);
            }
        }
        s.across[t * 3 + 2] = static_cast<std::uint32_t>(u * 3 + 2);
        s.across[u * 3 + 2] = static_cast<std::uint32_t>(t * 3 + 2);
    }
    pending.clear();
}

/// Puts every inner edge of `s.triangles` into `s.pending`.
void pendAllEdges(FaceScratch& s);

/// Puts the vertices `points` (indices into `s.uv`, not yet corners of any triangle) into the triangulation
/// `s.triangles` (counter-clockwise, `s.across` linked), each splitting the triangle it falls in (or the two along the
/// edge it falls on), the triangles then flipped to Delaunay in the plane (u * uScale, v * vScale); edges without a
/// neighbour (the boundary) are never crossed or flipped. A point outside every triangle, or on a boundary edge or a
/// vertex, is left out. Returns how many were put in.
std::size_t insertPoints(FaceScratch& s, std::span<std::uint32_t const> points, double uScale, double vScale);

/// True when d lies inside the circle through the counter-clockwise a, b, c, in the plane (u * uScale, v * vScale),
/// by more than rounding.
[[nodiscard]] bool inCircle(FaceScratch const& s, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                            double uScale, double vScale);

} // namespace zet::ifc::geometry
