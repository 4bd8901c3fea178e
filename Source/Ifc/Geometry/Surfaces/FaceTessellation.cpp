#include "Ifc/Geometry/Surfaces/FaceTessellationPrivate.h"
#include "Ifc/Geometry/Surfaces/SurfaceGridPrivate.h"
#include "Ifc/Geometry/Surfaces/TriangleAdjacencyPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zet::ifc::geometry {

namespace {

constexpr std::uint32_t newPoint = std::numeric_limits<std::uint32_t>::max();

double lengthOf(Vector3 const& v)
{
    return std::sqrt(dot(v, v));
}

std::uint64_t edgeKey(std::uint32_t a, std::uint32_t b)
{
    return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
}

// The vertices of a face's layout in the parameter plane, each with its point, normal and mesh index.
class Layout {
public:
    Layout(Surface const& surface, Mesh& mesh, FaceScratch& s) : surface_(surface), mesh_(mesh), s_(s) {}

    // A vertex at uv for mesh point p, with the surface's normal there (`known` when already worked out).
    std::uint32_t add(Uv const& uv, Vector3 const& p, std::uint32_t meshIndex, Vector3 const* known = nullptr)
    {
        Vector3 n{};
        if (known != nullptr) {
            n = *known;
        } else {
            (void)surface_.at(uv, &n);
        }
        s_.uv.push_back(uv);
        s_.xyz.push_back(p);
        s_.normal.push_back(n);
        s_.meshIndex.push_back(meshIndex);
        return static_cast<std::uint32_t>(s_.uv.size() - 1);
    }
    // A new point of the surface at uv, the surface's point p and normal n there.
    std::uint32_t addOnSurface(Uv const& uv, Vector3 const& p, Vector3 const& n)
    {
        s_.xyz.push_back(p);
        s_.uv.push_back(uv);
        s_.normal.push_back(n);
        s_.meshIndex.push_back(newPoint);
        return static_cast<std::uint32_t>(s_.uv.size() - 1);
    }

    Surface const& surface_;
    Mesh& mesh_;
    FaceScratch& s_;
};

double wrapNear(double value, double reference, double period)
{
    return period > 0 ? value + std::round((reference - value) / period) * period : value;
}

// True when the surface's parameter `axis` (0: u, 1: v) does not move the point at uv: a pole or an apex.
bool collapses(Surface const& surface, Uv const& uv, int axis, double scale)
{
    double const step = 1e-5;
    Uv a = uv;
    Uv b = uv;
    a[axis] -= step;
    b[axis] += step;
    Vector3 const d = minus(surface.at(b), surface.at(a));
    return lengthOf(d) < 1e-9 * scale;
}

// Signed area of a ring of layout vertices.
double ringArea(std::vector<Uv> const& uv, std::span<std::uint32_t const> ring)
{
    double area = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        Uv const& a = uv[ring[i]];
        Uv const& b = uv[ring[(i + 1) % ring.size()]];
        area += a[0] * b[1] - b[0] * a[1];
    }
    return area / 2;
}

struct Ring {
    std::vector<std::uint32_t> vertices;
    double drift[2] = {0, 0}; // how far the ring moves in u and v once round (a multiple of the period)
};

// Lays out one loop: parameters of each point, unwrapped across the seams, points at a pole given the parameter of
// their neighbours on each side.
Ring layOut(Layout& layout, FaceBoundary const& boundary, std::size_t l, double scale)
{
    Surface const& surface = layout.surface_;
    Ring ring;
    std::vector<Uv> uvs;
    // The surface's normal at each uv when the check of the point found it (1 in `haveNormal`).
    std::vector<Vector3> normals;
    std::vector<std::uint8_t> haveNormal;
    std::vector<std::uint8_t> free; // 0: a regular point, 1: u free there, 2: v free there
    Uv previous{};
    Uv beforePrevious{};
    int regular = 0; // regular points so far, up to 2: previous, then beforePrevious, are set
    bool const spline = surface.kind == Surface::Kind::bspline;
    std::uint32_t const begin = boundary.loopStarts[l];
    std::uint32_t const end = boundary.loopStarts[l + 1];
    for (std::uint32_t i = begin; i < end; ++i) {
        Vector3 const& p = layout.mesh_.points[boundary.indices[i]];
        Vector3 normal{};
        double distance = 0;
        bool checked = false;
        Uv uv{};
        if (spline) {
            // From the two points before carried on in step (points along an edge come at even steps), else from the
            // point before, else from scratch: the first start whose search reaches the point.
            Uv const ahead{2 * previous[0] - beforePrevious[0], 2 * previous[1] - beforePrevious[1]};
            for (int attempt = regular == 2 ? 0 : regular == 1 ? 1 : 2; attempt < 3 && !checked; ++attempt) {
                Uv const* const hint = attempt == 0 ? &ahead : attempt == 1 ? &previous : nullptr;
                uv = surface.parameters(p, hint, &normal, &distance);
                checked = distance <= 1e-6 * scale || attempt == 2;
            }
            checked = checked && lengthOf(normal) > 0;
        } else {
            uv = surface.parameters(p, regular > 0 ? &previous : nullptr);
        }
        std::uint8_t f = 0;
        if (surface.mayCollapse) {
            f = collapses(surface, uv, 0, scale) ? 1 : collapses(surface, uv, 1, scale) ? 2 : 0;
        }
        if (regular > 0) {
            uv[0] = wrapNear(uv[0], previous[0], surface.uPeriod);
            uv[1] = wrapNear(uv[1], previous[1], surface.vPeriod);
        }
        uvs.push_back(uv);
        normals.push_back(normal);
        haveNormal.push_back(checked ? 1 : 0);
        free.push_back(f);
        if (f == 0) {
            beforePrevious = regular > 0 ? previous : uv;
            previous = uv;
            regular = std::min(regular + 1, 2);
        }
    }
    std::size_t const n = uvs.size();
    // The drift once round: from the last regular point back to the first.
    std::size_t first = 0;
    while (first < n && free[first] != 0) {
        ++first;
    }
    if (first < n) {
        Uv const& a = uvs[first];
        std::size_t last = n - 1;
        while (free[last] != 0) {
            --last;
        }
        for (int k = 0; k < 2; ++k) {
            double const period = k == 0 ? surface.uPeriod : surface.vPeriod;
            // Where the loop closes, unwrapped from its last point, less where it began: 0 or a whole period.
            double const shift = period > 0 ? wrapNear(a[k], uvs[last][k], period) - a[k] : 0;
            ring.drift[k] = std::abs(shift) > period / 2 ? std::copysign(period, shift) : 0;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t const index = boundary.indices[begin + i];
        Vector3 const& p = layout.mesh_.points[index];
        if (free[i] == 0 || first >= n) {
            ring.vertices.push_back(layout.add(uvs[i], p, index, haveNormal[i] != 0 ? &normals[i] : nullptr));
            continue;
        }
        // A pole: its free parameter that of the regular neighbour before, then that of the one after.
        int const axis = free[i] - 1;
        std::size_t before = (i + n - 1) % n;
        while (free[before] != 0) {
            before = (before + n - 1) % n;
        }
        std::size_t after = (i + 1) % n;
        while (free[after] != 0) {
            after = (after + 1) % n;
        }
        Uv a = uvs[i];
        Uv b = uvs[i];
        a[axis] = uvs[before][axis] + (before > i ? -ring.drift[axis] : 0);
        b[axis] = uvs[after][axis] - (after < i ? -ring.drift[axis] : 0);
        ring.vertices.push_back(layout.add(a, p, index));
        if (std::abs(b[axis] - a[axis]) > 0) {
            ring.vertices.push_back(layout.add(b, p, index));
        }
    }
    return ring;
}

// The parameter (of the other direction) of the pole of `surface` beyond a ring that goes once round the seam of
// direction `axis`: where the surface collapses to a point at an end of the other direction's range, first the end
// the ring faces (up in v for a ring running along +u, down in u for one along +v), then the other (a face wound
// against its surface).
std::optional<double> poleBeyond(Surface const& surface, int axis, double drift, double scale)
{
    double ends[2] = {0, 0}; // the end the ring faces, the other
    switch (surface.kind) {
    case Surface::Kind::sphere:
        ends[0] = std::numbers::pi / 2;
        ends[1] = -ends[0];
        break;
    case Surface::Kind::cone:
        // One apex only.
        ends[0] = ends[1] = -surface.radius / surface.second;
        break;
    case Surface::Kind::bspline: {
        BSplineSurface const& spline = surface.spline;
        ends[0] = axis == 0 ? spline.vEnd() : spline.uStart();
        ends[1] = axis == 0 ? spline.vStart() : spline.uEnd();
        break;
    }
    case Surface::Kind::revolution:
        ends[0] = surface.curveLength.back();
        ends[1] = 0.0;
        break;
    default:
        return std::nullopt;
    }
    if (axis != 0 && surface.kind != Surface::Kind::bspline) {
        return std::nullopt;
    }
    if (drift < 0) {
        std::swap(ends[0], ends[1]);
    }
    for (double const end : ends) {
        Uv const uv = axis == 0 ? Uv{0.0, end} : Uv{end, surface.spline.vStart()};
        if (collapses(surface, uv, axis, scale)) {
            return end;
        }
    }
    return std::nullopt;
}

// Points along the cut from layout vertex `from` to `to` (straight in the parameters, along a seam), as the chord
// rule asks of the surface's curve there (none on a straight seam), appended to `out` in order with their share of
// the way, each a new point of the mesh, so that the cut's two sides share them.
void cutPoints(Layout& layout, std::uint32_t from, std::uint32_t to, SurfaceTolerance const& tolerance,
               std::vector<std::pair<double, std::uint32_t>>& out)
{
    FaceScratch& s = layout.s_;
    Uv const a = s.uv[from];
    Uv const b = s.uv[to];
    auto const uvAt = [&](double t) { return Uv{a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])}; };
    double const fine = std::tan(tolerance.fineAngle / 4) / 2;
    double const coarse = std::tan(tolerance.coarseAngle / 4) / 2;
    // Bisected while a point a quarter, half or three quarters along a piece stands off its chord past the rule.
    struct Piece {
        double t0, t1;
        Vector3 p0, p1;
        int depth;
    };
    std::vector<Piece> stack{{0.0, 1.0, s.xyz[from], s.xyz[to], 0}};
    std::vector<std::pair<double, Vector3>> found;
    while (!stack.empty()) {
        Piece const piece = stack.back();
        stack.pop_back();
        Vector3 const chord = minus(piece.p1, piece.p0);
        double const length = lengthOf(chord);
        double off = 0;
        for (double const share : {0.25, 0.5, 0.75}) {
            Vector3 const q = layout.surface_.at(uvAt(piece.t0 + share * (piece.t1 - piece.t0)));
            Vector3 const line{piece.p0[0] + share * chord[0], piece.p0[1] + share * chord[1],
                               piece.p0[2] + share * chord[2]};
            off = std::max(off, lengthOf(minus(q, line)));
        }
        bool const splits = off > coarse * length || (off > tolerance.deviation && off > fine * length);
        if (!splits || piece.depth >= 12) {
            continue;
        }
        double const t = (piece.t0 + piece.t1) / 2;
        Vector3 const m = layout.surface_.at(uvAt(t));
        found.emplace_back(t, m);
        stack.push_back({piece.t0, t, piece.p0, m, piece.depth + 1});
        stack.push_back({t, piece.t1, m, piece.p1, piece.depth + 1});
    }
    std::sort(found.begin(), found.end(), [](auto const& x, auto const& y) { return x.first < y.first; });
    for (auto const& [t, p] : found) {
        std::uint32_t const index = layout.mesh_.addPoint(p);
        out.emplace_back(t, layout.add(uvAt(t), p, index));
    }
}

// Joins the rings that go round the seam into rings that close in the parameter plane: two of them (the ends of a
// band) by a cut along the seam, one of them through the pole beyond it. False when that cannot be done.
bool closeSeams(Layout& layout, std::vector<Ring>& rings, SurfaceTolerance const& tolerance, double scale,
                std::string& fault)
{
    std::vector<std::size_t> round;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (rings[r].drift[0] != 0 || rings[r].drift[1] != 0) {
            round.push_back(r);
        }
    }
    if (round.empty()) {
        return true;
    }
    FaceScratch& s = layout.s_;
    // The direction the rings go round in (k), the other (o): one for all of them.
    std::size_t const k = rings[round[0]].drift[0] != 0 ? 0 : 1;
    std::size_t const o = 1 - k;
    bool const oneWay = std::all_of(round.begin(), round.end(), [&](std::size_t r) { return rings[r].drift[o] == 0; });
    if (round.size() == 1 && oneWay) {
        Ring& ring = rings[round[0]];
        std::optional<double> const pole = poleBeyond(layout.surface_, static_cast<int>(k), ring.drift[k], scale);
        if (!pole) {
            fault = "a loop goes round the surface's seam and nothing closes it";
            return false;
        }
        // From the ring's end (its start moved by the drift) over the pole back to its start.
        Uv const start = s.uv[ring.vertices.front()];
        Uv end = start;
        end[k] += ring.drift[k];
        Uv overStart = start;
        Uv overEnd = end;
        overStart[o] = overEnd[o] = *pole;
        std::uint32_t const pole3d = layout.mesh_.addPoint(layout.surface_.at(overStart));
        ring.vertices.push_back(layout.add(end, s.xyz[ring.vertices.front()], s.meshIndex[ring.vertices.front()]));
        ring.vertices.push_back(layout.add(overEnd, layout.mesh_.points[pole3d], pole3d));
        ring.vertices.push_back(layout.add(overStart, layout.mesh_.points[pole3d], pole3d));
        ring.drift[k] = 0;
        return true;
    }
    if (round.size() == 2 && oneWay && rings[round[0]].drift[k] == -rings[round[1]].drift[k]) {
        Ring& a = rings[round[0]];
        Ring& b = rings[round[1]];
        double const period = k == 0 ? layout.surface_.uPeriod : layout.surface_.vPeriod;
        // b starts where a ends: at its point nearest along k to a's start moved by a's drift.
        Uv const aStart = s.uv[a.vertices.front()];
        double const target = aStart[k] + a.drift[k];
        std::size_t best = 0;
        double bestGap = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < b.vertices.size(); ++i) {
            double const t = wrapNear(s.uv[b.vertices[i]][k], target, period);
            if (std::abs(t - target) < bestGap) {
                bestGap = std::abs(t - target);
                best = i;
            }
        }
        std::rotate(b.vertices.begin(), b.vertices.begin() + static_cast<std::ptrdiff_t>(best), b.vertices.end());
        double const shift = wrapNear(s.uv[b.vertices.front()][k], target, period) - s.uv[b.vertices.front()][k];
        for (std::uint32_t const v : b.vertices) {
            s.uv[v][k] += shift;
        }
        std::uint32_t const aFirst = a.vertices.front();
        std::uint32_t const bFirst = b.vertices.front();
        Uv aEnd = aStart;
        aEnd[k] += a.drift[k];
        Uv bEnd = s.uv[bFirst];
        bEnd[k] += b.drift[k];
        std::uint32_t const aEndVertex = layout.add(aEnd, s.xyz[aFirst], s.meshIndex[aFirst]);
        std::uint32_t const bEndVertex = layout.add(bEnd, s.xyz[bFirst], s.meshIndex[bFirst]);
        // The cut goes up one side of the seam (a's end to b's start) and down the other (b's end to a's start):
        // the same points both ways, a period apart.
        std::vector<std::pair<double, std::uint32_t>> up;
        cutPoints(layout, aEndVertex, bFirst, tolerance, up);
        std::vector<std::uint32_t> joined = a.vertices;
        joined.push_back(aEndVertex);
        for (auto const& [t, v] : up) {
            joined.push_back(v);
        }
        joined.insert(joined.end(), b.vertices.begin(), b.vertices.end());
        joined.push_back(bEndVertex);
        for (auto it = up.rbegin(); it != up.rend(); ++it) {
            Uv uv = s.uv[it->second];
            uv[k] += b.drift[k];
            joined.push_back(layout.add(uv, s.xyz[it->second], s.meshIndex[it->second], &s.normal[it->second]));
        }
        a.vertices = std::move(joined);
        a.drift[k] = 0;
        rings.erase(rings.begin() + static_cast<std::ptrdiff_t>(round[1]));
        return true;
    }
    fault = "loops go round the surface's seam in a way not read here";
    return false;
}

// Splices the holes into the outer ring by bridges from each hole's rightmost point to a point of the ring it sees.
void bridgeHoles(std::vector<Uv> const& uv, std::vector<Ring>& rings, std::size_t outer,
                 std::vector<std::uint32_t>& polygon)
{
    polygon = rings[outer].vertices;
    std::vector<std::pair<double, std::size_t>> holes;
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (r != outer && rings[r].vertices.size() >= 3) {
            double right = -std::numeric_limits<double>::max();
            for (std::uint32_t const v : rings[r].vertices) {
                right = std::max(right, uv[v][0]);
            }
            holes.emplace_back(-right, r);
        }
    }
    std::sort(holes.begin(), holes.end());
    for (auto const& [negRight, r] : holes) {
        std::vector<std::uint32_t> const& hole = rings[r].vertices;
        std::size_t m = 0;
        for (std::size_t i = 1; i < hole.size(); ++i) {
            m = uv[hole[i]][0] > uv[hole[m]][0] ? i : m;
        }
        Uv const& mp = uv[hole[m]];
        // The nearest crossing of the ray to +u with an edge of the polygon, and that edge's rightmost end.
        double nearest = std::numeric_limits<double>::max();
        std::size_t chosen = 0;
        std::size_t const n = polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            Uv const& a = uv[polygon[i]];
            Uv const& b = uv[polygon[(i + 1) % n]];
            if ((a[1] > mp[1]) == (b[1] > mp[1])) {
                continue;
            }
            double const x = a[0] + (mp[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            if (x >= mp[0] && x < nearest) {
                nearest = x;
                chosen = a[0] > b[0] ? i : (i + 1) % n;
            }
        }
        if (nearest == std::numeric_limits<double>::max()) {
            // Nothing to the right (a hole outside the outer loop): the nearest point of the polygon.
            double best = std::numeric_limits<double>::max();
            for (std::size_t i = 0; i < n; ++i) {
                double const d = std::hypot(uv[polygon[i]][0] - mp[0], uv[polygon[i]][1] - mp[1]);
                if (d < best) {
                    best = d;
                    chosen = i;
                }
            }
        } else {
            // A corner of the polygon inside the triangle (M, crossing, chosen) hides the chosen one: take the one
            // of them nearest in angle to the ray.
            Uv const& pp = uv[polygon[chosen]];
            Uv const crossing{nearest, mp[1]};
            double bestSlope = std::numeric_limits<double>::max();
            for (std::size_t i = 0; i < n; ++i) {
                Uv const& q = uv[polygon[i]];
                if (i == chosen || !(q[0] >= mp[0])) {
                    continue;
                }
                bool const upper = pp[1] >= mp[1];
                auto const side = [](Uv const& a, Uv const& b, Uv const& c) {
                    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
                };
                bool const inside = upper ? side(mp, crossing, q) >= 0 && side(crossing, pp, q) >= 0 &&
                                                side(pp, mp, q) >= 0
                                          : side(mp, pp, q) >= 0 && side(pp, crossing, q) >= 0 &&
                                                side(crossing, mp, q) >= 0;
                if (inside) {
                    double const slope = std::abs(q[1] - mp[1]) / std::max(q[0] - mp[0], 1e-300);
                    if (slope < bestSlope) {
                        bestSlope = slope;
                        chosen = i;
                    }
                }
            }
        }
        std::vector<std::uint32_t> spliced;
        spliced.reserve(n + hole.size() + 2);
        spliced.insert(spliced.end(), polygon.begin(), polygon.begin() + static_cast<std::ptrdiff_t>(chosen) + 1);
        for (std::size_t k = 0; k <= hole.size(); ++k) {
            spliced.push_back(hole[(m + k) % hole.size()]);
        }
        spliced.insert(spliced.end(), polygon.begin() + static_cast<std::ptrdiff_t>(chosen), polygon.end());
        polygon = std::move(spliced);
    }
}


// How far the midpoint of the chord a-b stands off the surface, judged against `bound` (the most the rule allows the
// edge). The distance to the surface's point at the middle of the parameters bounds it from above and settles most
// edges; past the bound, its part along the ends' normals settles those that stand off the surface outright. What is
// left is a chord whose middle lies beside that point, not above it: an uneven parametrisation's shift along the
// surface (no error of the shape), or a tube's crest that the normals hardly turn across while the surface curves away
// below the chord sideways; there the nearest point of the surface is searched for. Worked out once per face (an
// edge's ends never move), with the surface's point at the middle kept for a split.
double knownDeviation(Layout const& layout, EdgeTable& edges, std::uint32_t a, std::uint32_t b, double bound)
{
    EdgeTable::Slot& slot = edges.find(edgeKey(a, b));
    if (!std::isnan(slot.deviation)) {
        return slot.deviation;
    }
    FaceScratch const& s = layout.s_;
    Uv const mid{(s.uv[a][0] + s.uv[b][0]) / 2, (s.uv[a][1] + s.uv[b][1]) / 2};
    Vector3 const chord{(s.xyz[a][0] + s.xyz[b][0]) / 2, (s.xyz[a][1] + s.xyz[b][1]) / 2,
                        (s.xyz[a][2] + s.xyz[b][2]) / 2};
    // The point alone, without the derivatives a normal needs: most edges measured are never split.
    Vector3 const p = layout.surface_.at(mid);
    slot.measured = static_cast<std::uint32_t>(edges.middles.size());
    edges.middles.push_back(p);
    Vector3 const d = minus(p, chord);
    double const whole = lengthOf(d);
    Vector3 const n{s.normal[a][0] + s.normal[b][0], s.normal[a][1] + s.normal[b][1], s.normal[a][2] + s.normal[b][2]};
    double const nn = lengthOf(n);
    // Ends whose normals cancel (or are undefined) leave the whole distance.
    if (whole <= bound || !(nn > 0.5) || std::abs(dot(d, n)) / nn > bound) {
        slot.deviation = whole;
        return whole;
    }
    Surface const& surface = layout.surface_;
    double nearest = whole;
    if (surface.kind == Surface::Kind::bspline) {
        // The search's distance is to a point of the surface: never below the true one.
        (void)surface.parameters(chord, &mid, nullptr, &nearest);
    } else {
        nearest = lengthOf(minus(surface.at(surface.parameters(chord, &mid)), chord));
    }
    slot.deviation = std::isfinite(nearest) ? std::min(whole, nearest) : whole;
    return slot.deviation;
}

// Splits edge a-b at the middle of its parameters: the new point's index.
std::uint32_t split(Layout& layout, EdgeTable& edges, std::uint32_t a, std::uint32_t b)
{
    (void)knownDeviation(layout, edges, a, b, 0);
    FaceScratch const& s = layout.s_;
    EdgeTable::Slot& slot = edges.find(edgeKey(a, b));
    Uv const mid{(s.uv[a][0] + s.uv[b][0]) / 2, (s.uv[a][1] + s.uv[b][1]) / 2};
    Vector3 normal{};
    (void)layout.surface_.at(mid, &normal);
    std::uint32_t const m = layout.addOnSurface(mid, edges.middles[slot.measured], normal);
    slot.midpoint = m;
    return m;
}

// Flips inner edges that the chord rule would split (`needsSplit`) where the other diagonal of their two triangles is
// better: its midpoint lies nearer the surface (so that strips run along the directions a surface is straight in, as a
// cylinder's sides), or, as near, it is shorter. Only flips that keep both triangles counter-clockwise in the parameter
// plane. Each flip puts the four edges round it up for another look, so that only what changed is measured again.
template <class NeedsSplit> void flip(Layout& layout, NeedsSplit const& needsSplit)
{
    FaceScratch& s = layout.s_;
    // How far a chord stands off the surface, from its ends' normals alone: (nb - na) · (b - a) / 8, exact for a
    // chord of a circle (L² / 8R), so that the other diagonal is judged without a point of the surface.
    auto const bulge = [&](std::uint32_t a, std::uint32_t b) {
        return std::abs(dot(minus(s.normal[b], s.normal[a]), minus(s.xyz[b], s.xyz[a]))) / 8;
    };
    auto const better = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        // Is c-d better than a-b? An edge that already follows the surface well enough is kept as it is.
        if (!needsSplit(a, b)) {
            return false;
        }
        double const now = bulge(a, b);
        double const then = bulge(c, d);
        double const scale = lengthOf(minus(s.xyz[a], s.xyz[b])) + lengthOf(minus(s.xyz[c], s.xyz[d]));
        if (then < now - 1e-9 * scale) {
            return true;
        }
        return then <= now + 1e-9 * scale &&
               lengthOf(minus(s.xyz[c], s.xyz[d])) < 0.999 * lengthOf(minus(s.xyz[a], s.xyz[b]));
    };
    linkSides(s);
    pendAllEdges(s);
    flipPending(s, better, 8 * s.triangles.size() + 16);
}

// Seeds the triangles with the points of a grid as fine as the chord rule asks of the surface (gridLines), inside the
// face and clear of its boundary, the triangles made Delaunay in the grid's scale, so that refinement finds little
// to split and the triangles stay near as few as the rule allows.
void seedGrid(Layout& layout, SurfaceTolerance const& tolerance)
{
    FaceScratch& s = layout.s_;
    if (layout.surface_.kind == Surface::Kind::bspline) {
        // Lines laid evenly by its control net follow neither its turn nor its parameters' speed: more triangles,
        // not fewer, than refinement alone makes.
        return;
    }
    Uv low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    Uv high{-low[0], -low[1]};
    for (Uv const& uv : s.uv) {
        for (std::size_t k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], uv[k]);
            high[k] = std::max(high[k], uv[k]);
        }
    }
    if (!(high[0] > low[0] && high[1] > low[1])) {
        return;
    }
    // Strips per direction, and grid points in all, bounded as refinement bounds its triangles.
    constexpr std::size_t most = 512;
    gridLines(layout.surface_, tolerance, 0, low, high, most, s.gridU);
    gridLines(layout.surface_, tolerance, 1, low, high, most, s.gridV);
    if (s.gridU.size() * s.gridV.size() > tolerance.maxTriangles / 4) {
        return;
    }
    double const uScale = static_cast<double>(s.gridU.size() - 1) / (high[0] - low[0]);
    double const vScale = static_cast<double>(s.gridV.size() - 1) / (high[1] - low[1]);
    gridPointsInside(s.uv, s.boundaryEdges, s.gridU, s.gridV, uScale, vScale, s.gridPoints);
    s.seeds.clear();
    for (auto const& [i, j] : s.gridPoints) {
        Uv const uv{s.gridU[i], s.gridV[j]};
        Vector3 n{};
        Vector3 const p = layout.surface_.at(uv, &n);
        s.seeds.push_back(layout.addOnSurface(uv, p, n));
    }
    linkSides(s);
    pendAllEdges(s);
    flipPending(s, [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
        return inCircle(s, a, b, c, d, uScale, vScale);
    }, 16 * s.triangles.size() + 16);
    (void)insertPoints(s, s.seeds, uScale, vScale);
}

// Splits the triangles' inner edges (never the boundary) until they follow the surface within the tolerance, for 16
// rounds at most; false when it stopped at the tolerance's most triangles first.
bool refine(Layout& layout, SurfaceTolerance const& tolerance, EdgeTable& edges)
{
    FaceScratch& s = layout.s_;
    std::vector<std::uint64_t>& boundary = s.boundaryEdges;
    std::sort(boundary.begin(), boundary.end());
    constexpr std::uint32_t keep = newPoint;
    auto const isBoundary = [&](std::uint32_t a, std::uint32_t b) {
        return std::binary_search(boundary.begin(), boundary.end(), edgeKey(a, b));
    };
    // A chord of length L across an arc of angle θ stands off it by about L tan(θ / 4) / 2: the chord rule of
    // circles (split past the deviation, but not below the turn of the most segments, always past that of the
    // fewest) read on the chord's own bulge, so that surfaces whose normal does not turn along a curve (a torus's
    // crest) are cut as well.
    double const fine = std::tan(tolerance.fineAngle / 4) / 2;
    double const coarse = std::tan(tolerance.coarseAngle / 4) / 2;
    // The normals' turn compared by its cosine (the normals are unit, or zero at a pole: a turn of a right angle).
    double const cosCoarse = std::cos(tolerance.coarseAngle);
    double const cosFine = std::cos(tolerance.fineAngle);
    auto const needsSplit = [&](std::uint32_t a, std::uint32_t b) {
        double const length = lengthOf(minus(s.xyz[a], s.xyz[b]));
        double const c = dot(s.normal[a], s.normal[b]);
        if (c < cosCoarse) {
            return true;
        }
        // Split past the deviation when turning more than the finest, past fine × length otherwise; always past
        // coarse × length.
        double const bound = std::min(coarse * length, c < cosFine ? tolerance.deviation
                                                                   : std::max(tolerance.deviation, fine * length));
        return knownDeviation(layout, edges, a, b, bound) > bound;
    };
    flip(layout, needsSplit);
    // Kept over the rounds: an edge found good stays so, and one split is gone from the triangles.
    for (int round = 0; round < 16 && s.triangles.size() < tolerance.maxTriangles; ++round) {
        bool changed = false;
        auto const midpointOf = [&](std::uint32_t a, std::uint32_t b) {
            std::uint64_t const key = edgeKey(a, b);
            EdgeTable::Slot& slot = edges.find(key);
            if (slot.midpoint != EdgeTable::unvisited) {
                return slot.midpoint;
            }
            slot.midpoint = keep;
            if (isBoundary(a, b) || !needsSplit(a, b)) {
                return keep;
            }
            return split(layout, edges, a, b);
        };
        for (auto const& t : s.triangles) {
            bool marked = false;
            for (int k = 0; k < 3; ++k) {
                marked = midpointOf(t[k], t[(k + 1) % 3]) != keep || marked;
            }
            // A triangle that faces away from the surface (its corners far apart along a curved parametrisation)
            // is split along its longest inner edge, whatever the bulges say; not a sliver whose corners lie on a
            // line or at one point (at a pole), which faces nowhere in particular, and which a split on the line
            // would only repeat.
            Vector3 const ab = minus(s.xyz[t[1]], s.xyz[t[0]]);
            Vector3 const ac = minus(s.xyz[t[2]], s.xyz[t[0]]);
            Vector3 const facing = cross(ab, ac);
            Vector3 const n = s.normal[t[0]];
            if (marked || !(lengthOf(n) > 0) || dot(facing, n) > 0 ||
                lengthOf(facing) <= 1e-6 * (dot(ab, ab) + dot(ac, ac))) {
                continue;
            }
            int longest = -1;
            double best = 0;
            for (int k = 0; k < 3; ++k) {
                std::uint32_t const a = t[static_cast<std::size_t>(k)];
                std::uint32_t const b = t[static_cast<std::size_t>((k + 1) % 3)];
                double const length = lengthOf(minus(s.xyz[a], s.xyz[b]));
                if (!isBoundary(a, b) && length > best) {
                    best = length;
                    longest = k;
                }
            }
            if (longest >= 0) {
                std::uint32_t const a = t[static_cast<std::size_t>(longest)];
                std::uint32_t const b = t[static_cast<std::size_t>((longest + 1) % 3)];
                (void)split(layout, edges, a, b);
            }
        }
        s.next.clear();
        for (auto const& t : s.triangles) {
            std::array<std::uint32_t, 3> m{midpointOf(t[0], t[1]), midpointOf(t[1], t[2]), midpointOf(t[2], t[0])};
            int const count = (m[0] != keep) + (m[1] != keep) + (m[2] != keep);
            if (count == 0) {
                s.next.push_back(t);
                continue;
            }
            changed = true;
            if (count == 3) {
                s.next.push_back({t[0], m[0], m[2]});
                s.next.push_back({m[0], t[1], m[1]});
                s.next.push_back({m[2], m[1], t[2]});
                s.next.push_back({m[0], m[1], m[2]});
                continue;
            }
            // Rotate so that the first split edge is t0 → t1 (and a second, if any, t1 → t2 or t2 → t0).
            int r = 0;
            while (m[static_cast<std::size_t>(r)] == keep || (count == 2 && m[static_cast<std::size_t>((r + 1) % 3)] == keep)) {
                ++r;
            }
            std::array<std::uint32_t, 3> const c{t[static_cast<std::size_t>(r)], t[static_cast<std::size_t>((r + 1) % 3)],
                                                 t[static_cast<std::size_t>((r + 2) % 3)]};
            std::array<std::uint32_t, 3> const cm{m[static_cast<std::size_t>(r)], m[static_cast<std::size_t>((r + 1) % 3)],
                                                  m[static_cast<std::size_t>((r + 2) % 3)]};
            if (count == 1) {
                s.next.push_back({c[0], cm[0], c[2]});
                s.next.push_back({cm[0], c[1], c[2]});
            } else {
                s.next.push_back({cm[0], c[1], cm[1]});
                s.next.push_back({c[0], cm[0], cm[1]});
                s.next.push_back({c[0], cm[1], c[2]});
            }
        }
        s.triangles.swap(s.next);
        if (!changed) {
            return true;
        }
        flip(layout, needsSplit);
    }
    return s.triangles.size() < tolerance.maxTriangles;
}

} // namespace

void EdgeTable::clear()
{
    // Sized for as many edges as the last face had (faces of one shell are mostly alike), from small again after a
    // large one, so that a face clears and probes only about what it uses.
    std::size_t size = 64;
    while (size < 4 * used_) {
        size *= 2;
    }
    mask_ = size - 1;
    middles.clear();
    used_ = 0;
    if (slots_.size() < mask_ + 1) {
        slots_.resize(mask_ + 1);
    }
    for (std::size_t i = 0; i <= mask_; ++i) {
        slots_[i].key = empty;
    }
}

void EdgeTable::grow()
{
    spare_.assign(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(mask_ + 1));
    mask_ = 2 * mask_ + 1;
    if (slots_.size() < mask_ + 1) {
        slots_.resize(mask_ + 1);
    }
    for (std::size_t i = 0; i <= mask_; ++i) {
        slots_[i].key = empty;
    }
    for (Slot const& slot : spare_) {
        if (slot.key != empty) {
            std::size_t i = static_cast<std::size_t>((slot.key * 0x9e3779b97f4a7c15ull) >> 20) & mask_;
            while (slots_[i].key != empty) {
                i = (i + 1) & mask_;
            }
            slots_[i] = slot;
        }
    }
}

EdgeTable::Slot& EdgeTable::find(std::uint64_t key)
{
    if (2 * (used_ + 1) > mask_ + 1) {
        grow();
    }
    std::size_t i = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> 20) & mask_;
    while (slots_[i].key != key) {
        if (slots_[i].key == empty) {
            slots_[i].key = key;
            slots_[i].deviation = std::numeric_limits<double>::quiet_NaN();
            slots_[i].midpoint = unvisited;
            ++used_;
            break;
        }
        i = (i + 1) & mask_;
    }
    return slots_[i];
}

bool tessellateFace(Surface const& surface, bool sameSense, FaceBoundary const& boundary,
                    SurfaceTolerance const& tolerance, Mesh& mesh, FaceScratch& scratch, std::string& fault)
{
    FaceScratch& s = scratch;
    s.uv.clear();
    s.xyz.clear();
    s.normal.clear();
    s.meshIndex.clear();
    s.triangles.clear();
    s.boundaryEdges.clear();
    Layout layout(surface, mesh, s);
    // A size for relative tolerances: the extent of the boundary.
    double scale = 0;
    for (std::uint32_t const i : boundary.indices) {
        for (int k = 0; k < 3; ++k) {
            scale = std::max(scale, std::abs(mesh.points[i][static_cast<std::size_t>(k)] -
                                             mesh.points[boundary.indices.front()][static_cast<std::size_t>(k)]));
        }
    }
    scale = std::max(scale, 1e-12);
    std::vector<Ring> rings;
    for (std::size_t l = 0; l + 1 < boundary.loopStarts.size(); ++l) {
        if (boundary.loopStarts[l + 1] - boundary.loopStarts[l] >= 2) {
            rings.push_back(layOut(layout, boundary, l, scale));
        }
    }
    if (!closeSeams(layout, rings, tolerance, scale, fault)) {
        return false;
    }
    std::erase_if(rings, [](Ring const& r) { return r.vertices.size() < 3; });
    if (rings.empty()) {
        fault = "the face's loops bound no area on its surface";
        return false;
    }
    // The outer ring: the largest; holes moved by whole periods to lie in it, then wound against it.
    std::size_t outer = 0;
    std::vector<double> areas;
    for (Ring const& r : rings) {
        areas.push_back(ringArea(s.uv, r.vertices));
    }
    for (std::size_t r = 1; r < rings.size(); ++r) {
        outer = std::abs(areas[r]) > std::abs(areas[outer]) ? r : outer;
    }
    double low[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double high[2] = {-low[0], -low[1]};
    for (std::uint32_t const v : rings[outer].vertices) {
        for (int k = 0; k < 2; ++k) {
            low[k] = std::min(low[k], s.uv[v][static_cast<std::size_t>(k)]);
            high[k] = std::max(high[k], s.uv[v][static_cast<std::size_t>(k)]);
        }
    }
    for (std::size_t r = 0; r < rings.size(); ++r) {
        if (r != outer) {
            for (int k = 0; k < 2; ++k) {
                double const period = k == 0 ? surface.uPeriod : surface.vPeriod;
                auto const kk = static_cast<std::size_t>(k);
                double const first = s.uv[rings[r].vertices.front()][kk];
                double const shift = wrapNear(first, (low[k] + high[k]) / 2, period) - first;
                for (std::uint32_t const v : rings[r].vertices) {
                    s.uv[v][kk] += shift;
                }
            }
        }
        bool const wantCounterClockwise = r == outer;
        if ((areas[r] > 0) != wantCounterClockwise) {
            std::reverse(rings[r].vertices.begin(), rings[r].vertices.end());
        }
        for (std::size_t i = 0; i < rings[r].vertices.size(); ++i) {
            s.boundaryEdges.push_back(
                edgeKey(rings[r].vertices[i], rings[r].vertices[(i + 1) % rings[r].vertices.size()]));
        }
    }
    bridgeHoles(s.uv, rings, outer, s.polygon);
    triangulatePolygon(s.uv, s.polygon, s.triangles, s.ring);
    seedGrid(layout, tolerance);
    s.edges.clear();
    s.coarser = !refine(layout, tolerance, s.edges);
    // Into the mesh: new points added, triangles whose corners are two mesh points at once (at a pole) dropped.
    // (Only those of triangles: a grid point that found no triangle is none of the mesh's.)
    for (auto const& t : s.triangles) {
        for (std::uint32_t const v : t) {
            if (s.meshIndex[v] == newPoint) {
                s.meshIndex[v] = mesh.addPoint(s.xyz[v]);
            }
        }
    }
    mesh.normals.resize(mesh.indices.size(), Vector3{0, 0, 0});
    double const sign = sameSense ? 1.0 : -1.0;
    for (auto const& t : s.triangles) {
        std::array<std::uint32_t, 3> corners{t[0], sameSense ? t[1] : t[2], sameSense ? t[2] : t[1]};
        std::uint32_t const a = s.meshIndex[corners[0]];
        std::uint32_t const b = s.meshIndex[corners[1]];
        std::uint32_t const c = s.meshIndex[corners[2]];
        if (a == b || b == c || c == a) {
            continue;
        }
        mesh.addFace({a, b, c}, true);
        for (std::uint32_t const corner : corners) {
            Vector3 n = s.normal[corner];
            if (!(lengthOf(n) > 0)) {
                // At a pole the normal is that of the triangle.
                n = cross(minus(mesh.points[b], mesh.points[a]), minus(mesh.points[c], mesh.points[a]));
                double const length = lengthOf(n);
                n = length > 0 ? Vector3{n[0] / length, n[1] / length, n[2] / length} : Vector3{0, 0, 1};
                n = {n[0] * sign, n[1] * sign, n[2] * sign};
            }
            mesh.normals.push_back({n[0] * sign, n[1] * sign, n[2] * sign});
        }
    }
    return true;
}

} // namespace zet::ifc::geometry
