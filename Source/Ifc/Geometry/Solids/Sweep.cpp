/*
 * Turns a row of placed profiles into a closed mesh. After checking that the profiles correspond
 * corner by corner, it works out which way the first one faces relative to the sweep, then adds
 * for each area a start cap, an end cap and the side strips. Caps and strips get separate points,
 * so shading breaks at the rims, and the facing flag reverses both cap loops and side faces so
 * that they agree.
 */
#include "Ifc/Geometry/Solids/SweepPrivate.h"

#include <vector>

namespace zet::ifc::geometry {

namespace {

Vector3 place(SweepRing const& r, Point2 const& p)
{
    return {r.origin[0] + p[0] * r.x[0] + p[1] * r.y[0], r.origin[1] + p[0] * r.x[1] + p[1] * r.y[1],
            r.origin[2] + p[0] * r.x[2] + p[1] * r.y[2]};
}

// Equal counts at each level are what let the sweep use one area, loop and corner index for every
// ring.
bool sameShape(Profile const& a, Profile const& b)
{
    if (a.areas.size() != b.areas.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.areas.size(); ++i) {
        if (a.areas[i].holes.size() != b.areas[i].holes.size() ||
            a.areas[i].outer.points.size() != b.areas[i].outer.points.size()) {
            return false;
        }
        for (std::size_t h = 0; h < a.areas[i].holes.size(); ++h) {
            if (a.areas[i].holes[h].points.size() != b.areas[i].holes[h].points.size()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

std::optional<Mesh> sweepProfiles(std::span<SweepRing const> rings, std::span<Profile const* const> profiles)
{
    if (rings.size() < 2 || profiles.empty() || (profiles.size() != 1 && profiles.size() != rings.size())) {
        return std::nullopt;
    }
    // Comparing each profile with the first is enough, as equal counts carry over between any two
    // of them.
    for (Profile const* p : profiles) {
        if (p == nullptr || !sameShape(*p, *profiles[0])) {
            return std::nullopt;
        }
    }
    auto const profileAt = [&](std::size_t ring) -> Profile const& {
        return *profiles[profiles.size() == 1 ? 0 : ring];
    };
    // The profile's normal x × y against the way the sweep runs decides which side the loops face.
    SweepRing const& first = rings.front();
    Vector3 const n{first.x[1] * first.y[2] - first.x[2] * first.y[1],
                    first.x[2] * first.y[0] - first.x[0] * first.y[2],
                    first.x[0] * first.y[1] - first.x[1] * first.y[0]};
    Vector3 const run{rings[1].origin[0] - first.origin[0], rings[1].origin[1] - first.origin[1],
                      rings[1].origin[2] - first.origin[2]};
    // With x = (1, 0, 0), y = (0, 1, 0) and the next origin at (0, 0, 5), the normal is (0, 0, 1)
    // and the product 5, so nothing is flipped; a next origin at (0, 0, -5) gives -5 and flips.
    // Only the first step is looked at, so the later rings need to keep the same facing.
    bool const flipped = n[0] * run[0] + n[1] * run[1] + n[2] * run[2] < 0;

    Mesh mesh;
    std::vector<std::uint32_t> loop;
    std::size_t const last = rings.size() - 1;
    Profile const& shape = *profiles[0];
    for (std::size_t a = 0; a < shape.areas.size(); ++a) {
        std::size_t const loopCount = 1 + shape.areas[a].holes.size();
        auto const loopOf = [&](std::size_t ring, std::size_t l) -> Loop2 const& {
            ProfileArea const& area = profileAt(ring).areas[a];
            return l == 0 ? area.outer : area.holes[l - 1];
        };
        // Caps: the start one against the sweep, the end one along it.
        for (bool const end : {false, true}) {
            std::size_t const ring = end ? last : 0;
            mesh.beginFace();
            for (std::size_t l = 0; l < loopCount; ++l) {
                Loop2 const& profileLoop = loopOf(ring, l);
                std::size_t const count = profileLoop.points.size();
                loop.clear();
                for (std::size_t i = 0; i < count; ++i) {
                    // The two caps must face opposite ways, so exactly one of them runs backwards.
                    // Unflipped, the start cap of a four-corner loop takes corners 3, 2, 1, 0 and
                    // the end cap 0, 1, 2, 3; flipped, they swap.
                    std::size_t const k = end != flipped ? i : count - 1 - i;
                    loop.push_back(mesh.addPoint(place(rings[ring], profileLoop.points[k])));
                }
                mesh.addLoop(loop);
            }
        }
        // Sides, a strip per run of edges: a straight edge alone, consecutive curved edges together.
        for (std::size_t l = 0; l < loopCount; ++l) {
            std::size_t const count = loopOf(0, l).points.size();
            // The runs are taken from the first ring's curved flags and used for all rings, so
            // flags that differ in later profiles have no effect.
            forEachEdgeRun(loopOf(0, l), [&](std::size_t start, std::size_t corners, bool wraps) {
                // A run that wraps names its first corner twice, and the repeat gets no point. An
                // all-curved loop of 8 points gives corners = 9 and own = 8, and at() folds column
                // 8 back onto column 0, closing the strip without a seam.
                std::size_t const own = wraps ? corners - 1 : corners;
                // Must be read before the strip's points are added: at() counts from it, ring
                // after ring with own points in each.
                auto const column = static_cast<std::uint32_t>(mesh.points.size());
                for (std::size_t r = 0; r < rings.size(); ++r) {
                    Loop2 const& profileLoop = loopOf(r, l);
                    for (std::size_t c = 0; c < own; ++c) {
                        mesh.addPoint(place(rings[r], profileLoop.points[(start + c) % count]));
                    }
                }
                // Two rings with a straight edge make a single quad, which stays flat. With more
                // rings even a straight edge is smoothed, so that the sweep bends without visible
                // creases.
                bool const smooth = rings.size() > 2 || loopOf(0, l).curved[start] != 0;
                auto const at = [&](std::size_t r, std::size_t c) {
                    return column + static_cast<std::uint32_t>(r * own + c % own);
                };
                for (std::size_t r = 0; r < last; ++r) {
                    for (std::size_t c = 0; c + 1 < corners; ++c) {
                        // Both branches use the same four corners in opposite order, which turns
                        // the face's normal round.
                        if (flipped) {
                            mesh.addFace({at(r, c), at(r + 1, c), at(r + 1, c + 1), at(r, c + 1)}, smooth);
                        } else {
                            mesh.addFace({at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r + 1, c)}, smooth);
                        }
                    }
                }
            });
        }
    }
    return mesh;
}

} // namespace zet::ifc::geometry
