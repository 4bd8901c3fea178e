#include "Ifc/Geometry/Clipping/ConvexCutPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zet::ifc::geometry {

namespace {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
// Points closer to a plane than this share of the mesh's diagonal lie on it: coordinates written with a few digits
// and frames composed in doubles put a cut meant to pass through an edge that far off it.
constexpr double relativeTolerance = 1e-7;

using Flat = std::array<double, 2>;

double cross2(Flat const& a, Flat const& b)
{
    return a[0] * b[1] - a[1] * b[0];
}

} // namespace

int locateInPolygon(std::array<double, 2> const& q, std::span<std::array<double, 2> const> polygon, double tolerance)
{
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        Flat const& a = polygon[i];
        Flat const& b = polygon[j];
        Flat const ab{b[0] - a[0], b[1] - a[1]};
        Flat const aq{q[0] - a[0], q[1] - a[1]};
        double const length2 = ab[0] * ab[0] + ab[1] * ab[1];
        double const t = length2 > 0 ? std::clamp((aq[0] * ab[0] + aq[1] * ab[1]) / length2, 0.0, 1.0) : 0.0;
        if (std::hypot(aq[0] - t * ab[0], aq[1] - t * ab[1]) <= tolerance) {
            return 0;
        }
        if ((a[1] > q[1]) != (b[1] > q[1]) && q[0] < ab[0] * (q[1] - a[1]) / ab[1] + a[0]) {
            inside = !inside;
        }
    }
    return inside ? 1 : -1;
}

namespace {

// Whether the loop `hole` lies within `outer`, judged by its first corner or edge midpoint off the outer boundary:
// a hole may touch its outer loop.
bool holeWithin(std::span<Flat const> hole, std::span<Flat const> outer, double tolerance)
{
    for (std::size_t pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < hole.size(); ++i) {
            Flat const& a = hole[i];
            Flat const& b = hole[(i + 1) % hole.size()];
            Flat const q = pass == 0 ? a : Flat{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
            if (int const where = locateInPolygon(q, outer, tolerance); where != 0) {
                return where > 0;
            }
        }
    }
    return true;
}

// Puts into every edge of `faces` whose ends both lie on a plane (`side` 0) the points of `faces` on it that lie on the
// edge, in order along it, so that every edge meets its twin.
void putPointsIntoPlaneEdges(std::span<Vector3 const> points, std::span<std::int8_t const> side, Mesh& faces,
                             double tolerance)
{
    std::vector<std::uint8_t> used(points.size(), 0);
    for (std::uint32_t const p : faces.indices) {
        used[p] = 1;
    }
    std::vector<std::uint32_t> onPlane;
    for (std::size_t p = 0; p < points.size(); ++p) {
        if (used[p] != 0 && side[p] == 0) {
            onPlane.push_back(static_cast<std::uint32_t>(p));
        }
    }
    if (onPlane.size() < 3) {
        return;
    }
    // Sorted along the axis they spread most on, so that each edge looks only at the points level with it there: a
    // plane through a face with many holes has many points on it, and as many edges.
    std::size_t axis = 0;
    {
        Vector3 low = points[onPlane[0]];
        Vector3 high = low;
        for (std::uint32_t const p : onPlane) {
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], points[p][k]);
                high[k] = std::max(high[k], points[p][k]);
            }
        }
        for (std::size_t k = 1; k < 3; ++k) {
            axis = high[k] - low[k] > high[axis] - low[axis] ? k : axis;
        }
    }
    std::sort(onPlane.begin(), onPlane.end(), [&](std::uint32_t x, std::uint32_t y) {
        return points[x][axis] < points[y][axis] || (points[x][axis] == points[y][axis] && x < y);
    });
    double const tolerance2 = tolerance * tolerance;
    double const margin = 2 * tolerance;
    std::vector<std::pair<double, std::uint32_t>> between;
    // The loops again with the points put in, the faces as they were; kept only when a point went in.
    std::vector<std::uint32_t> indices;
    indices.reserve(faces.indices.size());
    std::vector<std::uint32_t> loopStarts{0};
    loopStarts.reserve(faces.loopStarts.size());
    bool inserted = false;
    for (std::size_t k = 0; k + 1 < faces.loopStarts.size(); ++k) {
        std::span<std::uint32_t const> const loop(faces.indices.data() + faces.loopStarts[k],
                                                  faces.loopStarts[k + 1] - faces.loopStarts[k]);
        for (std::size_t i = 0; i < loop.size(); ++i) {
            std::uint32_t const a = loop[i];
            std::uint32_t const b = loop[(i + 1) % loop.size()];
            indices.push_back(a);
            if (side[a] != 0 || side[b] != 0) {
                continue;
            }
            Vector3 const ab = minus(points[b], points[a]);
            double const length2 = dot(ab, ab);
            between.clear();
            double const from = std::min(points[a][axis], points[b][axis]) - margin;
            double const to = std::max(points[a][axis], points[b][axis]) + margin;
            auto const first = std::lower_bound(onPlane.begin(), onPlane.end(), from,
                                                [&](std::uint32_t p, double v) { return points[p][axis] < v; });
            for (auto it = first; it != onPlane.end() && points[*it][axis] <= to; ++it) {
                std::uint32_t const p = *it;
                Vector3 const ap = minus(points[p], points[a]);
                double const t = dot(ap, ab) / length2;
                if (p == a || p == b || !(t > 0 && t < 1)) {
                    continue;
                }
                Vector3 const off{ap[0] - t * ab[0], ap[1] - t * ab[1], ap[2] - t * ab[2]};
                if (dot(off, off) <= tolerance2) {
                    between.emplace_back(t, p);
                }
            }
            std::sort(between.begin(), between.end());
            for (auto const& [t, p] : between) {
                indices.push_back(p);
            }
            inserted = inserted || !between.empty();
        }
        loopStarts.push_back(static_cast<std::uint32_t>(indices.size()));
    }
    if (inserted) {
        faces.indices = std::move(indices);
        faces.loopStarts = std::move(loopStarts);
    }
}

// Faces whose points live in the cutter: a mesh without points of its own, and per face whether it lies on a cut
// plane (a cap, or a piece of one).
struct Part {
    Mesh faces;
    std::vector<std::uint8_t> cap;

    void beginFace(bool smooth, bool isCap)
    {
        faces.beginFace(smooth);
        cap.push_back(isCap ? 1 : 0);
    }
};

// A chain of a face's boundary on the kept side of a plane, from where it enters (on the plane) to where it leaves.
struct Event {
    double t;            // position along the cut line
    std::uint32_t chain; // none once used
    bool entry;          // its first point, else its last
};

class Cutter {
public:
    explicit Cutter(Mesh const& mesh) : input_(mesh)
    {
        Mesh welded = mesh;
        mergeEqualPoints(welded);
        points_ = std::move(welded.points);
        welded.points.clear();
        rest_.faces = std::move(welded);
        rest_.cap.assign(rest_.faces.faceCount(), 0);
        if (points_.empty()) {
            return;
        }
        Vector3 low = points_[0];
        Vector3 high = points_[0];
        for (Vector3 const& p : points_) {
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        }
        Vector3 const d = minus(high, low);
        tolerance_ = relativeTolerance * std::sqrt(dot(d, d));
    }

    ConvexCut run(std::span<Plane const> region);

private:
    void classify(Plane const& plane);
    std::uint32_t crossing(std::uint32_t a, std::uint32_t b);
    void copyFace(Part const& from, std::size_t f, Part& to, bool reversed);
    void splitFace(std::size_t f, Plane const& plane, Part& in, Part& out);
    void gatherChains(std::span<std::uint32_t const> loop, int sigma);
    bool pairChains();
    bool splitSide(std::size_t f, Vector3 const& normal, Plane const& plane, int sigma, Part& target);
    void clipLoops(std::size_t f, int sigma, Part& target);
    void emitPieces(Vector3 const& normal, bool smooth, bool isCap, Part& target);
    void emitNested(bool smooth, bool isCap, Part& target);
    bool addCaps(Part& in, Plane const& plane);
    void emitCapLoops(Vector3 const& e1, Vector3 const& e2, Part& target);
    void repair(Part& part, Plane const& plane);
    Mesh extract(Part const& part) const;

    Mesh const& input_;
    std::vector<Vector3> points_;
    std::vector<double> distance_;
    std::vector<std::int8_t> side_;
    double tolerance_ = 0;
    Part rest_;
    // Points where an edge (lower index << 32 | higher index) crosses the current plane.
    std::unordered_map<std::uint64_t, std::uint32_t> crossings_;
    // Scratch of the face being split: kept chains, loops wholly kept, pairing, the loops assembled.
    std::vector<std::uint32_t> chains_;
    std::vector<std::uint32_t> chainStarts_;
    std::vector<Event> events_;
    std::vector<std::pair<double, std::uint32_t>> linePoints_;
    std::vector<std::uint32_t> next_;
    std::vector<std::uint8_t> visited_;
    std::vector<std::uint32_t> loops_;
    std::vector<std::uint32_t> loopStarts_;
    std::vector<std::uint32_t> scratch_;
    std::vector<Flat> flat_;
    std::vector<std::uint32_t> flatStarts_;
    std::vector<double> areas_;
    std::vector<std::uint32_t> owners_;
    std::vector<std::uint64_t> keys_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> capEdges_;
};

void Cutter::classify(Plane const& plane)
{
    distance_.resize(points_.size());
    side_.resize(points_.size());
    for (std::size_t i = 0; i < points_.size(); ++i) {
        double const d = dot(plane.normal, points_[i]) - plane.offset;
        distance_[i] = d;
        side_[i] = static_cast<std::int8_t>(d > tolerance_ ? 1 : d < -tolerance_ ? -1 : 0);
    }
}

std::uint32_t Cutter::crossing(std::uint32_t a, std::uint32_t b)
{
    // From the lower index, so that both faces of an edge get the same point, bit for bit.
    std::uint32_t const lo = std::min(a, b);
    std::uint32_t const hi = std::max(a, b);
    auto const [it, added] = crossings_.try_emplace((std::uint64_t{lo} << 32) | hi, 0);
    if (!added) {
        return it->second;
    }
    double const t = distance_[lo] / (distance_[lo] - distance_[hi]);
    Vector3 const& p = points_[lo];
    Vector3 const& q = points_[hi];
    it->second = static_cast<std::uint32_t>(points_.size());
    points_.push_back({p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])});
    distance_.push_back(0);
    side_.push_back(0);
    return it->second;
}

void Cutter::copyFace(Part const& from, std::size_t f, Part& to, bool reversed)
{
    to.beginFace(from.faces.faceSmooth[f] != 0, from.cap[f] != 0);
    for (std::size_t k = 0; k < from.faces.loopCount(f); ++k) {
        std::span<std::uint32_t const> const loop = from.faces.loop(f, k);
        if (reversed) {
            scratch_.assign(loop.rbegin(), loop.rend());
            to.faces.addLoop(scratch_);
        } else {
            to.faces.addLoop(loop);
        }
    }
}

void Cutter::splitFace(std::size_t f, Plane const& plane, Part& in, Part& out)
{
    Mesh const& faces = rest_.faces;
    if (faces.loopCount(f) == 0 || faces.loop(f, 0).size() < 3) {
        return;
    }
    bool above = false;
    bool below = false;
    for (std::size_t k = 0; k < faces.loopCount(f); ++k) {
        for (std::uint32_t const p : faces.loop(f, k)) {
            above = above || side_[p] > 0;
            below = below || side_[p] < 0;
        }
    }
    Vector3 const normal = newellNormal(points_, faces.loop(f, 0));
    if (!above && !below) {
        // In the plane: it bounds the part on the side it faces away from.
        copyFace(rest_, f, dot(normal, plane.normal) > 0 ? out : in, false);
    } else if (!below) {
        copyFace(rest_, f, in, false);
    } else if (!above) {
        copyFace(rest_, f, out, false);
    } else {
        for (int const sigma : {1, -1}) {
            Part& target = sigma > 0 ? in : out;
            if (!splitSide(f, normal, plane, sigma, target)) {
                clipLoops(f, sigma, target);
            }
        }
    }
}

void Cutter::gatherChains(std::span<std::uint32_t const> loop, int sigma)
{
    // Each run of edges with a part strictly on the kept side is a chain, begun and ended on the plane. An edge in
    // the plane ends a chain: whether the face lies beside it on the kept side is the line's business (the
    // connectors below), not the loop's.
    std::size_t const n = loop.size();
    auto const sideOf = [&](std::size_t i) { return sigma * side_[loop[i % n]]; };
    auto const kept = [&](std::size_t e) { return sideOf(e) > 0 || sideOf(e + 1) > 0; };
    // The walk begins where no chain runs: at a removed point, else after an edge with nothing kept.
    std::size_t first = n;
    for (std::size_t i = 0; i < n && first == n; ++i) {
        first = sideOf(i) < 0 ? i : n;
    }
    for (std::size_t e = 0; e < n && first == n; ++e) {
        first = kept(e) ? n : (e + 1) % n;
    }
    if (first == n) {
        // Wholly kept: a loop of its own, not a chain.
        loopStarts_.push_back(static_cast<std::uint32_t>(loops_.size() + loop.size()));
        loops_.insert(loops_.end(), loop.begin(), loop.end());
        return;
    }
    bool open = false;
    for (std::size_t s = 0; s < n; ++s) {
        std::size_t const h = (first + s) % n;
        std::size_t const i = (h + 1) % n;
        int const from = sideOf(h);
        int const to = sideOf(i);
        if (!kept(h)) {
            open = false;
            continue;
        }
        if (!open) {
            chainStarts_.push_back(static_cast<std::uint32_t>(chains_.size()));
            open = true;
            chains_.push_back(from == 0 ? loop[h] : crossing(loop[h], loop[i]));
        }
        if (to < 0) {
            chains_.push_back(crossing(loop[h], loop[i]));
            open = false;
        } else {
            chains_.push_back(loop[i]);
        }
    }
}

bool Cutter::pairChains()
{
    // Along the cut line the kept region's boundary runs from where one chain leaves to where the next one enters:
    // in order along the line, leaving and entering alternate. Equal positions (chains meeting at a point) are
    // matched so that the alternation holds.
    std::sort(events_.begin(), events_.end(), [](Event const& a, Event const& b) { return a.t < b.t; });
    std::uint32_t pending = none;
    for (std::size_t i = 0; i < events_.size();) {
        std::size_t j = i + 1;
        while (j < events_.size() && events_[j].t == events_[i].t) {
            ++j;
        }
        for (bool progress = true; progress;) {
            progress = false;
            for (std::size_t k = i; k < j && !progress; ++k) {
                Event& e = events_[k];
                if (e.chain == none) {
                    continue;
                }
                if (pending != none && e.entry) {
                    next_[pending] = e.chain;
                    pending = none;
                    e.chain = none;
                    progress = true;
                } else if (pending == none && !e.entry) {
                    pending = e.chain;
                    e.chain = none;
                    progress = true;
                }
            }
        }
        for (std::size_t k = i; k < j; ++k) {
            if (events_[k].chain != none) {
                return false;
            }
        }
        i = j;
    }
    return pending == none;
}

bool Cutter::splitSide(std::size_t f, Vector3 const& normal, Plane const& plane, int sigma, Part& target)
{
    Vector3 const keep{sigma * plane.normal[0], sigma * plane.normal[1], sigma * plane.normal[2]};
    Vector3 u = cross(keep, normal);
    double const length = std::sqrt(dot(u, u));
    if (!(length > 0) || !std::isfinite(length)) {
        return false;
    }
    u = {u[0] / length, u[1] / length, u[2] / length};
    chains_.clear();
    chainStarts_.clear();
    loops_.clear();
    loopStarts_.assign(1, 0);
    Mesh const& faces = rest_.faces;
    for (std::size_t k = 0; k < faces.loopCount(f); ++k) {
        gatherChains(faces.loop(f, k), sigma);
    }
    auto const chainCount = static_cast<std::uint32_t>(chainStarts_.size());
    chainStarts_.push_back(static_cast<std::uint32_t>(chains_.size()));
    events_.clear();
    for (std::uint32_t c = 0; c < chainCount; ++c) {
        // A single point is the face touching the plane from the removed side: nothing is kept there.
        if (chainStarts_[c + 1] - chainStarts_[c] >= 2) {
            events_.push_back({dot(points_[chains_[chainStarts_[c]]], u), c, true});
            events_.push_back({dot(points_[chains_[chainStarts_[c + 1] - 1]], u), c, false});
        }
    }
    next_.assign(chainCount, none);
    if (!pairChains()) {
        return false;
    }
    // The face's points on the cut line, so that a connector passes through those it meets, as the faces beside
    // them do.
    linePoints_.clear();
    for (std::size_t k = 0; k < faces.loopCount(f); ++k) {
        for (std::uint32_t const p : faces.loop(f, k)) {
            if (side_[p] == 0) {
                linePoints_.emplace_back(dot(points_[p], u), p);
            }
        }
    }
    std::sort(linePoints_.begin(), linePoints_.end());
    visited_.assign(chainCount, 0);
    for (std::uint32_t c = 0; c < chainCount; ++c) {
        if (visited_[c] != 0 || chainStarts_[c + 1] - chainStarts_[c] < 2) {
            continue;
        }
        std::size_t const begin = loops_.size();
        std::uint32_t current = c;
        std::uint32_t steps = 0;
        do {
            visited_[current] = 1;
            for (std::uint32_t i = chainStarts_[current]; i < chainStarts_[current + 1]; ++i) {
                if (loops_.size() == begin || loops_.back() != chains_[i]) {
                    loops_.push_back(chains_[i]);
                }
            }
            std::uint32_t const following = next_[current];
            if (following == none || ++steps > chainCount) {
                return false;
            }
            double const from = dot(points_[chains_[chainStarts_[current + 1] - 1]], u);
            double const to = dot(points_[chains_[chainStarts_[following]]], u);
            auto it = std::upper_bound(linePoints_.begin(), linePoints_.end(), std::pair{from, none});
            for (; it != linePoints_.end() && it->first < to; ++it) {
                if (it->second != loops_.back()) {
                    loops_.push_back(it->second);
                }
            }
            current = following;
        } while (current != c);
        while (loops_.size() > begin + 1 && loops_.back() == loops_[begin]) {
            loops_.pop_back();
        }
        loopStarts_.push_back(static_cast<std::uint32_t>(loops_.size()));
    }
    emitPieces(normal, faces.faceSmooth[f] != 0, rest_.cap[f] != 0, target);
    return true;
}

void Cutter::clipLoops(std::size_t f, int sigma, Part& target)
{
    // Loop by loop, the kept points and the crossings between them: exact for convex loops, and a stand-in for a
    // face too warped to have a direction along the cut.
    loops_.clear();
    loopStarts_.assign(1, 0);
    Mesh const& faces = rest_.faces;
    for (std::size_t k = 0; k < faces.loopCount(f); ++k) {
        std::span<std::uint32_t const> const loop = faces.loop(f, k);
        std::size_t const begin = loops_.size();
        for (std::size_t i = 0; i < loop.size(); ++i) {
            std::uint32_t const a = loop[i];
            std::uint32_t const b = loop[(i + 1) % loop.size()];
            int const sa = sigma * side_[a];
            int const sb = sigma * side_[b];
            if (sa >= 0 && (loops_.size() == begin || loops_.back() != a)) {
                loops_.push_back(a);
            }
            if (sa * sb < 0) {
                loops_.push_back(crossing(a, b));
            }
        }
        while (loops_.size() > begin + 1 && loops_.back() == loops_[begin]) {
            loops_.pop_back();
        }
        if (loops_.size() - begin < 3) {
            loops_.resize(begin);
            if (k == 0) {
                return;
            }
            continue;
        }
        loopStarts_.push_back(static_cast<std::uint32_t>(loops_.size()));
    }
    target.beginFace(faces.faceSmooth[f] != 0, rest_.cap[f] != 0);
    for (std::size_t l = 0; l + 1 < loopStarts_.size(); ++l) {
        target.faces.addLoop({loops_.data() + loopStarts_[l], loops_.data() + loopStarts_[l + 1]});
    }
}

void Cutter::emitPieces(Vector3 const& normal, bool smooth, bool isCap, Part& target)
{
    // Flat coordinates: the face's plane seen along its largest normal component.
    std::size_t axis = 0;
    for (std::size_t k = 1; k < 3; ++k) {
        axis = std::abs(normal[k]) > std::abs(normal[axis]) ? k : axis;
    }
    std::size_t const ax = axis == 0 ? 1 : 0;
    std::size_t const ay = axis == 2 ? 1 : 2;
    std::size_t const loopCount = loopStarts_.size() - 1;
    flat_.clear();
    flatStarts_.assign(1, 0);
    areas_.assign(loopCount, 0);
    for (std::size_t l = 0; l < loopCount; ++l) {
        std::span<std::uint32_t const> const loop(loops_.data() + loopStarts_[l], loopStarts_[l + 1] - loopStarts_[l]);
        double extent = 0;
        for (std::uint32_t const p : loop) {
            flat_.push_back({points_[p][ax], points_[p][ay]});
            Vector3 const d = minus(points_[p], points_[loop[0]]);
            extent = std::max(extent, dot(d, d));
        }
        flatStarts_.push_back(static_cast<std::uint32_t>(flat_.size()));
        double const twiceArea = loop.size() < 3 ? 0 : dot(newellNormal(points_, loop), normal);
        // Twice the area over the length: a loop thinner than the tolerance bounds nothing.
        double const normalLength = std::sqrt(dot(normal, normal));
        areas_[l] = std::abs(twiceArea) / normalLength > 2 * tolerance_ * std::sqrt(extent) ? twiceArea : 0;
    }
    emitNested(smooth, isCap, target);
}

void Cutter::emitNested(bool smooth, bool isCap, Part& target)
{
    // Each hole into the smallest outer loop around it; then each outer loop a face with its holes.
    std::size_t const loopCount = loopStarts_.size() - 1;
    owners_.assign(loopCount, none);
    std::size_t outers = 0;
    std::uint32_t onlyOuter = none;
    for (std::size_t l = 0; l < loopCount; ++l) {
        if (areas_[l] > 0) {
            ++outers;
            onlyOuter = static_cast<std::uint32_t>(l);
        }
    }
    if (outers == 0) {
        return;
    }
    for (std::size_t h = 0; h < loopCount; ++h) {
        if (!(areas_[h] < 0)) {
            continue;
        }
        if (outers == 1) {
            owners_[h] = onlyOuter;
            continue;
        }
        std::span<Flat const> const hole(flat_.data() + flatStarts_[h], flatStarts_[h + 1] - flatStarts_[h]);
        for (std::size_t o = 0; o < loopCount; ++o) {
            if (areas_[o] > 0 && (owners_[h] == none || areas_[o] < areas_[owners_[h]]) &&
                holeWithin(hole, {flat_.data() + flatStarts_[o], flatStarts_[o + 1] - flatStarts_[o]}, tolerance_)) {
                owners_[h] = static_cast<std::uint32_t>(o);
            }
        }
    }
    for (std::size_t o = 0; o < loopCount; ++o) {
        if (!(areas_[o] > 0)) {
            continue;
        }
        target.beginFace(smooth, isCap);
        target.faces.addLoop({loops_.data() + loopStarts_[o], loops_.data() + loopStarts_[o + 1]});
        for (std::size_t h = 0; h < loopCount; ++h) {
            if (owners_[h] == o) {
                target.faces.addLoop({loops_.data() + loopStarts_[h], loops_.data() + loopStarts_[h + 1]});
            }
        }
    }
}

bool Cutter::addCaps(Part& in, Plane const& plane)
{
    // The section through a closed mesh is bounded by the edges in the plane that only one kept face uses; the caps
    // run along them the other way.
    keys_.clear();
    Mesh const& faces = in.faces;
    for (std::size_t k = 0; k + 1 < faces.loopStarts.size(); ++k) {
        std::uint32_t const begin = faces.loopStarts[k];
        std::uint32_t const end = faces.loopStarts[k + 1];
        for (std::uint32_t i = begin; i < end; ++i) {
            std::uint32_t const a = faces.indices[i];
            std::uint32_t const b = faces.indices[i + 1 < end ? i + 1 : begin];
            if (side_[a] == 0 && side_[b] == 0 && a != b) {
                keys_.push_back((std::uint64_t{a} << 32) | b);
            }
        }
    }
    std::sort(keys_.begin(), keys_.end());
    capEdges_.clear();
    for (std::size_t i = 0; i < keys_.size();) {
        std::size_t j = i;
        while (j < keys_.size() && keys_[j] == keys_[i]) {
            ++j;
        }
        auto const a = static_cast<std::uint32_t>(keys_[i] >> 32);
        auto const b = static_cast<std::uint32_t>(keys_[i] & 0xffffffffU);
        auto const reverse = std::equal_range(keys_.begin(), keys_.end(), (std::uint64_t{b} << 32) | a);
        for (auto n = static_cast<std::ptrdiff_t>(j - i) - (reverse.second - reverse.first); n > 0; --n) {
            capEdges_.emplace_back(b, a);
        }
        i = j;
    }
    if (capEdges_.empty()) {
        return true;
    }
    std::sort(capEdges_.begin(), capEdges_.end());
    // A frame of the plane seen from outside the kept part, where the caps wind counter-clockwise.
    Vector3 const outward{-plane.normal[0], -plane.normal[1], -plane.normal[2]};
    std::size_t minor = 0;
    for (std::size_t k = 1; k < 3; ++k) {
        minor = std::abs(outward[k]) < std::abs(outward[minor]) ? k : minor;
    }
    Vector3 axis{0, 0, 0};
    axis[minor] = 1;
    Vector3 e1 = cross(outward, axis);
    double const length = std::sqrt(dot(e1, e1));
    e1 = {e1[0] / length, e1[1] / length, e1[2] / length};
    Vector3 const e2 = cross(outward, e1);
    auto const flat = [&](std::uint32_t p) { return Flat{dot(points_[p], e1), dot(points_[p], e2)}; };
    // Chain the edges into loops; where several leave one point (sections touching there), take the sharpest turn
    // to the left, which keeps each loop simple.
    visited_.assign(capEdges_.size(), 0);
    loops_.clear();
    loopStarts_.assign(1, 0);
    bool sealed = true;
    for (std::size_t e = 0; e < capEdges_.size(); ++e) {
        if (visited_[e] != 0) {
            continue;
        }
        std::size_t const begin = loops_.size();
        std::uint32_t const first = capEdges_[e].first;
        std::size_t current = e;
        visited_[e] = 1;
        loops_.push_back(first);
        bool closed = true;
        while (capEdges_[current].second != first) {
            std::uint32_t const from = capEdges_[current].first;
            std::uint32_t const at = capEdges_[current].second;
            Flat const a = flat(from);
            Flat const b = flat(at);
            Flat const arriving{b[0] - a[0], b[1] - a[1]};
            auto const range = std::equal_range(capEdges_.begin(), capEdges_.end(), std::pair{at, 0U},
                                                [](auto const& x, auto const& y) { return x.first < y.first; });
            std::size_t best = capEdges_.size();
            double bestTurn = -std::numeric_limits<double>::infinity();
            for (auto it = range.first; it != range.second; ++it) {
                auto const c = static_cast<std::size_t>(it - capEdges_.begin());
                if (visited_[c] != 0) {
                    continue;
                }
                Flat const to = flat(it->second);
                Flat const out{to[0] - b[0], to[1] - b[1]};
                double const turn = std::atan2(cross2(arriving, out), arriving[0] * out[0] + arriving[1] * out[1]);
                if (turn > bestTurn) {
                    bestTurn = turn;
                    best = c;
                }
            }
            if (best == capEdges_.size()) {
                closed = false;
                break;
            }
            visited_[best] = 1;
            loops_.push_back(at);
            current = best;
        }
        if (!closed) {
            sealed = false;
            loops_.resize(begin);
            continue;
        }
        loopStarts_.push_back(static_cast<std::uint32_t>(loops_.size()));
    }
    emitCapLoops(e1, e2, in);
    return sealed;
}

void Cutter::emitCapLoops(Vector3 const& e1, Vector3 const& e2, Part& target)
{
    std::size_t const loopCount = loopStarts_.size() - 1;
    flat_.clear();
    flatStarts_.assign(1, 0);
    areas_.assign(loopCount, 0);
    for (std::size_t l = 0; l < loopCount; ++l) {
        double twiceArea = 0;
        double extent = 0;
        std::size_t const begin = flat_.size();
        for (std::uint32_t i = loopStarts_[l]; i < loopStarts_[l + 1]; ++i) {
            Vector3 const& p = points_[loops_[i]];
            flat_.push_back({dot(p, e1), dot(p, e2)});
        }
        std::span<Flat const> const loop(flat_.data() + begin, flat_.size() - begin);
        for (std::size_t i = 0; i < loop.size(); ++i) {
            Flat const& a = loop[i];
            Flat const& b = loop[(i + 1) % loop.size()];
            twiceArea += cross2(Flat{a[0] - loop[0][0], a[1] - loop[0][1]}, Flat{b[0] - loop[0][0], b[1] - loop[0][1]});
            extent = std::max(extent, std::hypot(a[0] - loop[0][0], a[1] - loop[0][1]));
        }
        flatStarts_.push_back(static_cast<std::uint32_t>(flat_.size()));
        areas_[l] = loop.size() >= 3 && std::abs(twiceArea) > 2 * tolerance_ * extent ? twiceArea : 0;
    }
    emitNested(false, true, target);
}

void Cutter::repair(Part& part, Plane const& plane)
{
    // Pieces cut off at one plane keep their whole edge along it where later planes split the neighbouring pieces
    // and caps; the points that split those lie on the edge and are put into it.
    classify(plane);
    putPointsIntoPlaneEdges(points_, side_, part.faces, tolerance_);
}

Mesh Cutter::extract(Part const& part) const
{
    Mesh mesh;
    std::vector<std::uint32_t> row(points_.size(), none);
    mesh.indices.reserve(part.faces.indices.size());
    for (std::uint32_t const p : part.faces.indices) {
        if (row[p] == none) {
            row[p] = mesh.addPoint(points_[p]);
        }
        mesh.indices.push_back(row[p]);
    }
    mesh.loopStarts = part.faces.loopStarts;
    mesh.faceStarts = part.faces.faceStarts;
    mesh.faceSmooth = part.faces.faceSmooth;
    return mesh;
}

ConvexCut Cutter::run(std::span<Plane const> region)
{
    bool const closed = input_.closed;
    bool sealed = true;
    Part outside;
    for (Plane const& plane : region) {
        classify(plane);
        bool above = false;
        bool below = false;
        for (std::uint32_t const p : rest_.faces.indices) {
            above = above || side_[p] > 0;
            below = below || side_[p] < 0;
        }
        if (!above) {
            // What is left lies outside this plane: the region holds nothing of the mesh.
            ConvexCut whole;
            whole.outside = input_;
            whole.inside.closed = closed;
            return whole;
        }
        if (!below) {
            continue;
        }
        crossings_.clear();
        Part in;
        Part out;
        for (std::size_t f = 0; f < rest_.faces.faceCount(); ++f) {
            splitFace(f, plane, in, out);
        }
        // Caps of earlier planes cut off here lie inside the mesh, between the parts: they go.
        for (std::size_t f = 0; f < out.faces.faceCount(); ++f) {
            if (out.cap[f] == 0) {
                copyFace(out, f, outside, false);
            }
        }
        if (closed) {
            sealed = addCaps(in, plane) && sealed;
        }
        rest_ = std::move(in);
    }
    for (std::size_t f = 0; f < rest_.faces.faceCount(); ++f) {
        if (rest_.cap[f] != 0) {
            copyFace(rest_, f, outside, true);
        }
    }
    if (region.size() > 1) {
        for (Plane const& plane : region) {
            repair(outside, plane);
        }
    }
    ConvexCut result;
    result.outside = extract(outside);
    result.inside = extract(rest_);
    result.outside.closed = closed && sealed && (result.outside.faceCount() == 0 || edgesPairUp(result.outside));
    result.inside.closed = closed && sealed && (result.inside.faceCount() == 0 || edgesPairUp(result.inside));
    result.sealed = !closed || (result.outside.closed && result.inside.closed);
    return result;
}

} // namespace

ConvexCut cutByConvexRegion(Mesh const& mesh, std::span<Plane const> region)
{
    return Cutter(mesh).run(region);
}

void insertPointsAlongPlane(Mesh& mesh, Plane const& plane, double tolerance)
{
    std::vector<std::int8_t> side(mesh.points.size());
    for (std::size_t i = 0; i < mesh.points.size(); ++i) {
        double const d = dot(plane.normal, mesh.points[i]) - plane.offset;
        side[i] = static_cast<std::int8_t>(d > tolerance ? 1 : d < -tolerance ? -1 : 0);
    }
    putPointsIntoPlaneEdges(mesh.points, side, mesh, tolerance);
}

} // namespace zet::ifc::geometry
