#include "Ifc/Geometry/Clipping/HalfSpacePrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <cmath>

namespace zet::ifc::geometry {

namespace {

double turn(Point2 const& a, Point2 const& b, Point2 const& c)
{
    return (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
}

// The half space and the side planes of the prism of a convex counter-clockwise `piece`, each facing inward.
std::vector<Plane> prismRegion(HalfSpaceRegion const& region, std::vector<Point2> const& piece)
{
    std::vector<Plane> planes{region.plane};
    Vector3 const z{region.frame[6], region.frame[7], region.frame[8]};
    for (std::size_t i = 0; i < piece.size(); ++i) {
        Point2 const& a = piece[i];
        Point2 const& b = piece[(i + 1) % piece.size()];
        Vector3 const p = transformPoint({a[0], a[1], 0}, region.frame);
        Vector3 const q = transformPoint({b[0], b[1], 0}, region.frame);
        // Inside lies to the left of each edge seen from the frame's +Z.
        Vector3 n = cross(z, minus(q, p));
        double const length = std::sqrt(dot(n, n));
        if (!(length > 0)) {
            continue;
        }
        n = {n[0] / length, n[1] / length, n[2] / length};
        planes.push_back({n, dot(n, p)});
    }
    return planes;
}

// True when every edge of `mesh`, seen along the frame's Z, lies within the polygon (on its boundary counts): then
// the prism holds all of the mesh.
bool withinPrism(Mesh const& mesh, HalfSpaceRegion const& region)
{
    Transform const& m = region.frame;
    auto const local = [&](Vector3 const& p) {
        Vector3 const d{p[0] - m[9], p[1] - m[10], p[2] - m[11]};
        return Point2{d[0] * m[0] + d[1] * m[1] + d[2] * m[2], d[0] * m[3] + d[1] * m[4] + d[2] * m[5]};
    };
    double extent = 0;
    for (Point2 const& p : region.boundary) {
        extent = std::max({extent, std::abs(p[0] - region.boundary[0][0]), std::abs(p[1] - region.boundary[0][1])});
    }
    double const tolerance = 1e-9 * extent;
    std::vector<Point2> flat(mesh.points.size());
    for (std::size_t i = 0; i < mesh.points.size(); ++i) {
        flat[i] = local(mesh.points[i]);
        if (locateInPolygon(flat[i], region.boundary, tolerance) < 0) {
            return false;
        }
    }
    std::vector<Point2> const& boundary = region.boundary;
    for (std::size_t k = 0; k + 1 < mesh.loopStarts.size(); ++k) {
        std::uint32_t const begin = mesh.loopStarts[k];
        std::uint32_t const end = mesh.loopStarts[k + 1];
        for (std::uint32_t i = begin; i < end; ++i) {
            Point2 const& a = flat[mesh.indices[i]];
            Point2 const& b = flat[mesh.indices[i + 1 < end ? i + 1 : begin]];
            if (locateInPolygon({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2}, boundary, tolerance) < 0) {
                return false;
            }
            // An edge with both ends inside leaves a polygon that is not convex only by crossing its boundary.
            for (std::size_t e = 0; e < boundary.size(); ++e) {
                Point2 const& c = boundary[e];
                Point2 const& d = boundary[(e + 1) % boundary.size()];
                double const ta = turn(c, d, a);
                double const tb = turn(c, d, b);
                double const tc = turn(a, b, c);
                double const td = turn(a, b, d);
                if (((ta > 0 && tb < 0) || (ta < 0 && tb > 0)) && ((tc > 0 && td < 0) || (tc < 0 && td > 0))) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The planes of a region that is convex: the half space alone, or with the sides of its convex boundary's prism.
std::vector<Plane> convexRegion(HalfSpaceRegion const& region)
{
    return region.boundary.empty() ? std::vector<Plane>{region.plane} : prismRegion(region, region.boundary);
}

} // namespace

HalfSpaceCut subtractHalfSpace(Mesh const& mesh, HalfSpaceRegion const& region)
{
    HalfSpaceCut result;
    if (region.boundary.empty() || isConvexPolygon(region.boundary)) {
        ConvexCut cut = cutByConvexRegion(mesh, convexRegion(region));
        result.mesh = std::move(cut.outside);
        result.sealed = cut.sealed;
        return result;
    }
    // Where the mesh's part in the half space lies within the prism, the boundary takes nothing off the cut.
    ConvexCut half = cutByConvexRegion(mesh, std::vector<Plane>{region.plane});
    if (withinPrism(half.inside, region)) {
        result.mesh = std::move(half.outside);
        result.sealed = half.sealed;
        return result;
    }
    std::vector<std::vector<Point2>> const pieces = convexPieces(region.boundary);
    if (pieces.empty()) {
        result.mesh = mesh;
        result.done = false;
        return result;
    }
    // The prisms of the pieces share only their sides, so taking them out one after another takes out their union.
    result.mesh = mesh;
    for (std::vector<Point2> const& piece : pieces) {
        ConvexCut cut = cutByConvexRegion(result.mesh, prismRegion(region, piece));
        result.mesh = std::move(cut.outside);
        result.sealed = result.sealed && cut.sealed;
    }
    return result;
}

HalfSpaceCut intersectHalfSpace(Mesh const& mesh, HalfSpaceRegion const& region)
{
    HalfSpaceCut result;
    if (!region.boundary.empty() && !isConvexPolygon(region.boundary)) {
        result.mesh = mesh;
        result.done = false;
        return result;
    }
    ConvexCut cut = cutByConvexRegion(mesh, convexRegion(region));
    result.mesh = std::move(cut.inside);
    result.sealed = cut.sealed;
    return result;
}

} // namespace zet::ifc::geometry
