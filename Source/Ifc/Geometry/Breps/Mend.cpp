/*
 * Closes shells whose edges nearly pair up, and settles whether a shell counts as closed.
 * finishShell is the entry for readers: it calls mendShell only for a solid whose edges do not
 * pair, then tests the edges again. Mending first welds points nearer than the precision, then
 * removes the loops and faces this collapsed, and last inserts points into unpaired edges that
 * pass through them. The order matters, since edges are compared by point index and match only
 * after coincident points have become one.
 */
#include "Ifc/Geometry/Breps/MendPrivate.h"
#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace zet::ifc::geometry {

namespace {

// Unpaired edges times candidate points beyond which T-junctions are not looked for (a shell that far from closed
// is not nearly closed).
constexpr std::size_t maxJunctionTests = std::size_t{1} << 26;

std::uint64_t directed(std::uint32_t a, std::uint32_t b)
{
    // The start goes into the high half and the end into the low half, so 1 to 2 and 2 to 1 are
    // different keys. An edge has its partner when the swapped key is present too.
    return (std::uint64_t{a} << 32) | b;
}

// Points each index at the first earlier point closer than precision and returns how many were
// redirected. The points themselves stay in the mesh, merely unused, so that other indices remain
// valid.
std::size_t weld(Mesh& mesh, double precision)
{
    // Cells of the precision's size: a point's partners lie in its cell or the 26 around it.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells;
    // Rounding down keeps cells equally wide across zero: with a precision of 0.01, 0.025 falls in
    // cell 2 and -0.005 in cell -1.
    auto const cellOf = [&](double x) { return static_cast<std::int64_t>(std::floor(x / precision)); };
    auto const key = [](std::int64_t x, std::int64_t y, std::int64_t z) {
        // Different cells may share a key. That only adds candidates, because the distance is
        // tested before any weld.
        return (static_cast<std::uint64_t>(x) * 73856093u) ^ (static_cast<std::uint64_t>(y) * 19349663u) ^
               (static_cast<std::uint64_t>(z) * 83492791u);
    };
    std::vector<std::uint32_t> target(mesh.points.size());
    std::size_t welded = 0;
    double const squared = precision * precision;
    for (std::uint32_t i = 0; i < mesh.points.size(); ++i) {
        Vector3 const& p = mesh.points[i];
        std::int64_t const cx = cellOf(p[0]);
        std::int64_t const cy = cellOf(p[1]);
        std::int64_t const cz = cellOf(p[2]);
        target[i] = i;
        for (std::int64_t dx = -1; dx <= 1 && target[i] == i; ++dx) {
            for (std::int64_t dy = -1; dy <= 1 && target[i] == i; ++dy) {
                for (std::int64_t dz = -1; dz <= 1 && target[i] == i; ++dz) {
                    auto const it = cells.find(key(cx + dx, cy + dy, cz + dz));
                    if (it == cells.end()) {
                        continue;
                    }
                    for (std::uint32_t const j : it->second) {
                        Vector3 const d = minus(mesh.points[j], p);
                        if (dot(d, d) < squared) {
                            target[i] = j;
                            break;
                        }
                    }
                }
            }
        }
        if (target[i] == i) {
            // Only kept points enter the cells, so a target is never itself redirected and one
            // lookup is enough. It also stops chains: of points at 0, 0.9 and 1.8 times the
            // precision, the second joins the first and the third stays.
            cells[key(cx, cy, cz)].push_back(i);
        } else {
            ++welded;
        }
    }
    if (welded != 0) {
        for (std::uint32_t& index : mesh.indices) {
            index = target[index];
        }
    }
    return welded;
}

// Rebuilds the loops without consecutive repeats, dropping faces whose outer loop keeps fewer than three points.
std::size_t dropRepeats(Mesh& mesh)
{
    // Normals are carried along only when there is exactly one per index; otherwise the rebuilt
    // mesh has none.
    bool const withNormals = mesh.normals.size() == mesh.indices.size() && !mesh.normals.empty();
    Mesh out;
    out.points = std::move(mesh.points);
    out.closed = mesh.closed;
    std::vector<std::uint32_t> loop;
    std::vector<Vector3> loopNormals;
    std::size_t dropped = 0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        bool begun = false;
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            std::uint32_t const l = mesh.faceStarts[f] + static_cast<std::uint32_t>(k);
            loop.clear();
            loopNormals.clear();
            for (std::uint32_t i = mesh.loopStarts[l]; i < mesh.loopStarts[l + 1]; ++i) {
                if (loop.empty() || loop.back() != mesh.indices[i]) {
                    loop.push_back(mesh.indices[i]);
                    if (withNormals) {
                        loopNormals.push_back(mesh.normals[i]);
                    }
                }
            }
            // The loop closes implicitly, so 4, 4, 7, 9, 4 ends up as 4, 7, 9: the doubled 4 goes
            // above and the closing one here.
            while (loop.size() > 1 && loop.back() == loop.front()) {
                loop.pop_back();
                if (withNormals) {
                    loopNormals.pop_back();
                }
            }
            if (loop.size() < 3) {
                // Loop 0 is the outline, and without it the holes mean nothing, so the whole face
                // goes. A collapsed hole is merely skipped.
                if (k == 0) {
                    ++dropped;
                    break;
                }
                continue;
            }
            if (!begun) {
                out.beginFace(mesh.faceSmooth[f] != 0);
                begun = true;
            }
            out.addLoop(loop);
            out.normals.insert(out.normals.end(), loopNormals.begin(), loopNormals.end());
        }
    }
    mesh = std::move(out);
    return dropped;
}

// Inserts into each unpaired edge the points lying on it. If a to b runs from 0 to 4 along x and a
// neighbour has a corner c at 1, the edge becomes a, c, b and can pair with the neighbour's
// shorter edges. Returns the number of edges split, not of points inserted.
std::size_t splitJunctions(Mesh& mesh, double precision)
{
    std::unordered_set<std::uint64_t> edges;
    for (std::size_t l = 0; l + 1 < mesh.loopStarts.size(); ++l) {
        std::uint32_t const b = mesh.loopStarts[l];
        std::uint32_t const n = mesh.loopStarts[l + 1] - b;
        for (std::uint32_t i = 0; i < n; ++i) {
            edges.insert(directed(mesh.indices[b + i], mesh.indices[b + (i + 1) % n]));
        }
    }
    // The points of edges without a partner are the candidates.
    std::vector<std::uint32_t> candidates;
    std::size_t unpaired = 0;
    for (std::uint64_t const e : edges) {
        auto const a = static_cast<std::uint32_t>(e >> 32);
        auto const b = static_cast<std::uint32_t>(e);
        if (!edges.contains(directed(b, a))) {
            candidates.push_back(a);
            candidates.push_back(b);
            ++unpaired;
        }
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // Each unpaired edge is tested against all candidates, so the product bounds the work: 8192
    // edges with 8192 candidates just reach the limit and are still done.
    if (unpaired == 0 || unpaired * candidates.size() > maxJunctionTests) {
        return 0;
    }
    bool const withNormals = mesh.normals.size() == mesh.indices.size() && !mesh.normals.empty();
    std::size_t split = 0;
    std::vector<std::uint32_t> indices;
    std::vector<Vector3> normals;
    std::vector<std::uint32_t> loopStarts{0};
    std::vector<std::pair<double, std::uint32_t>> on;
    for (std::size_t l = 0; l + 1 < mesh.loopStarts.size(); ++l) {
        std::uint32_t const begin = mesh.loopStarts[l];
        std::uint32_t const n = mesh.loopStarts[l + 1] - begin;
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t const a = mesh.indices[begin + i];
            std::uint32_t const b = mesh.indices[begin + (i + 1) % n];
            indices.push_back(a);
            if (withNormals) {
                normals.push_back(mesh.normals[begin + i]);
            }
            if (edges.contains(directed(b, a))) {
                continue;
            }
            Vector3 const& pa = mesh.points[a];
            Vector3 const d = minus(mesh.points[b], pa);
            double const dd = dot(d, d);
            // Written as a negation so that a NaN length is skipped along with a zero one, before
            // the division by dd.
            if (!(dd > 0)) {
                continue;
            }
            on.clear();
            for (std::uint32_t const c : candidates) {
                if (c == a || c == b) {
                    continue;
                }
                double const t = dot(minus(mesh.points[c], pa), d) / dd;
                // The ends are excluded: a point at t = 0 or 1 would add a piece without length.
                if (!(t > 0 && t < 1)) {
                    continue;
                }
                Vector3 const off = minus(mesh.points[c], {pa[0] + t * d[0], pa[1] + t * d[1], pa[2] + t * d[2]});
                if (dot(off, off) < precision * precision) {
                    on.emplace_back(t, c);
                }
            }
            // Several points can lie on one edge. Sorting by t inserts them in the order met from
            // a to b, so the loop does not double back.
            std::sort(on.begin(), on.end());
            for (auto const& [t, c] : on) {
                indices.push_back(c);
                if (withNormals) {
                    Vector3 const& na = mesh.normals[begin + i];
                    Vector3 const& nb = mesh.normals[begin + (i + 1) % n];
                    normals.push_back({na[0] + t * (nb[0] - na[0]), na[1] + t * (nb[1] - na[1]),
                                       na[2] + t * (nb[2] - na[2])});
                }
            }
            split += on.empty() ? 0 : 1;
        }
        // Loops only grow and none is added or removed, so faceStarts stays valid without being
        // rebuilt.
        loopStarts.push_back(static_cast<std::uint32_t>(indices.size()));
    }
    if (split != 0) {
        mesh.indices = std::move(indices);
        mesh.loopStarts = std::move(loopStarts);
        // A split triangle is no longer one: appendRecords draws it with the flat or round faces instead.
        mesh.normals = withNormals ? std::move(normals) : std::vector<Vector3>{};
    }
    return split;
}

} // namespace

// Lists only the counts that are not 0, for example "3 points welded, 1 edge split at a T-junction
// in 4 shells". The shells are named only when there is more than one.
std::string MendReport::describe() const
{
    std::string text;
    auto const part = [&](std::size_t count, char const* one, char const* many) {
        if (count != 0) {
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? one : many);
        }
    };
    part(welded, "point welded", "points welded");
    part(split, "edge split at a T-junction", "edges split at T-junctions");
    part(dropped, "face without area removed", "faces without area removed");
    if (text.empty()) {
        text = "nothing changed";
    }
    return shells > 1 ? text + " in " + std::to_string(shells) + " shells" : text;
}

MendReport& MendReport::operator+=(MendReport const& other)
{
    welded += other.welded;
    split += other.split;
    dropped += other.dropped;
    shells += other.shells;
    return *this;
}

MendReport mendShell(Mesh& mesh, double precision)
{
    MendReport report;
    // The negated test also refuses NaN. weld divides by the precision, so zero and infinity must
    // not reach it.
    if (!(precision > 0) || !std::isfinite(precision)) {
        return report;
    }
    report.welded = weld(mesh, precision);
    // Repeats are looked for only after a weld, since it is the merging of indices that makes
    // neighbouring corners equal.
    if (report.welded != 0) {
        report.dropped = dropRepeats(mesh);
    }
    report.split = splitJunctions(mesh, precision);
    return report;
}

void finishShell(Mesh& mesh, bool solid, bool closed, GeometryReader& reader, Entity const& shell)
{
    if (solid && !closed && mesh.faceCount() != 0) {
        MendReport const mended = mendShell(mesh, reader.precision());
        // The mesh has changed, so the earlier answer no longer holds. When the edges still do not
        // pair, the mended points stay but nothing is noted, and the shell is reported as open
        // below.
        closed = edgesPairUp(mesh);
        if (closed) {
            MendReport closing = mended;
            // Each noted report stands for one shell, so adding them up with += also counts the
            // shells.
            closing.shells = 1;
            reader.noteMended(closing);
        }
    }
    mesh.closed = closed;
    if (solid && !closed) {
        reader.context().report(shell, "the edges of the closed shell do not each join two faces in opposite "
                                       "directions: it is drawn as an open surface");
    } else if (closed && signedVolume(mesh) < 0) {
        // A negative volume means the faces wind inwards. The sign is used only for a closed mesh,
        // as an open one encloses nothing to measure.
        reverseLoops(mesh);
    }
}

} // namespace zet::ifc::geometry
