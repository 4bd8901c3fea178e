#include "Ifc/Geometry/Clipping/HalfSpacePrivate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace zet::ifc::geometry {

namespace {

double turn(Point2 const& a, Point2 const& b, Point2 const& c)
{
    return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
}

// True when every corner of the loop turns left (or goes straight on), up to `tolerance` of twice an area.
bool convexLoop(std::vector<std::size_t> const& loop, std::vector<Point2> const& points, double tolerance)
{
    for (std::size_t i = 0; i < loop.size(); ++i) {
        Point2 const& a = points[loop[i]];
        Point2 const& b = points[loop[(i + 1) % loop.size()]];
        Point2 const& c = points[loop[(i + 2) % loop.size()]];
        if (turn(a, b, c) < -tolerance) {
            return false;
        }
    }
    return true;
}

// True when p lies in the triangle abc (counter-clockwise) or on its sides.
bool inTriangle(Point2 const& p, Point2 const& a, Point2 const& b, Point2 const& c)
{
    return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
}

// Twice an area too small to count as a turn, against the polygon's size.
double turnTolerance(std::vector<Point2> const& polygon)
{
    double extent = 0;
    for (Point2 const& p : polygon) {
        extent = std::max({extent, std::abs(p[0] - polygon[0][0]), std::abs(p[1] - polygon[0][1])});
    }
    return 1e-12 * extent * extent;
}

} // namespace

bool isConvexPolygon(std::vector<Point2> const& polygon)
{
    std::vector<std::size_t> all(polygon.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    return convexLoop(all, polygon, turnTolerance(polygon));
}

std::vector<std::vector<Point2>> convexPieces(std::vector<Point2> const& polygon)
{
    double const tolerance = turnTolerance(polygon);
    // Corners where the boundary goes straight on split no piece: they are dropped.
    std::vector<std::size_t> corners;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        Point2 const& a = polygon[(i + polygon.size() - 1) % polygon.size()];
        if (std::abs(turn(a, polygon[i], polygon[(i + 1) % polygon.size()])) > tolerance) {
            corners.push_back(i);
        }
    }
    if (corners.size() < 3) {
        return {};
    }
    std::vector<std::vector<std::size_t>> pieces;
    if (convexLoop(corners, polygon, tolerance)) {
        pieces.push_back(corners);
    } else {
        // Ears: a convex corner whose triangle holds no other corner is cut off, until a triangle is left.
        std::vector<std::size_t> left = corners;
        while (left.size() > 3) {
            bool cut = false;
            for (std::size_t i = 0; i < left.size() && !cut; ++i) {
                std::size_t const a = left[(i + left.size() - 1) % left.size()];
                std::size_t const b = left[i];
                std::size_t const c = left[(i + 1) % left.size()];
                if (!(turn(polygon[a], polygon[b], polygon[c]) > tolerance)) {
                    continue;
                }
                bool empty = true;
                for (std::size_t const q : left) {
                    empty = empty &&
                            (q == a || q == b || q == c || !inTriangle(polygon[q], polygon[a], polygon[b], polygon[c]));
                }
                if (empty) {
                    pieces.push_back({a, b, c});
                    left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
                    cut = true;
                }
            }
            if (!cut) {
                return {}; // not simple: no ear left
            }
        }
        pieces.push_back(left);
        // Two pieces sharing an edge merge when their union is convex (Hertel and Mehlhorn's rule).
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t p = 0; p < pieces.size() && !merged; ++p) {
                for (std::size_t q = p + 1; q < pieces.size() && !merged; ++q) {
                    std::vector<std::size_t> const& x = pieces[p];
                    std::vector<std::size_t> const& y = pieces[q];
                    for (std::size_t i = 0; i < x.size() && !merged; ++i) {
                        std::size_t const from = x[i];
                        std::size_t const to = x[(i + 1) % x.size()];
                        auto const at = std::find(y.begin(), y.end(), to);
                        if (at == y.end() || y[static_cast<std::size_t>(at - y.begin() + 1) % y.size()] != from) {
                            continue;
                        }
                        // x from `to` round to `from`, then y from `from` round to `to`, each shared corner once.
                        std::vector<std::size_t> joined;
                        for (std::size_t k = 1; k <= x.size(); ++k) {
                            joined.push_back(x[(i + k) % x.size()]);
                        }
                        auto const j = static_cast<std::size_t>(at - y.begin()) + 1;
                        for (std::size_t k = 1; k + 1 < y.size(); ++k) {
                            joined.push_back(y[(j + k) % y.size()]);
                        }
                        if (convexLoop(joined, polygon, tolerance)) {
                            pieces[p] = std::move(joined);
                            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(q));
                            merged = true;
                        }
                    }
                }
            }
        }
    }
    std::vector<std::vector<Point2>> result;
    for (std::vector<std::size_t> const& piece : pieces) {
        std::vector<Point2>& out = result.emplace_back();
        for (std::size_t const i : piece) {
            out.push_back(polygon[i]);
        }
    }
    return result;
}

} // namespace zet::ifc::geometry
