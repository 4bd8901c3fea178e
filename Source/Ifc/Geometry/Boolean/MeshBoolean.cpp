// The one unit that includes CGAL: its headers are heavy, so every boolean of the reader goes through here.
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Ifc/Geometry/Boolean/BoundsPrivate.h"
#include "Ifc/Geometry/Boolean/ConvexSubtractPrivate.h"
// Before any CGAL header: the interval filters' rounding where the processor rounds to nearest only.
#include "Ifc/Geometry/Boolean/IntervalRounding.h"

#include <CGAL/Box_intersection_d/Box_d.h>
#include <cstddef>

// CGAL's corefinement finds the faces that may cross with boxes whose identity is their address
// (ID_FROM_BOX_ADDRESS), and boxes at equal coordinates, which axis-parallel walls and openings give everywhere, are
// ordered by it. The pairs found go into hash tables that are walked in the order they were filled, so where the
// heap put the face boxes and the edge boxes can decide the order in which the cut points are made, and with it how
// the cut faces are triangulated. Boxes numbered in the order they are made are ordered the same way on every run;
// a copy keeps the number of the box it copies, as it is the same box.
namespace CGAL::Box_intersection_d {
template <> class Box_d<double, 3, ID_FROM_BOX_ADDRESS> : public Box_d<double, 3, ID_NONE> {
public:
    using Base = Box_d<double, 3, ID_NONE>;
    using NT = double;
    using ID = std::size_t;

    using Base::Base;
    Box_d() = default;

    [[nodiscard]] ID id() const { return id_; }

private:
    // Per thread: one corefinement runs on one thread and only compares the numbers of the boxes it made.
    static ID nextId()
    {
        thread_local ID count = 0;
        return ++count;
    }
    ID id_ = nextId();
};
} // namespace CGAL::Box_intersection_d

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#if !defined(CGAL_HAS_THREADS)
#error "CGAL is configured without threads, but the extraction cuts products on several threads at once"
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>
#include <vector>

namespace zet::ifc::geometry {

namespace {

namespace PMP = CGAL::Polygon_mesh_processing;

// Exact constructions: the points where faces cut each other are kept exactly, so that the tools united first and
// the body cut after meet without rounding, and a result never self-intersects through rounding.
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using Point = Kernel::Point_3;
using SurfaceMesh = CGAL::Surface_mesh<Point>;
using FaceIndex = SurfaceMesh::Face_index;
using HalfedgeIndex = SurfaceMesh::Halfedge_index;
// Per face of a CGAL mesh: the operand face it is a piece of (a number into the origins of one boolean).
using OriginMap = SurfaceMesh::Property_map<FaceIndex, std::uint32_t>;

constexpr std::uint32_t unset = std::numeric_limits<std::uint32_t>::max();
using Triangle = std::array<std::uint32_t, 3>;

/// A fault of one operand, thrown inside this unit only and answered as a fault.
struct OperandFault {
    std::string what;
};

// ---- Faces to triangles -------------------------------------------------------------------------------------------

// A polygon face's triangulation in the plane that drops its normal's largest coordinate: a constrained Delaunay
// triangulation of its loops, the triangles inside an odd number of loops kept.
struct VertexInfo {
    std::uint32_t point = unset;
};
using PlaneKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<VertexInfo, PlaneKernel>;
using Fb = CGAL::Triangulation_face_base_with_info_2<int, PlaneKernel,
                                                     CGAL::Constrained_triangulation_face_base_2<PlaneKernel>>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<PlaneKernel, Tds,
                                                       CGAL::No_constraint_intersection_requiring_constructions_tag>;

Vector3 newellNormal(Mesh const& mesh, std::span<std::uint32_t const> loop)
{
    Vector3 n{0, 0, 0};
    for (std::size_t i = 0; i < loop.size(); ++i) {
        Vector3 const& a = mesh.points[loop[i]];
        Vector3 const& b = mesh.points[loop[(i + 1) % loop.size()]];
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    return n;
}

/// The projection of a face's plane onto the coordinate plane that keeps its loops' turning (counter-clockwise
/// seen along the normal stays counter-clockwise).
struct Projection {
    std::size_t u = 0;
    std::size_t v = 1;

    explicit Projection(Vector3 const& normal)
    {
        std::size_t a = 0;
        for (std::size_t k = 1; k < 3; ++k) {
            if (std::abs(normal[k]) > std::abs(normal[a])) {
                a = k;
            }
        }
        u = (a + 1) % 3;
        v = (a + 2) % 3;
        if (normal[a] < 0) {
            std::swap(u, v);
        }
    }
    [[nodiscard]] PlaneKernel::Point_2 operator()(Vector3 const& p) const { return {p[u], p[v]}; }
};

/// True when the loop turns left at every corner in the projection: a fan of it is a triangulation.
bool strictlyConvex(Mesh const& mesh, std::span<std::uint32_t const> loop, Projection const& projection)
{
    std::size_t const n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vector3 const& a = mesh.points[loop[i]];
        Vector3 const& b = mesh.points[loop[(i + 1) % n]];
        Vector3 const& c = mesh.points[loop[(i + 2) % n]];
        double const cross = (b[projection.u] - a[projection.u]) * (c[projection.v] - b[projection.v]) -
                             (b[projection.v] - a[projection.v]) * (c[projection.u] - b[projection.u]);
        if (!(cross > 0)) {
            return false;
        }
    }
    return true;
}

/// Marks the faces of `cdt` by how many constraint loops enclose them (flood from the outside across constraints).
void markNesting(Cdt& cdt)
{
    for (Cdt::Face_handle f : cdt.all_face_handles()) {
        f->info() = -1;
    }
    std::vector<std::pair<Cdt::Face_handle, int>> pending{{cdt.infinite_face(), 0}};
    std::vector<Cdt::Face_handle> stack;
    while (!pending.empty()) {
        auto const [start, level] = pending.back();
        pending.pop_back();
        if (start->info() != -1) {
            continue;
        }
        stack.assign(1, start);
        start->info() = level;
        while (!stack.empty()) {
            Cdt::Face_handle const f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                Cdt::Face_handle const g = f->neighbor(i);
                if (g->info() != -1) {
                    continue;
                }
                if (cdt.is_constrained({f, i})) {
                    pending.emplace_back(g, level + 1);
                } else {
                    g->info() = level;
                    stack.push_back(g);
                }
            }
        }
    }
}

/// Appends the triangles of face f of `mesh` (outward as the face winds) to `triangles`, each with f in `faceOf`.
/// A face of no area gives none; a face whose loops cross throws OperandFault.
void triangulateFace(Mesh const& mesh, std::size_t f, std::vector<Triangle>& triangles,
                     std::vector<std::uint32_t>& faceOf)
{
    std::span<std::uint32_t const> const outer = mesh.loop(f, 0);
    if (outer.size() < 3) {
        return;
    }
    Vector3 const normal = newellNormal(mesh, outer);
    if (!(std::abs(normal[0]) + std::abs(normal[1]) + std::abs(normal[2]) > 0)) {
        return;
    }
    auto const face = static_cast<std::uint32_t>(f);
    if (outer.size() == 3 && mesh.loopCount(f) == 1) {
        triangles.push_back({outer[0], outer[1], outer[2]});
        faceOf.push_back(face);
        return;
    }
    Projection const projection(normal);
    // A fan only for quadrilaterals: fans of many corners are slivers meeting at one corner, each of which the other
    // operand then crosses; the Delaunay triangulation below keeps the triangles of a big face apart.
    if (mesh.loopCount(f) == 1 && outer.size() == 4 && strictlyConvex(mesh, outer, projection)) {
        for (std::size_t i = 1; i + 1 < outer.size(); ++i) {
            triangles.push_back({outer[0], outer[i], outer[i + 1]});
            faceOf.push_back(face);
        }
        return;
    }
    Cdt cdt;
    try {
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            std::span<std::uint32_t const> const loop = mesh.loop(f, k);
            Cdt::Vertex_handle first;
            Cdt::Vertex_handle previous;
            for (std::size_t i = 0; i < loop.size(); ++i) {
                Cdt::Vertex_handle const v = cdt.insert(projection(mesh.points[loop[i]]));
                if (v->info().point == unset) {
                    v->info().point = loop[i];
                }
                if (i == 0) {
                    first = v;
                } else if (v != previous) {
                    cdt.insert_constraint(previous, v);
                }
                previous = v;
            }
            if (loop.size() > 2 && previous != first) {
                cdt.insert_constraint(previous, first);
            }
        }
    } catch (Cdt::Intersection_of_constraints_exception const&) {
        throw OperandFault{"has a face whose boundary crosses itself"};
    }
    markNesting(cdt);
    for (Cdt::Face_handle const t : cdt.finite_face_handles()) {
        if (t->info() % 2 == 1) {
            triangles.push_back({t->vertex(0)->info().point, t->vertex(1)->info().point, t->vertex(2)->info().point});
            faceOf.push_back(face);
        }
    }
}

// ---- Operands ----------------------------------------------------------------------------------------------------

/// What each face of the operands of one boolean is: the faces of the results point into this by their OriginMap.
struct Origins {
    std::vector<std::uint8_t> smooth;
};

/// `mesh` as a CGAL mesh bounding a solid, every face tagged with its origin (origins.smooth grows by the faces of
/// `mesh`). Throws OperandFault when it bounds none.
SurfaceMesh solidOf(Mesh const& mesh, Origins& origins)
{
    for (Vector3 const& p : mesh.points) {
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) {
            throw OperandFault{"has a point that is not finite"};
        }
    }
    std::vector<Triangle> triangles;
    std::vector<std::uint32_t> faceOf;
    triangles.reserve(mesh.indices.size());
    faceOf.reserve(mesh.indices.size());
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        triangulateFace(mesh, f, triangles, faceOf);
    }
    // Points at the same place are one corner: readers may repeat a point per face.
    std::vector<std::uint32_t> order(mesh.points.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return mesh.points[a] < mesh.points[b] || (mesh.points[a] == mesh.points[b] && a < b);
    });
    std::vector<std::uint32_t> corner(mesh.points.size(), unset);
    std::vector<Point> points;
    points.reserve(mesh.points.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || mesh.points[order[i]] != mesh.points[order[i - 1]]) {
            Vector3 const& p = mesh.points[order[i]];
            points.emplace_back(p[0], p[1], p[2]);
        }
        corner[order[i]] = static_cast<std::uint32_t>(points.size() - 1);
    }
    std::vector<std::array<std::size_t, 3>> polygons;
    std::vector<std::uint32_t> originOf;
    polygons.reserve(triangles.size());
    originOf.reserve(triangles.size());
    auto const base = static_cast<std::uint32_t>(origins.smooth.size());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        std::uint32_t const a = corner[triangles[t][0]];
        std::uint32_t const b = corner[triangles[t][1]];
        std::uint32_t const c = corner[triangles[t][2]];
        if (a != b && b != c && c != a) {
            polygons.push_back({a, b, c});
            originOf.push_back(base + faceOf[t]);
        }
    }
    if (polygons.empty()) {
        throw OperandFault{"has no faces"};
    }
    if (!PMP::is_polygon_soup_a_polygon_mesh(polygons)) {
        throw OperandFault{"is not a manifold surface"};
    }
    SurfaceMesh result;
    PMP::polygon_soup_to_polygon_mesh(points, polygons, result);
    if (!CGAL::is_closed(result)) {
        throw OperandFault{"is not closed"};
    }
    double const volume = signedVolume(mesh);
    if (!(std::abs(volume) > 0)) {
        throw OperandFault{"encloses no volume"};
    }
    if (volume < 0) {
        PMP::reverse_face_orientations(result);
    }
    // A fresh mesh numbers its faces in the order they were added.
    OriginMap origin = result.add_property_map<FaceIndex, std::uint32_t>("f:origin", unset).first;
    std::size_t i = 0;
    for (FaceIndex const f : result.faces()) {
        origin[f] = originOf[i++];
    }
    origins.smooth.insert(origins.smooth.end(), mesh.faceSmooth.begin(), mesh.faceSmooth.end());
    return result;
}

OriginMap originMap(SurfaceMesh& mesh)
{
    return mesh.property_map<FaceIndex, std::uint32_t>("f:origin").first;
}

/// Carries each face's origin onto the pieces corefinement cuts it into and the copies it makes of it.
class OriginVisitor : public PMP::Corefinement::Default_visitor<SurfaceMesh> {
public:
    OriginVisitor(SurfaceMesh& first, SurfaceMesh& second)
        : first_(&first), firstMap_(originMap(first)), secondMap_(originMap(second))
    {}

    void before_subface_creations(FaceIndex split, SurfaceMesh& tm) { pending_ = mapOf(tm)[split]; }
    void after_subface_created(FaceIndex piece, SurfaceMesh& tm) { mapOf(tm)[piece] = pending_; }
    void after_face_copy(FaceIndex from, SurfaceMesh const& source, FaceIndex to, SurfaceMesh& target)
    {
        mapOf(target)[to] = mapOf(source)[from];
    }

private:
    SurfaceMesh const* first_;
    OriginMap firstMap_;
    OriginMap secondMap_;
    std::uint32_t pending_ = unset;

    OriginMap mapOf(SurfaceMesh const& tm) const { return &tm == first_ ? firstMap_ : secondMap_; }
};

/// apply's work, on operands that lie in memory in their order.
void corefine(BooleanOperation operation, SurfaceMesh& first, SurfaceMesh& second)
{
    OriginVisitor const visitor(first, second);
    auto const np = CGAL::parameters::visitor(visitor).throw_on_self_intersection(true);
    bool manifold = false;
    try {
        switch (operation) {
        case BooleanOperation::difference:
            manifold = PMP::corefine_and_compute_difference(first, second, first, np);
            break;
        case BooleanOperation::unite:
            manifold = PMP::corefine_and_compute_union(first, second, first, np);
            break;
        case BooleanOperation::intersection:
            manifold = PMP::corefine_and_compute_intersection(first, second, first, np);
            break;
        }
    } catch (PMP::Corefinement::Self_intersection_exception const&) {
        throw OperandFault{"the operands intersect themselves where they meet"};
    } catch (std::exception const& e) {
        throw OperandFault{std::string("the boolean library failed: ") + e.what()};
    }
    if (!manifold) {
        throw OperandFault{"the result would not be a manifold solid"};
    }
    first.collect_garbage();
}

/// `sm` (triangles, every face with its origin) numbered by its geometry alone: its points in lexicographic order,
/// its faces in order of their corners' new numbers, each from its lowest corner on, origins kept.
/// CGAL's corefinement numbers the elements of its result in an order that depends on where its work lay in memory
/// (the same result can come out numbered one way or another from run to run, and differently on another thread);
/// the next boolean on that result cuts its faces in that order, so the numbering decides which points it makes.
SurfaceMesh renumbered(SurfaceMesh const& sm)
{
    using VertexIndex = SurfaceMesh::Vertex_index;
    std::vector<VertexIndex> order(sm.vertices().begin(), sm.vertices().end());
    std::sort(order.begin(), order.end(), [&](VertexIndex a, VertexIndex b) {
        return CGAL::compare_xyz(sm.point(a), sm.point(b)) == CGAL::SMALLER;
    });
    std::vector<std::size_t> number(sm.num_vertices(), 0);
    std::vector<Point> points;
    points.reserve(order.size());
    for (VertexIndex const v : order) {
        number[v] = points.size();
        points.push_back(sm.point(v));
    }
    struct Face {
        std::array<std::size_t, 3> corners;
        std::uint32_t origin;
    };
    OriginMap const origin = sm.property_map<FaceIndex, std::uint32_t>("f:origin").first;
    std::vector<Face> faces;
    faces.reserve(sm.number_of_faces());
    for (FaceIndex const f : sm.faces()) {
        Face face{{}, origin[f]};
        std::size_t k = 0;
        for (VertexIndex const v : sm.vertices_around_face(sm.halfedge(f))) {
            if (k == 3) {
                throw OperandFault{"the boolean library gave a face that is not a triangle"};
            }
            face.corners[k++] = number[v];
        }
        if (k != 3) {
            throw OperandFault{"the boolean library gave a face that is not a triangle"};
        }
        std::rotate(face.corners.begin(), std::min_element(face.corners.begin(), face.corners.end()),
                    face.corners.end());
        faces.push_back(face);
    }
    std::sort(faces.begin(), faces.end(), [](Face const& a, Face const& b) { return a.corners < b.corners; });
    std::vector<std::array<std::size_t, 3>> polygons;
    polygons.reserve(faces.size());
    for (Face const& face : faces) {
        polygons.push_back(face.corners);
    }
    SurfaceMesh result;
    PMP::polygon_soup_to_polygon_mesh(points, polygons, result);
    if (result.number_of_faces() != faces.size()) {
        throw OperandFault{"the boolean library gave a result that is not a manifold surface"};
    }
    // A fresh mesh numbers its faces in the order they were added.
    OriginMap renumberedOrigin = result.add_property_map<FaceIndex, std::uint32_t>("f:origin", unset).first;
    std::size_t i = 0;
    for (FaceIndex const f : result.faces()) {
        renumberedOrigin[f] = faces[i++].origin;
    }
    return result;
}

/// `first` becomes `first` `operation` `second`; throws OperandFault when the library refuses or fails.
void apply(BooleanOperation operation, SurfaceMesh& first, SurfaceMesh& second)
{
    // CGAL orders the two meshes by their addresses (which one's edges are cut against the other's faces first, and
    // in which order the pairs are kept): in one array the first operand always comes first, wherever the caller
    // keeps them.
    std::array<SurfaceMesh, 2> pair{std::move(first), std::move(second)};
    auto const giveBack = [&] {
        first = std::move(pair[0]);
        second = std::move(pair[1]);
    };
    try {
        corefine(operation, pair[0], pair[1]);
        pair[0] = renumbered(pair[0]);
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
}

// ---- Back to polygons ---------------------------------------------------------------------------------------------

Vector3 toVector(Point const& p)
{
    return {CGAL::to_double(p.x()), CGAL::to_double(p.y()), CGAL::to_double(p.z())};
}

/// True when the two triangles on either side of `e` lie exactly in one plane, side by side (not folded back).
bool flatAcross(SurfaceMesh const& sm, HalfedgeIndex e)
{
    Point const& p = sm.point(sm.source(e));
    Point const& q = sm.point(sm.target(e));
    Point const& r = sm.point(sm.target(sm.next(e)));
    Point const& s = sm.point(sm.target(sm.next(sm.opposite(e))));
    return CGAL::coplanar(p, q, r, s) && CGAL::coplanar_orientation(p, q, r, s) == CGAL::NEGATIVE;
}

/// The polygon mesh of a CGAL result: the connected pieces of each operand face become one face each (outer loop and
/// holes), smooth as their origin, and flat pieces that continue each other in one plane are one face even when they
/// come from different operand faces; a piece whose boundary is not one outer loop and holes stays in triangles.
Mesh polygonsOf(SurfaceMesh& sm, Origins const& origins)
{
    Mesh mesh;
    OriginMap const origin = originMap(sm);
    std::vector<std::uint32_t> pointOf(sm.num_vertices(), unset);
    mesh.points.reserve(sm.number_of_vertices());
    for (auto const v : sm.vertices()) {
        pointOf[v] = mesh.addPoint(toVector(sm.point(v)));
    }
    std::vector<std::uint32_t> region(sm.num_faces(), unset);
    std::vector<FaceIndex> members;
    std::vector<FaceIndex> stack;
    std::vector<std::uint8_t> used(sm.num_halfedges(), 0);
    std::vector<std::uint32_t> loops;      // every loop's points, one after the other
    std::vector<std::uint32_t> loopStarts; // start of each loop in `loops`, the end appended
    std::vector<std::uint8_t> outer;       // per loop: 1 when it winds as the region faces
    std::uint32_t regionCount = 0;
    auto const isSmooth = [&](std::uint32_t tag) { return tag < origins.smooth.size() && origins.smooth[tag] != 0; };
    for (FaceIndex const seed : sm.faces()) {
        if (region[seed] != unset) {
            continue;
        }
        std::uint32_t const r = regionCount++;
        std::uint32_t const tag = origin[seed];
        bool const smooth = isSmooth(tag);
        members.clear();
        stack.assign(1, seed);
        region[seed] = r;
        Vector3 normal{0, 0, 0};
        while (!stack.empty()) {
            FaceIndex const f = stack.back();
            stack.pop_back();
            members.push_back(f);
            HalfedgeIndex const h = sm.halfedge(f);
            Vector3 const a = mesh.points[pointOf[sm.source(h)]];
            Vector3 const b = mesh.points[pointOf[sm.target(h)]];
            Vector3 const c = mesh.points[pointOf[sm.target(sm.next(h))]];
            normal[0] += (b[1] - a[1]) * (c[2] - a[2]) - (b[2] - a[2]) * (c[1] - a[1]);
            normal[1] += (b[2] - a[2]) * (c[0] - a[0]) - (b[0] - a[0]) * (c[2] - a[2]);
            normal[2] += (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
            for (HalfedgeIndex const e : sm.halfedges_around_face(h)) {
                FaceIndex const g = sm.face(sm.opposite(e));
                if (g != SurfaceMesh::null_face() && region[g] == unset &&
                    (origin[g] == tag || (!smooth && !isSmooth(origin[g]) && flatAcross(sm, e)))) {
                    region[g] = r;
                    stack.push_back(g);
                }
            }
        }
        auto const inRegion = [&](HalfedgeIndex h) {
            FaceIndex const g = sm.face(h);
            return g != SurfaceMesh::null_face() && region[g] == r;
        };
        loops.clear();
        loopStarts.assign(1, 0);
        outer.clear();
        for (FaceIndex const f : members) {
            for (HalfedgeIndex const start : sm.halfedges_around_face(sm.halfedge(f))) {
                if (used[start] != 0 || inRegion(sm.opposite(start))) {
                    continue;
                }
                // Walk the region's boundary: from each boundary edge, turn around its end to the next one.
                HalfedgeIndex h = start;
                do {
                    used[h] = 1;
                    loops.push_back(pointOf[sm.target(h)]);
                    HalfedgeIndex g = sm.next(h);
                    while (inRegion(sm.opposite(g))) {
                        g = sm.next(sm.opposite(g));
                    }
                    h = g;
                } while (h != start && used[h] == 0);
                std::span<std::uint32_t const> const loop(loops.data() + loopStarts.back(),
                                                          loops.size() - loopStarts.back());
                Vector3 const n = newellNormal(mesh, loop);
                outer.push_back(n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2] > 0 ? 1 : 0);
                loopStarts.push_back(static_cast<std::uint32_t>(loops.size()));
            }
        }
        std::size_t const loopCount = outer.size();
        bool simple = std::count(outer.begin(), outer.end(), std::uint8_t{1}) == 1;
        for (std::size_t k = 0; simple && k < loopCount; ++k) {
            simple = loopStarts[k + 1] - loopStarts[k] >= 3;
        }
        if (!simple) {
            for (FaceIndex const f : members) {
                HalfedgeIndex const h = sm.halfedge(f);
                mesh.addFace({pointOf[sm.source(h)], pointOf[sm.target(h)], pointOf[sm.target(sm.next(h))]}, smooth);
            }
            continue;
        }
        mesh.beginFace(smooth);
        for (int pass = 0; pass < 2; ++pass) {
            for (std::size_t k = 0; k < loopCount; ++k) {
                if ((outer[k] != 0) == (pass == 0)) {
                    mesh.addLoop({loops.data() + loopStarts[k], loops.data() + loopStarts[k + 1]});
                }
            }
        }
    }
    mesh.closed = CGAL::is_closed(sm);
    return mesh;
}

/// Runs `body` and answers its fault as an OperandFault's text, or what the library threw.
template <class F> std::string faultOf(F&& body)
{
    try {
        body();
        return {};
    } catch (OperandFault const& fault) {
        return fault.what;
    } catch (std::exception const& e) {
        return std::string("the boolean library failed: ") + e.what();
    } catch (...) {
        return "the boolean library failed";
    }
}

/// The plane by plane cut where it applies; nothing otherwise, and when it runs out of memory (the exact cut then
/// answers for itself).
std::optional<Mesh> subtractConvexOrNothing(Mesh const& body, std::span<Mesh const* const> tools)
{
    try {
        return subtractConvex(body, tools);
    } catch (std::exception const&) {
        return std::nullopt;
    }
}

} // namespace

bool booleansAvailable()
{
    return true;
}

BooleanOutcome combine(BooleanOperation operation, Mesh const& first, Mesh const& second)
{
    if (operation == BooleanOperation::difference) {
        Mesh const* const tools[] = {&second};
        if (std::optional<Mesh> cut = subtractConvexOrNothing(first, tools)) {
            return {std::move(cut), 0, {}};
        }
    }
    BooleanOutcome outcome;
    Origins origins;
    SurfaceMesh a;
    SurfaceMesh b;
    if (std::string const fault = faultOf([&] { a = solidOf(first, origins); }); !fault.empty()) {
        outcome.fault = "the first operand " + fault;
        return outcome;
    }
    if (std::string const fault = faultOf([&] { b = solidOf(second, origins); }); !fault.empty()) {
        outcome.faultyOperand = 1;
        outcome.fault = "the second operand " + fault;
        return outcome;
    }
    outcome.fault = faultOf([&] {
        apply(operation, a, b);
        outcome.mesh = polygonsOf(a, origins);
    });
    return outcome;
}

SubtractOutcome subtract(Mesh const& body, std::span<Mesh const* const> tools)
{
    if (std::optional<Mesh> cut = subtractConvexOrNothing(body, tools)) {
        return {std::move(cut), {}, {}};
    }
    return subtractExactly(body, tools);
}

SubtractOutcome subtractExactly(Mesh const& body, std::span<Mesh const* const> tools)
{
    SubtractOutcome outcome;
    Origins origins;
    SurfaceMesh solid;
    if (std::string const fault = faultOf([&] { solid = solidOf(body, origins); }); !fault.empty()) {
        outcome.fault = "the body " + fault;
        return outcome;
    }
    // Tools that miss the body's bounds change nothing; the others are grouped where their bounds overlap, each
    // group united, and all groups subtracted as one mesh of several pieces.
    Bounds const bodyBounds = boundsOf(body);
    std::vector<std::size_t> taken;
    std::vector<SurfaceMesh> meshes;
    std::vector<Bounds> bounds;
    for (std::size_t t = 0; t < tools.size(); ++t) {
        Bounds const b = boundsOf(*tools[t]);
        if (!b.overlaps(bodyBounds)) {
            continue;
        }
        SurfaceMesh m;
        if (std::string const fault = faultOf([&] { m = solidOf(*tools[t], origins); }); !fault.empty()) {
            outcome.refused.push_back({t, "the opening's body " + fault});
            continue;
        }
        taken.push_back(t);
        meshes.push_back(std::move(m));
        bounds.push_back(b);
    }
    std::vector<std::size_t> group(taken.size());
    std::iota(group.begin(), group.end(), std::size_t{0});
    auto const find = [&](std::size_t i) {
        while (group[i] != i) {
            i = group[i] = group[group[i]];
        }
        return i;
    };
    for (std::size_t i = 0; i < taken.size(); ++i) {
        for (std::size_t j = i + 1; j < taken.size(); ++j) {
            if (bounds[i].overlaps(bounds[j])) {
                group[find(j)] = find(i);
            }
        }
    }
    // Each group's members, the root first.
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::size_t> groupOf(taken.size(), 0);
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (find(i) == i) {
            groupOf[i] = groups.size();
            groups.push_back({i});
        }
    }
    for (std::size_t i = 0; i < taken.size(); ++i) {
        if (find(i) != i) {
            groups[groupOf[find(i)]].push_back(i);
        }
    }
    auto const refuse = [&](std::vector<std::size_t> const& members, std::string const& fault) {
        for (std::size_t const i : members) {
            outcome.refused.push_back({taken[i], fault});
        }
    };
    std::vector<SurfaceMesh> united;
    std::vector<std::vector<std::size_t>> unitedMembers;
    std::vector<std::size_t> loose; // members of groups that cannot be united: cut one by one, after the others
    for (std::vector<std::size_t> const& members : groups) {
        SurfaceMesh& root = meshes[members[0]];
        std::string const fault = faultOf([&] {
            for (std::size_t k = 1; k < members.size(); ++k) {
                apply(BooleanOperation::unite, root, meshes[members[k]]);
            }
        });
        if (fault.empty()) {
            united.push_back(std::move(root));
            unitedMembers.push_back(members);
        } else {
            loose.insert(loose.end(), members.begin(), members.end());
        }
    }
    bool cutAny = false;
    // `solid` less `tool`, or the tools of `members` refused when the library fails on it.
    auto const cutOne = [&](SurfaceMesh& tool, std::vector<std::size_t> const& members) {
        SurfaceMesh next = solid;
        if (std::string const fault = faultOf([&] { apply(BooleanOperation::difference, next, tool); });
            !fault.empty()) {
            refuse(members, fault);
            return;
        }
        solid = std::move(next);
        cutAny = true;
    };
    if (!united.empty()) {
        SurfaceMesh all = united[0];
        for (std::size_t g = 1; g < united.size(); ++g) {
            all += united[g];
        }
        SurfaceMesh cut = solid;
        if (faultOf([&] { apply(BooleanOperation::difference, cut, all); }).empty()) {
            solid = std::move(cut);
            cutAny = true;
        } else {
            // Together they fail: one group at a time, so that only those at fault are left out.
            for (std::size_t g = 0; g < united.size(); ++g) {
                cutOne(united[g], unitedMembers[g]);
            }
        }
    }
    for (std::size_t const i : loose) {
        // Read again: the failed union may have left its operands corefined or half built.
        SurfaceMesh tool;
        if (std::string const fault = faultOf([&] { tool = solidOf(*tools[taken[i]], origins); }); !fault.empty()) {
            refuse({i}, fault);
            continue;
        }
        cutOne(tool, {i});
    }
    std::sort(outcome.refused.begin(), outcome.refused.end(),
              [](RefusedTool const& a, RefusedTool const& b) { return a.tool < b.tool; });
    outcome.mesh = cutAny ? polygonsOf(solid, origins) : body;
    return outcome;
}

} // namespace zet::ifc::geometry
