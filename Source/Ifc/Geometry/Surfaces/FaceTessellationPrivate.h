#pragma once

#include "Ifc/Geometry/MeshPrivate.h"
#include "Ifc/Geometry/Surfaces/SurfacePrivate.h"

#include <array>
#include <cstdint>
#include <utility>
#include <span>
#include <string>
#include <vector>

namespace zet::ifc::geometry {

/// How finely a curved face is cut: an edge of the triangles is split when its midpoint lies farther than
/// `deviation` from the surface and the surface's normal turns more than `fineAngle` along it, or when the normal
/// turns more than `coarseAngle` whatever the deviation (the chord rule of circles, in the file's unit).
struct SurfaceTolerance {
    double deviation = 0.005;  ///< greatest distance of a chord from the surface
    double fineAngle = 0.1;    ///< turn below which no edge is split (2π / most segments per circle)
    double coarseAngle = 0.79; ///< turn above which every edge is split (2π / fewest segments per circle)
    /// Triangles past which refinement of one face stops, coarser than the rule (a last round may make up to four
    /// times as many): a degenerate surface would only spend time and memory.
    std::size_t maxTriangles = std::size_t{1} << 18;
};

/// The loops of one face on its surface: point indices into the mesh being built, each loop closed implicitly
/// (its last point joins its first), the outer one (IfcFaceOuterBound) marked when the file marks it.
struct FaceBoundary {
    std::vector<std::uint32_t> indices;        ///< every loop's mesh point indices
    std::vector<std::uint32_t> loopStarts{0};  ///< start of each loop in `indices`, the total appended
    std::int32_t outer = -1;                   ///< the loop marked outer, -1 when none is
};

/// What one face knows of each edge of its triangles, by edge key (the two ends' indices): the edge's deviation from
/// the surface (NaN until measured), where the surface's point at the middle of the edge's parameters is kept (in
/// `measured`: a split puts its new point there) and the point that splits it. An open-addressing table whose slots
/// are kept from face to face, so that a shell allocates once and a small face clears only what it used.
class EdgeTable {
public:
    /// No point chosen for the edge yet; `keep` below is "looked at, not split".
    static constexpr std::uint32_t unvisited = 0xfffffffeu;
    struct Slot {
        std::uint64_t key;
        double deviation;
        std::uint32_t midpoint;
        std::uint32_t measured;
    };
    /// The surface's point at the middle of each measured edge's parameters, by Slot::measured.
    std::vector<Vector3> middles;
    /// Forgets every edge.
    void clear();
    /// The slot of `key`, made (deviation NaN, midpoint unvisited) when absent. The reference holds until the next
    /// call of find.
    Slot& find(std::uint64_t key);

private:
    static constexpr std::uint64_t empty = ~std::uint64_t{0};
    void grow();
    std::vector<Slot> slots_;
    std::vector<Slot> spare_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

/// Scratch space of tessellateFace, kept between faces so that a shell allocates once.
struct FaceScratch {
    std::vector<Uv> uv;
    std::vector<Vector3> xyz;
    std::vector<Vector3> normal;
    std::vector<std::uint32_t> meshIndex;
    std::vector<std::uint32_t> polygon;
    std::vector<std::uint32_t> loopStarts;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<std::array<std::uint32_t, 3>> next;
    std::vector<std::uint64_t> boundaryEdges;
    std::vector<std::uint32_t> ring;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sides;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sidesSorted;
    std::vector<std::uint32_t> sideBuckets;
    std::vector<std::uint32_t> across;
    std::vector<std::uint32_t> pending;
    std::vector<double> gridU;
    std::vector<double> gridV;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> gridPoints;
    std::vector<std::uint32_t> seeds;
    /// Set by tessellateFace: refinement stopped before the face met the tolerance.
    bool coarser = false;
    EdgeTable edges;
};

/// Triangulates the face of `surface` bounded by `boundary` (whose points are in `mesh`) into triangles appended to
/// `mesh` as smooth faces with the surface's normals (Mesh::normals), points inside the face added to `mesh`. The
/// loops are laid out in the surface's parameters (unwrapped across the seam of round surfaces, a loop round the
/// seam joined to its partner or to the pole), triangulated there with the boundary kept as it is, then refined to
/// `tolerance`; the triangles face along the surface's normal, against it when `sameSense` is false. Every boundary
/// edge is an edge of exactly one triangle, so faces sharing an edge's points close up. False, with `fault` set, when
/// the boundary cannot be laid out (a loop round a seam with no partner, fewer than three points).
bool tessellateFace(Surface const& surface, bool sameSense, FaceBoundary const& boundary,
                    SurfaceTolerance const& tolerance, Mesh& mesh, FaceScratch& scratch, std::string& fault);

/// Triangulates a simple polygon of the plane, `points` counter-clockwise, by ear clipping: index triples into
/// `points` (counter-clockwise), n - 2 of them for n points; a polygon that is not simple still gets n - 2
/// triangles that cover it loosely. Appends to `out`.
void triangulatePolygon(std::span<Uv const> points, std::span<std::uint32_t const> polygon,
                        std::vector<std::array<std::uint32_t, 3>>& out, std::vector<std::uint32_t>& scratch);

} // namespace zet::ifc::geometry
