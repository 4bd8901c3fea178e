#include "Ifc/Geometry/Boolean/BoundsPrivate.h"
#include "Ifc/Geometry/Boolean/ConvexSubtractPrivate.h"
#include "Ifc/Geometry/Clipping/ConvexCutPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zet::ifc::geometry {

namespace {

// The cutter's own share of a mesh's diagonal within which a point lies on a plane: a solid this close to convex
// is convex to it.
constexpr double relativeTolerance = 1e-7;
// Faces × points beyond which checking convexity costs more than the exact cut saves.
constexpr std::size_t convexityChecks = std::size_t{1} << 24;
constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();

/// The faces of `mesh` alone, with its points: loops past its last face are left out.
Mesh facesOf(Mesh const& mesh)
{
    Mesh copy;
    copy.points = mesh.points;
    copy.indices.reserve(mesh.indices.size());
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        copy.beginFace(mesh.faceSmooth[f] != 0);
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            copy.addLoop(mesh.loop(f, k));
        }
    }
    return copy;
}

Vector3 unit(Vector3 const& v)
{
    double const length = std::sqrt(dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

/// A plane of a convex solid's face, its normal pointing out of the solid.
struct FacePlane {
    Plane plane;
    bool smooth = false;
};

/// The distinct planes of the faces of `mesh` (as facesOf gives it) when it is a closed convex solid of planar faces
/// without holes (every point within `tolerance` of its faces' planes and behind every plane), outward whichever way it
/// winds; nothing otherwise.
std::optional<std::vector<FacePlane>> convexFaces(Mesh const& mesh, double tolerance)
{
    if (mesh.faceCount() == 0) {
        return std::nullopt;
    }
    for (std::uint32_t const p : mesh.indices) {
        Vector3 const& v = mesh.points[p];
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
            return std::nullopt;
        }
    }
    Mesh welded = mesh;
    mergeEqualPoints(welded);
    if (!edgesPairUp(welded)) {
        return std::nullopt;
    }
    double const volume = signedVolume(mesh);
    if (!(std::abs(volume) > 0)) {
        return std::nullopt;
    }
    double const sign = volume > 0 ? 1 : -1;
    std::vector<FacePlane> planes;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        if (mesh.loopCount(f) != 1 || mesh.loop(f, 0).size() < 3) {
            return std::nullopt;
        }
        std::span<std::uint32_t const> const loop = mesh.loop(f, 0);
        Vector3 n = newellNormal(mesh.points, loop);
        n = {sign * n[0], sign * n[1], sign * n[2]};
        if (!(dot(n, n) > 0)) {
            return std::nullopt;
        }
        n = unit(n);
        double offset = 0;
        for (std::uint32_t const p : loop) {
            offset += dot(n, mesh.points[p]);
        }
        offset /= static_cast<double>(loop.size());
        for (std::uint32_t const p : loop) {
            if (std::abs(dot(n, mesh.points[p]) - offset) > tolerance) {
                return std::nullopt;
            }
        }
        // The triangles of one flat side are one plane: cutting by it twice changes nothing, but costs a pass.
        bool const known = std::any_of(planes.begin(), planes.end(), [&](FacePlane const& q) {
            return dot(n, q.plane.normal) > 1 - 1e-12 && std::abs(offset - q.plane.offset) <= tolerance;
        });
        if (!known) {
            planes.push_back({{n, offset}, mesh.faceSmooth[f] != 0});
        }
    }
    if (planes.size() * mesh.points.size() > convexityChecks) {
        return std::nullopt;
    }
    for (FacePlane const& q : planes) {
        for (std::uint32_t const p : mesh.indices) {
            if (dot(q.plane.normal, mesh.points[p]) - q.plane.offset > tolerance) {
                return std::nullopt;
            }
        }
    }
    return planes;
}

// ---- Pieces of one plane joined -----------------------------------------------------------------------------------

/// Each face's plane, outward, and whether it has one (a face of no area has none).
struct FaceKey {
    std::array<std::int64_t, 3> direction{}; // the unit normal, rounded
    double offset = 0;
    bool smooth = false;
    bool valid = false;
};

using Flat = std::array<double, 2>;

/// The faces of `group` (all in one plane facing `normal`) as one region: their shared edges dropped, the boundary
/// chained into outer loops and holes, appended to `out` as faces of `smooth`. False, with nothing appended, when the
/// boundary pinches (a point where two loops touch) or a hole's outer loop is not clear.
bool joinGroup(Mesh const& mesh, std::span<std::uint32_t const> group, Vector3 const& normal, bool smooth,
               double tolerance, Mesh& out)
{
    // Directed edges; an edge met both ways lies between two pieces.
    std::unordered_map<std::uint64_t, std::uint32_t> open;
    auto const key = [](std::uint32_t a, std::uint32_t b) { return (std::uint64_t{a} << 32) | b; };
    std::vector<std::uint64_t> order; // boundary edges in the order met, for a result that follows the input
    for (std::uint32_t const f : group) {
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            std::span<std::uint32_t const> const loop = mesh.loop(f, k);
            for (std::size_t i = 0; i < loop.size(); ++i) {
                std::uint32_t const a = loop[i];
                std::uint32_t const b = loop[(i + 1) % loop.size()];
                if (auto const it = open.find(key(b, a)); it != open.end() && it->second > 0) {
                    --it->second;
                    continue;
                }
                if (++open[key(a, b)] > 1) {
                    return false;
                }
                order.push_back(key(a, b));
            }
        }
    }
    std::unordered_map<std::uint32_t, std::uint32_t> next;
    std::vector<std::uint32_t> starts;
    for (std::uint64_t const e : order) {
        if (open[e] == 0) {
            continue;
        }
        auto const a = static_cast<std::uint32_t>(e >> 32);
        auto const b = static_cast<std::uint32_t>(e & 0xffffffffU);
        if (!next.try_emplace(a, b).second) {
            return false;
        }
        starts.push_back(a);
    }
    if (starts.empty()) {
        return false;
    }
    // Chain the loops; classify them by their winding about the normal.
    std::vector<std::uint32_t> loops;
    std::vector<std::uint32_t> loopStarts{0};
    std::vector<double> areas;
    std::unordered_map<std::uint32_t, std::uint8_t> used;
    for (std::uint32_t const s : starts) {
        if (used[s] != 0) {
            continue;
        }
        std::uint32_t p = s;
        do {
            if (used[p] != 0) {
                return false;
            }
            used[p] = 1;
            loops.push_back(p);
            auto const it = next.find(p);
            if (it == next.end()) {
                return false;
            }
            p = it->second;
        } while (p != s);
        std::span<std::uint32_t const> const loop(loops.data() + loopStarts.back(), loops.size() - loopStarts.back());
        double const twiceArea = dot(newellNormal(mesh.points, loop), normal);
        if (loop.size() < 3 || !(std::abs(twiceArea) > 0)) {
            return false;
        }
        areas.push_back(twiceArea);
        loopStarts.push_back(static_cast<std::uint32_t>(loops.size()));
    }
    std::size_t const loopCount = areas.size();
    std::size_t axis = 0;
    for (std::size_t k = 1; k < 3; ++k) {
        axis = std::abs(normal[k]) > std::abs(normal[axis]) ? k : axis;
    }
    std::size_t const ax = axis == 0 ? 1 : 0;
    std::size_t const ay = axis == 2 ? 1 : 2;
    auto const flatLoop = [&](std::size_t l) {
        std::vector<Flat> flat;
        for (std::uint32_t i = loopStarts[l]; i < loopStarts[l + 1]; ++i) {
            flat.push_back({mesh.points[loops[i]][ax], mesh.points[loops[i]][ay]});
        }
        return flat;
    };
    // Each hole into the smallest outer loop that holds one of its corners off the boundary.
    std::vector<std::uint32_t> owner(loopCount, none);
    std::size_t outers = 0;
    for (std::size_t l = 0; l < loopCount; ++l) {
        outers += areas[l] > 0 ? 1 : 0;
    }
    if (outers == 0) {
        return false;
    }
    for (std::size_t h = 0; h < loopCount; ++h) {
        if (areas[h] > 0) {
            continue;
        }
        for (std::size_t o = 0; o < loopCount; ++o) {
            if (!(areas[o] > 0) || (owner[h] != none && areas[o] >= areas[owner[h]])) {
                continue;
            }
            if (outers == 1) {
                owner[h] = static_cast<std::uint32_t>(o);
                continue;
            }
            std::vector<Flat> const outer = flatLoop(o);
            int where = 0;
            for (Flat const& q : flatLoop(h)) {
                where = locateInPolygon(q, outer, tolerance);
                if (where != 0) {
                    break;
                }
            }
            if (where == 0) {
                return false;
            }
            if (where > 0) {
                owner[h] = static_cast<std::uint32_t>(o);
            }
        }
        if (owner[h] == none) {
            return false;
        }
    }
    for (std::size_t o = 0; o < loopCount; ++o) {
        if (!(areas[o] > 0)) {
            continue;
        }
        out.beginFace(smooth);
        out.addLoop({loops.data() + loopStarts[o], loops.data() + loopStarts[o + 1]});
        for (std::size_t h = 0; h < loopCount; ++h) {
            if (owner[h] == o) {
                out.addLoop({loops.data() + loopStarts[h], loops.data() + loopStarts[h + 1]});
            }
        }
    }
    return true;
}

/// The faces of `mesh` with the pieces that lie in one plane, facing one way, joined into one face each (the cuts
/// split a face along every plane of a tool); faces in the plane of a smooth tool face, facing into the tool, smooth.
Mesh joinPieces(Mesh const& mesh, std::span<Plane const> smoothCaps, double tolerance)
{
    std::size_t const faceCount = mesh.faceCount();
    std::vector<FaceKey> keys(faceCount);
    std::vector<Vector3> normals(faceCount, Vector3{0, 0, 0});
    for (std::size_t f = 0; f < faceCount; ++f) {
        FaceKey& k = keys[f];
        k.smooth = mesh.faceSmooth[f] != 0;
        if (mesh.loopCount(f) == 0) {
            continue;
        }
        Vector3 const n = newellNormal(mesh.points, mesh.loop(f, 0));
        if (!(dot(n, n) > 0)) {
            continue;
        }
        normals[f] = unit(n);
        k.valid = true;
        k.offset = dot(normals[f], mesh.points[mesh.loop(f, 0)[0]]);
        for (std::size_t c = 0; c < 3; ++c) {
            k.direction[c] = std::llround(normals[f][c] * 1e9);
        }
        for (Plane const& cap : smoothCaps) {
            k.smooth =
                k.smooth || (dot(normals[f], cap.normal) > 1 - 1e-9 && std::abs(k.offset - cap.offset) <= tolerance);
        }
    }
    std::vector<std::uint32_t> order(faceCount);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        FaceKey const& x = keys[a];
        FaceKey const& y = keys[b];
        if (x.valid != y.valid || x.smooth != y.smooth || x.direction != y.direction) {
            return std::tie(x.valid, x.smooth, x.direction) < std::tie(y.valid, y.smooth, y.direction);
        }
        return x.offset < y.offset || (x.offset == y.offset && a < b);
    });
    // Groups: runs of one direction whose offsets stay within the tolerance of the first.
    std::vector<std::uint32_t> groupOf(faceCount, none);
    std::vector<std::vector<std::uint32_t>> groups;
    for (std::size_t i = 0; i < faceCount;) {
        std::size_t j = i + 1;
        FaceKey const& first = keys[order[i]];
        while (j < faceCount && first.valid && keys[order[j]].valid && keys[order[j]].smooth == first.smooth &&
               keys[order[j]].direction == first.direction && keys[order[j]].offset - first.offset <= tolerance) {
            ++j;
        }
        if (j - i > 1) {
            std::vector<std::uint32_t> members(order.begin() + static_cast<std::ptrdiff_t>(i),
                                               order.begin() + static_cast<std::ptrdiff_t>(j));
            std::sort(members.begin(), members.end());
            for (std::uint32_t const f : members) {
                groupOf[f] = static_cast<std::uint32_t>(groups.size());
            }
            groups.push_back(std::move(members));
        }
        i = j;
    }
    Mesh out;
    out.points = mesh.points;
    for (std::size_t f = 0; f < faceCount; ++f) {
        std::uint32_t const g = groupOf[f];
        if (g != none && groups[g].front() != f) {
            continue; // joined with the group's first face
        }
        if (g != none && joinGroup(mesh, groups[g], normals[f], keys[f].smooth, tolerance, out)) {
            continue;
        }
        for (std::uint32_t const member :
             g != none ? groups[g] : std::vector<std::uint32_t>{static_cast<std::uint32_t>(f)}) {
            out.beginFace(keys[member].smooth);
            for (std::size_t k = 0; k < mesh.loopCount(member); ++k) {
                out.addLoop(mesh.loop(member, k));
            }
        }
    }
    return out;
}

/// Drops the corners that only two loops share and that lie on the straight line between their neighbours in both
/// (where a plane crossed an edge the tool never reached): the same solid in fewer triangles, every edge still
/// meeting its twin.
void dropStraightCorners(Mesh& mesh, double tolerance)
{
    std::vector<std::uint8_t> uses(mesh.points.size(), 0);
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            for (std::uint32_t const p : mesh.loop(f, k)) {
                uses[p] = static_cast<std::uint8_t>(std::min(uses[p] + 1, 3));
            }
        }
    }
    // Per corner used twice: its neighbours in the first loop met, then whether the second agrees and all are straight.
    std::vector<std::array<std::uint32_t, 2>> neighbours(mesh.points.size(), {none, none});
    std::vector<std::uint8_t> straight(mesh.points.size(), 1);
    double const tolerance2 = tolerance * tolerance;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            std::span<std::uint32_t const> const loop = mesh.loop(f, k);
            std::size_t const n = loop.size();
            for (std::size_t i = 0; i < n; ++i) {
                std::uint32_t const p = loop[i];
                if (uses[p] != 2) {
                    continue;
                }
                std::uint32_t const a = loop[(i + n - 1) % n];
                std::uint32_t const b = loop[(i + 1) % n];
                Vector3 const ab = minus(mesh.points[b], mesh.points[a]);
                Vector3 const ap = minus(mesh.points[p], mesh.points[a]);
                double const length2 = dot(ab, ab);
                double const t = length2 > 0 ? dot(ap, ab) / length2 : -1;
                Vector3 const off{ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
                bool const onLine = t > 0 && t < 1 && dot(off, off) <= tolerance2;
                auto& seen = neighbours[p];
                if (seen[0] == none) {
                    seen = {a, b};
                    straight[p] = onLine ? 1 : 0;
                } else {
                    straight[p] = straight[p] != 0 && onLine && seen[0] == b && seen[1] == a ? 1 : 0;
                }
            }
        }
    }
    Mesh out;
    out.points = std::move(mesh.points);
    std::vector<std::uint32_t> kept;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        out.beginFace(mesh.faceSmooth[f] != 0);
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            std::span<std::uint32_t const> const loop = mesh.loop(f, k);
            kept.clear();
            for (std::uint32_t const p : loop) {
                if (uses[p] != 2 || straight[p] == 0) {
                    kept.push_back(p);
                }
            }
            // A loop with fewer than three corners left keeps them all, and so must its twin edges' loops: give up.
            if (kept.size() < 3) {
                mesh.points = std::move(out.points);
                return;
            }
            out.addLoop(kept);
        }
    }
    out.closed = mesh.closed;
    mesh = std::move(out);
}

/// A tool as the cutter takes it: the planes of its faces facing into it, and its bounds.
struct Tool {
    std::vector<Plane> region;
    Bounds bounds;
};

// Tools per piece below which a piece is cut tool by tool rather than split further.
constexpr std::size_t toolsPerPiece = 2;

/// `piece` (closed) less each of `tools` in turn; nothing when a cut does not come out closed. `cutAny` is set when a
/// tool took something.
std::optional<Mesh> cutInTurn(Mesh piece, std::span<Tool const* const> tools, bool& cutAny)
{
    for (Tool const* const tool : tools) {
        ConvexCut cut = cutByConvexRegion(piece, tool->region);
        if (!cut.sealed || !cut.outside.closed) {
            return std::nullopt;
        }
        if (cut.inside.faceCount() == 0) {
            continue; // it only touches the piece
        }
        piece = std::move(cut.outside);
        cutAny = true;
    }
    return piece;
}

/// Where a plane across `axis` may cut a piece of `bounds` between the tools: sorts `tools` along the axis and answers
/// the index i after which every tool so far ends before the next begins (by `margin` on each side), the one nearest
/// the middle, and the plane's place; i is tools.size() when there is no such gap.
std::pair<std::size_t, double> gapAlong(std::vector<Tool const*>& tools, Bounds const& bounds, std::size_t axis,
                                        double margin)
{
    std::stable_sort(tools.begin(), tools.end(),
                     [&](Tool const* a, Tool const* b) { return a->bounds.low[axis] < b->bounds.low[axis]; });
    std::size_t split = tools.size();
    double at = 0;
    double reach = -std::numeric_limits<double>::max();
    auto const distance = [&](std::size_t j) {
        return std::abs(static_cast<double>(2 * j + 2) - static_cast<double>(tools.size()));
    };
    for (std::size_t i = 0; i + 1 < tools.size(); ++i) {
        reach = std::max(reach, tools[i]->bounds.high[axis]);
        double const next = tools[i + 1]->bounds.low[axis];
        double const c = (reach + next) / 2;
        bool const gap =
            reach + margin < next - margin && c > bounds.low[axis] + margin && c < bounds.high[axis] - margin;
        if (gap && (split == tools.size() || distance(i) < distance(split))) {
            split = i;
            at = c;
        }
    }
    return {split, at};
}

/// `piece` (closed) less `tools`. Every tool's planes split every face they cross, and the long faces of a wall hold a
/// corner of each hole before: so where the tools leave a gap across the piece's longest side, the piece is cut in
/// two there, each half less its own tools, and the halves joined again (the two sections between them dropped, the
/// points each half put on their common edges put into the other's), which keeps the cost near the size of the
/// result. Nothing when a cut does not come out closed.
std::optional<Mesh> cutPieces(Mesh piece, std::vector<Tool const*> tools, double tolerance, int depth, bool& cutAny)
{
    if (tools.size() <= toolsPerPiece || depth > 40) {
        return cutInTurn(std::move(piece), tools, cutAny);
    }
    Bounds const bounds = boundsOf(piece);
    // The piece's sides from the longest: the first along which the tools leave a gap.
    std::array<std::size_t, 3> axes{0, 1, 2};
    std::stable_sort(axes.begin(), axes.end(), [&](std::size_t a, std::size_t b) {
        return bounds.high[a] - bounds.low[a] > bounds.high[b] - bounds.low[b];
    });
    double const margin = 4 * tolerance;
    std::size_t axis = 0;
    std::size_t split = tools.size();
    double at = 0;
    for (std::size_t const candidate : axes) {
        axis = candidate;
        std::tie(split, at) = gapAlong(tools, bounds, axis, margin);
        if (split != tools.size()) {
            break;
        }
    }
    if (split == tools.size()) {
        return cutInTurn(std::move(piece), tools, cutAny);
    }
    Vector3 normal{0, 0, 0};
    normal[axis] = 1;
    Plane const plane{normal, at};
    Plane const halves[] = {plane};
    ConvexCut cut = cutByConvexRegion(piece, halves);
    if (!cut.sealed || !cut.outside.closed || !cut.inside.closed) {
        return std::nullopt;
    }
    std::vector<Tool const*> const low(tools.begin(), tools.begin() + static_cast<std::ptrdiff_t>(split + 1));
    std::vector<Tool const*> const high(tools.begin() + static_cast<std::ptrdiff_t>(split + 1), tools.end());
    std::optional<Mesh> first = cutPieces(std::move(cut.outside), low, tolerance, depth + 1, cutAny);
    if (!first) {
        return std::nullopt;
    }
    std::optional<Mesh> second = cutPieces(std::move(cut.inside), high, tolerance, depth + 1, cutAny);
    if (!second) {
        return std::nullopt;
    }
    // The sections in the plane go (no tool reaches it, so each half's is all of it); the halves' points there are
    // the same numbers, as one cut made them.
    first->append(*second);
    mergeEqualPoints(*first);
    Mesh joined;
    joined.points = std::move(first->points);
    for (std::size_t f = 0; f < first->faceCount(); ++f) {
        bool inPlane = true;
        for (std::uint32_t const p : first->loop(f, 0)) {
            inPlane = inPlane && std::abs(joined.points[p][axis] - at) <= tolerance;
        }
        if (inPlane) {
            continue;
        }
        joined.beginFace(first->faceSmooth[f] != 0);
        for (std::size_t k = 0; k < first->loopCount(f); ++k) {
            joined.addLoop(first->loop(f, k));
        }
    }
    insertPointsAlongPlane(joined, plane, tolerance);
    return joined;
}

} // namespace

std::optional<Mesh> subtractConvex(Mesh const& body, std::span<Mesh const* const> tools)
{
    Mesh current = facesOf(body);
    Bounds const bodyBounds = boundsOf(current);
    double const tolerance = relativeTolerance * bodyBounds.diagonal();
    if (!convexFaces(current, tolerance)) {
        return std::nullopt;
    }
    double const bodyVolume = std::abs(signedVolume(current));
    if (signedVolume(current) < 0) {
        reverseLoops(current);
    }
    current.closed = true;
    std::vector<Tool> taken;
    std::vector<Plane> smoothCaps;
    for (Mesh const* const given : tools) {
        Mesh const tool = facesOf(*given);
        Bounds const toolBounds = boundsOf(tool);
        if (!toolBounds.overlaps(bodyBounds)) {
            continue;
        }
        auto const faces = convexFaces(tool, relativeTolerance * toolBounds.diagonal());
        if (!faces) {
            return std::nullopt;
        }
        // The cutter keeps the positive side of each plane: the tool's inside.
        Tool& t = taken.emplace_back();
        t.bounds = toolBounds;
        for (FacePlane const& face : *faces) {
            Vector3 const& n = face.plane.normal;
            t.region.push_back({{-n[0], -n[1], -n[2]}, -face.plane.offset});
            if (face.smooth) {
                smoothCaps.push_back(t.region.back());
            }
        }
    }
    std::vector<Tool const*> order;
    for (Tool const& t : taken) {
        order.push_back(&t);
    }
    bool cutAny = false;
    std::optional<Mesh> cut = cutPieces(std::move(current), order, tolerance, 0, cutAny);
    if (!cut) {
        return std::nullopt;
    }
    if (!cutAny) {
        return body;
    }
    if (cut->faceCount() == 0) {
        return cut; // the tools take all of it
    }
    Mesh joined = joinPieces(*cut, smoothCaps, tolerance);
    dropStraightCorners(joined, tolerance);
    double const volume = signedVolume(joined);
    // A cut only takes material away.
    if (!edgesPairUp(joined) || !(volume > 0) || volume > bodyVolume * (1 + 1e-9)) {
        return std::nullopt;
    }
    joined.closed = true;
    return joined;
}

} // namespace zet::ifc::geometry
