/*
 * Turns the faces of a shell into one mesh, walking from each face through its bounds and loops
 * down to edges and points. Points and edges are cached for the shell being read, so two faces
 * that refer to the same edge get the same point indices and can pair up along it. Each face first
 * fills the shared boundary_, which is then emitted as a flat polygon or handed to tessellateFace.
 * readFaces clears the shared state, runs the faces, reports what was left out or coarsened, and
 * lets finishShell decide whether the result is closed.
 */
#include "Ifc/Geometry/Breps/AdvancedShellPrivate.h"
#include "Ifc/Geometry/Breps/MendPrivate.h"
#include "Ifc/Geometry/CurvesPrivate.h"
#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zet::ifc::geometry {

namespace {

double lengthOf(Vector3 const& v)
{
    return std::sqrt(dot(v, v));
}

// Where along a polyline (segment index plus fraction) the point nearest to p lies, as a running length.
double positionOn(std::vector<Vector3> const& line, Vector3 const& p)
{
    double best = std::numeric_limits<double>::max();
    double at = 0;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        Vector3 const d = minus(line[i + 1], line[i]);
        double const dd = dot(d, d);
        // A segment of no length gives t = 0, which avoids a division by zero. Clamping keeps the
        // nearest point on the segment itself, not on its extension.
        double const t = dd > 0 ? std::clamp(dot(minus(p, line[i]), d) / dd, 0.0, 1.0) : 0.0;
        Vector3 const e{p[0] - line[i][0] - t * d[0], p[1] - line[i][1] - t * d[1], p[2] - line[i][2] - t * d[2]};
        double const distance = dot(e, e);
        // The strict comparison keeps the first of equally near places. On a closed line the seam
        // point is both first and last, so a vertex there yields 0, not the last index; discretise
        // relies on this when it adds a full round.
        if (distance < best) {
            best = distance;
            at = static_cast<double>(i) + t;
        }
    }
    return at;
}

} // namespace

SurfaceTolerance surfaceTolerance(GeometryReader const& reader)
{
    math::CurveDiscretization const& d = reader.discretization();
    double const turn = 2 * std::numbers::pi;
    SurfaceTolerance t;
    // With a fixed count the chord deviation must never force a split, so its limit is set out of
    // reach.
    t.deviation = d.isFixed() ? std::numeric_limits<double>::max() : d.maxChordDeviation();
    // The angles are shares of a full turn: 36 segments give 2 pi / 36, or 10 degrees. The lower
    // bound of 1 guards the division when the count is 0.
    t.fineAngle = turn / static_cast<double>(std::max<std::uint64_t>(d.maxSegments(), 1));
    t.coarseAngle = turn / static_cast<double>(std::max<std::uint64_t>(d.minSegments(), 1));
    if (d.isFixed()) {
        // A fixed count per circle: split by the turn alone.
        t.coarseAngle = t.fineAngle * 1.0001;
    }
    return t;
}

AdvancedShellReader::AdvancedShellReader(GeometryReader& reader)
    : reader_(reader), context_(reader.context()), tolerance_(surfaceTolerance(reader))
{
}

std::optional<std::uint32_t> AdvancedShellReader::pointOf(Entity const& point)
{
    // Two lookups in turn: by the position of the instance in the file, which saves reading it
    // again, then by coordinates through pointIndex_. A point that cannot be read is not
    // remembered, so it is tried again at its next use.
    std::uint32_t const position = context_.position(point);
    if (auto const it = points_.find(position); it != points_.end()) {
        return it->second;
    }
    std::optional<Vector3> const p = readPoint(reader_, point);
    if (!p) {
        return std::nullopt;
    }
    // Points of equal coordinates are one, whichever instance names them.
    std::uint32_t const index = pointIndex_.findOrAdd(*p, mesh_.points);
    points_.emplace(position, index);
    return index;
}

// Attribute i of the edge is its start for 0 and its end for 1. A missing vertex and a missing
// point both come back as nothing, and edgeOf then gives up the whole edge.
std::optional<std::uint32_t> AdvancedShellReader::vertexOf(Entity const& edge, std::size_t i)
{
    // IfcVertexPoint(VertexGeometry)
    Entity const* const vertex =
        context_.referenced(edge, i, {context_.file.typeNumber("IFCVERTEXPOINT").value_or(absentType)},
                            "a vertex of the edge", false);
    Entity const* const point = vertex == nullptr ? nullptr
                                                  : context_.referenced(*vertex, 0, {context_.types.cartesianPoint},
                                                                        "the point of the vertex", false);
    return point != nullptr ? pointOf(*point) : std::nullopt;
}

// Appends to edgePoints_ only the points strictly between the two ends, since edgeOf writes the
// start before this call and the end after it. A false return can leave some points behind, which
// edgeOf cuts off again.
bool AdvancedShellReader::discretise(Entity const& edge, Entity const& curveIn, bool sameSense, std::uint32_t start,
                                     std::uint32_t end)
{
    Entity const* curve = &curveIn;
    // IfcSurfaceCurve and its subtypes (IfcSeamCurve, IfcIntersectionCurve): Curve3D, then its pcurves.
    std::string_view type = context_.typeName(*curve);
    if (type == "IFCSURFACECURVE" || type == "IFCSEAMCURVE" || type == "IFCINTERSECTIONCURVE") {
        curve = context_.referenced(*curve, 0, {}, "Curve3D", false);
        if (curve == nullptr) {
            return false;
        }
        type = context_.typeName(*curve);
    }
    // A straight edge has no inner points, so its two vertices describe it completely.
    if (type == "IFCLINE") {
        return true;
    }
    if (type == "IFCPOLYLINE") {
        // Its inner corners lie between the vertices; its ends are the vertices themselves.
        std::span<Value const> const points = context_.list(*curve, 0);
        std::size_t const mark = edgePoints_.size();
        for (std::size_t k = 1; k + 1 < points.size(); ++k) {
            Entity const* const point =
                context_.referencedBy(*curve, points[k], {context_.types.cartesianPoint}, "a polyline point");
            std::optional<std::uint32_t> const index = point != nullptr ? pointOf(*point) : std::nullopt;
            if (!index) {
                return false;
            }
            edgePoints_.push_back(*index);
        }
        // Only the part after mark belongs to this edge; what lies before it is the start vertex
        // and the runs of earlier edges, whose order must not change.
        if (!sameSense) {
            std::reverse(edgePoints_.begin() + static_cast<std::ptrdiff_t>(mark), edgePoints_.end());
        }
        return true;
    }
    std::optional<CurvePoints> line = readCurve(reader_, *curve);
    if (!line) {
        return false;
    }
    std::vector<Vector3>& points = line->points;
    if (!sameSense) {
        std::reverse(points.begin(), points.end());
    }
    // Both references point into mesh_.points, which addPoint below may reallocate. They may
    // therefore be used only until the first point is added, which is why both positions are
    // worked out first.
    Vector3 const& from = mesh_.points[start];
    Vector3 const& to = mesh_.points[end];
    double const size = std::max({lengthOf(minus(points.front(), points.back())), 1e-300});
    double extent = 0;
    for (Vector3 const& p : points) {
        extent = std::max(extent, lengthOf(minus(p, points.front())));
    }
    // Closure is judged relative to the size of the curve, measured as the farthest distance from
    // its first point, but with at least 1.0 as the scale so that tiny curves still get a usable
    // limit.
    bool const closed = lengthOf(minus(points.front(), points.back())) <= 1e-7 * std::max(extent, 1.0);
    (void)size;
    double const a = positionOn(points, from);
    double b = positionOn(points, to);
    auto const last = static_cast<double>(points.size() - 1);
    // On a closed curve with 4 segments, going from position 3 to position 1 makes b = 5, so the
    // loop below emits position 4, the seam. When both ends are the same vertex at 0, b becomes 4
    // and positions 1, 2 and 3 are emitted.
    if (closed && (start == end || b <= a)) {
        // Round the closed curve, through its seam.
        b += last;
    }
    auto const pointAt = [&](double s) {
        // Positions past the seam wrap round: with last = 4, position 5 is read as 1. The cap at
        // last - 1 below keeps i + 1 within the points when s is exactly last, where t then
        // becomes 1.
        s = s > last ? s - last : s;
        auto const i = static_cast<std::size_t>(std::min(std::floor(s), last - 1));
        double const t = s - static_cast<double>(i);
        Vector3 const& p = points[i];
        Vector3 const& q = points[i + 1];
        return Vector3{p[0] + t * (q[0] - p[0]), p[1] + t * (q[1] - p[1]), p[2] + t * (q[2] - p[2])};
    };
    // The curve's own points strictly between the ends (backwards when the file's ends run against the curve).
    double const tiny = 1e-9;
    if (b >= a) {
        // The margin stops a point that all but coincides with an end from being emitted twice.
        // For a = 2.9999999999 the sum passes 3, so the first point taken is 4 and not 3, which
        // the start vertex already stands for.
        for (double s = std::floor(a + tiny) + 1; s < b - tiny; s += 1) {
            edgePoints_.push_back(mesh_.addPoint(pointAt(s)));
        }
    } else {
        for (double s = std::ceil(a - tiny) - 1; s > b + tiny; s -= 1) {
            // These points do not pass through pointIndex_, so equal coordinates alone do not
            // merge them. Neighbouring faces share them because edgeOf returns the same stored run
            // to both.
            edgePoints_.push_back(mesh_.addPoint(pointAt(s)));
        }
    }
    (void)edge;
    return true;
}

// Returns the edge as a run in edgePoints_, from start vertex to end vertex in the edge's own
// direction; appendEdge applies the orientation. Runs hold offsets instead of pointers because
// edgePoints_ keeps growing. Failed edges are not stored.
std::optional<AdvancedShellReader::EdgeRun> AdvancedShellReader::edgeOf(Entity const& edge)
{
    // IfcEdgeCurve(EdgeStart, EdgeEnd, EdgeGeometry, SameSense); IfcEdge(EdgeStart, EdgeEnd)
    std::uint32_t const key = context_.position(edge);
    if (auto const it = edges_.find(key); it != edges_.end()) {
        return it->second;
    }
    std::optional<std::uint32_t> const start = vertexOf(edge, 0);
    std::optional<std::uint32_t> const end = vertexOf(edge, 1);
    if (!start || !end) {
        return std::nullopt;
    }
    auto const begin = static_cast<std::uint32_t>(edgePoints_.size());
    edgePoints_.push_back(*start);
    // Any other edge type is taken as the straight line between its vertices.
    if (context_.typeName(edge) == "IFCEDGECURVE") {
        Entity const* const curve = context_.referenced(edge, 2, {}, "the geometry of the edge", false);
        if (curve == nullptr || !discretise(edge, *curve, context_.enumeration(edge, 3) != "F", *start, *end)) {
            // Drops the start vertex and whatever discretise had already added, so that the next
            // run begins on clean ground.
            edgePoints_.resize(begin);
            return std::nullopt;
        }
    }
    edgePoints_.push_back(*end);
    EdgeRun const run{begin, static_cast<std::uint32_t>(edgePoints_.size()) - begin};
    edges_.emplace(key, run);
    return run;
}

bool AdvancedShellReader::appendEdge(Entity const& loop, Value const& value)
{
    // IfcOrientedEdge(EdgeStart*, EdgeEnd*, EdgeElement, Orientation)
    Entity const* const oriented = context_.referencedBy(
        loop, value, {context_.file.typeNumber("IFCORIENTEDEDGE").value_or(absentType)}, "an edge of the loop");
    Entity const* const edge =
        oriented == nullptr ? nullptr : context_.referenced(*oriented, 2, {}, "the edge element", false);
    std::optional<EdgeRun> const run = edge != nullptr ? edgeOf(*edge) : std::nullopt;
    if (!run) {
        return false;
    }
    // The end of each edge is the start of the next: all but the last point.
    std::span<std::uint32_t const> const points(edgePoints_.data() + run->start, run->count);
    // A run 5, 8, 9, 2 adds 5, 8, 9 when followed forwards and 2, 9, 8 when followed backwards.
    // The point left out is supplied by the next edge of the loop, or by the first edge for the
    // last one.
    if (context_.enumeration(*oriented, 3) != "F") {
        boundary_.indices.insert(boundary_.indices.end(), points.begin(), points.end() - 1);
    } else {
        boundary_.indices.insert(boundary_.indices.end(), points.rbegin(), points.rend() - 1);
    }
    return true;
}

// Adds one loop to boundary_, or leaves boundary_.indices as it found them. False means the loop
// could not be read and costs the whole face; a loop that was read but shrinks to fewer than three
// points is dropped and still returns true, so the rest of the face survives.
bool AdvancedShellReader::gatherLoop(Entity const& bound, Entity const& loop)
{
    std::size_t const mark = boundary_.indices.size();
    bool usable = true;
    std::string_view const type = context_.typeName(loop);
    if (type == "IFCEDGELOOP") {
        for (Value const& edge : context_.list(loop, 0)) {
            // Once one edge has failed, the short circuit skips the remaining ones, as the loop
            // will be discarded anyway.
            usable = usable && appendEdge(loop, edge);
        }
    } else if (type == "IFCPOLYLOOP") {
        for (Value const& value : context_.list(loop, 0)) {
            Entity const* const point =
                context_.referencedBy(loop, value, {context_.types.cartesianPoint}, "a corner of the loop");
            std::optional<std::uint32_t> const index = point != nullptr ? pointOf(*point) : std::nullopt;
            usable = usable && index.has_value();
            // The 0 is only a placeholder for an unreadable corner: usable is false by then, so
            // the resize below removes it together with the loop.
            boundary_.indices.push_back(index.value_or(0));
        }
    } else {
        usable = false;
    }
    // Consecutive repeats (an edge of no length) and a repeat of the first point at the end go.
    auto const first = boundary_.indices.begin() + static_cast<std::ptrdiff_t>(mark);
    boundary_.indices.erase(std::unique(first, boundary_.indices.end()), boundary_.indices.end());
    while (boundary_.indices.size() > mark + 1 && boundary_.indices.back() == boundary_.indices[mark]) {
        boundary_.indices.pop_back();
    }
    if (!usable || boundary_.indices.size() - mark < 3) {
        boundary_.indices.resize(mark);
        return !usable ? false : true;
    }
    // IfcFaceBound(Bound, Orientation): false runs the loop the other way.
    if (context_.enumeration(bound, 1) == "F") {
        std::reverse(boundary_.indices.begin() + static_cast<std::ptrdiff_t>(mark), boundary_.indices.end());
    }
    if (context_.typeName(bound) == "IFCFACEOUTERBOUND") {
        // Must come before the push below: loopStarts holds one entry more than there are finished
        // loops, so its size less one is the index of the loop being added.
        boundary_.outer = static_cast<std::int32_t>(boundary_.loopStarts.size() - 1);
    }
    boundary_.loopStarts.push_back(static_cast<std::uint32_t>(boundary_.indices.size()));
    return true;
}

void AdvancedShellReader::addPlanarFace(Surface const& surface, bool sameSense)
{
    // The plane's normal, as the face faces; the outer loop (the marked one, else the largest) counter-clockwise
    // about it, the holes clockwise.
    Vector3 normal{surface.frame[6], surface.frame[7], surface.frame[8]};
    if (!sameSense) {
        normal = {-normal[0], -normal[1], -normal[2]};
    }
    std::size_t const loops = boundary_.loopStarts.size() - 1;
    std::vector<double> areas(loops);
    std::size_t outer = 0;
    for (std::size_t l = 0; l < loops; ++l) {
        std::span<std::uint32_t const> const loop(boundary_.indices.data() + boundary_.loopStarts[l],
                                                  boundary_.loopStarts[l + 1] - boundary_.loopStarts[l]);
        // The sign tells the winding about the face's normal, positive for counter-clockwise, and
        // the magnitude ranks the loops by size.
        areas[l] = dot(newellNormal(mesh_.points, loop), normal);
        outer = std::abs(areas[l]) > std::abs(areas[outer]) ? l : outer;
    }
    if (boundary_.outer >= 0) {
        outer = static_cast<std::size_t>(boundary_.outer);
    }
    mesh_.beginFace(false);
    // The first pass adds the outer loop and the second the holes, because the first loop of a
    // mesh face counts as its outline; dropRepeats, for one, removes the whole face when loop 0
    // collapses.
    for (std::size_t pass = 0; pass < 2; ++pass) {
        for (std::size_t l = 0; l < loops; ++l) {
            if ((pass == 0) != (l == outer)) {
                continue;
            }
            auto const b = boundary_.indices.begin() + boundary_.loopStarts[l];
            auto const e = boundary_.indices.begin() + boundary_.loopStarts[l + 1];
            // Reversing in place is fine here, as boundary_ is refilled for each face.
            if ((areas[l] > 0) != (l == outer)) {
                std::reverse(b, e);
            }
            mesh_.addLoop(std::span<std::uint32_t const>(&*b, static_cast<std::size_t>(e - b)));
        }
    }
}

void AdvancedShellReader::readFace(Entity const& face)
{
    // IfcFace(Bounds); IfcFaceSurface / IfcAdvancedFace(Bounds, FaceSurface, SameSense)
    boundary_.indices.clear();
    // The leading 0 lets loop l span loopStarts[l] to loopStarts[l + 1], so a size below 2 means
    // that no loop was kept.
    boundary_.loopStarts.assign(1, 0);
    boundary_.outer = -1;
    std::string_view const type = context_.typeName(face);
    bool const onSurface = type == "IFCADVANCEDFACE" || type == "IFCFACESURFACE";
    if (!onSurface && type != "IFCFACE") {
        // Reported at once and not counted in leftOut_, so the summary of readFaces does not
        // mention it again.
        context_.report(face, "a face of type " + context_.shownTypeName(face) + " cannot be read here: left out");
        return;
    }
    bool usable = true;
    for (Value const& value : context_.list(face, 0)) {
        Entity const* const bound = context_.referencedBy(face, value, {}, "a bound of the face");
        Entity const* const loop =
            bound != nullptr ? context_.referenced(*bound, 0, {}, "the loop of the bound", false) : nullptr;
        usable = usable && loop != nullptr && gatherLoop(*bound, *loop);
    }
    std::optional<Surface> surface;
    if (onSurface) {
        Entity const* const entity = context_.referenced(face, 1, {}, "FaceSurface", false);
        surface = entity != nullptr ? readSurface(reader_, *entity) : std::nullopt;
    } else if (boundary_.loopStarts.size() > 1) {
        // A face without a surface is planar: the plane of its first loop.
        Surface plane;
        std::span<std::uint32_t const> const loop(boundary_.indices.data(), boundary_.loopStarts[1]);
        Vector3 const n = newellNormal(mesh_.points, loop);
        double const length = lengthOf(n);
        if (length > 0) {
            // Only the normal part of the frame is filled, which is all that addPlanarFace reads.
            plane.frame[6] = n[0] / length;
            plane.frame[7] = n[1] / length;
            plane.frame[8] = n[2] / length;
            surface = plane;
        }
    }
    if (!usable || !surface || boundary_.loopStarts.size() < 2) {
        fault_ = !usable ? "a bound cannot be read" : !surface ? "its surface cannot be read" : "no loop bounds an area";
    } else if (surface->planar()) {
        addPlanarFace(*surface, context_.enumeration(face, 2) != "F");
        return;
    } else {
        // The item's budget left, shared by its faces (at least a few triangles each).
        SurfaceTolerance tolerance = tolerance_;
        // The inner minimum keeps the unsigned subtraction from wrapping once the budget is used
        // up. With 4194300 of the 4194304 triangles spent, 4 remain and the face is still granted
        // 16, so the total can go somewhat past the budget.
        tolerance.maxTriangles = std::min(tolerance.maxTriangles,
                                          std::max<std::size_t>(maxCurvedTriangles - std::min(curvedTriangles_,
                                                                                             maxCurvedTriangles), 16));
        std::size_t const before = mesh_.faceCount();
        if (tessellateFace(*surface, !onSurface || context_.enumeration(face, 2) != "F", boundary_, tolerance, mesh_,
                           scratch_, fault_)) {
            curvedTriangles_ += mesh_.faceCount() - before;
            if (scratch_.coarser && coarser_++ == 0) {
                firstCoarser_ = &face;
            }
            return;
        }
    }
    // Reached by faces refused above and by those tessellateFace could not do. Only the first face
    // and its fault are kept, because readFaces makes a single report with the count.
    if (leftOut_++ == 0) {
        firstLeftOut_ = &face;
        firstFault_ = fault_;
    }
}

std::optional<Mesh> AdvancedShellReader::read(Entity const& shell, ShellUse use)
{
    // A complex instance gets an empty type name, which matches none of the accepted types and so
    // ends in the report.
    std::string_view const type = shell.complex ? std::string_view() : context_.typeName(shell);
    if (type != "IFCCLOSEDSHELL" && type != "IFCOPENSHELL" && type != "IFCCONNECTEDFACESET") {
        context_.report(shell, "a shell of type " + context_.shownTypeName(shell) + " cannot be read here: left out");
        return std::nullopt;
    }
    // An open shell or plain face set is never treated as solid, even when the caller asks for
    // one.
    return readFaces(shell, context_.list(shell, 0), use == ShellUse::solid && type == "IFCCLOSEDSHELL");
}

std::optional<Mesh> AdvancedShellReader::readFaces(Entity const& shell, std::span<Value const> faces, bool solid)
{
    // These must be cleared together: points_, edges_ and edgePoints_ hold indices that mean
    // something only for the current mesh_. The first-face pointers need no reset, as they are
    // read only when their counter is not 0.
    mesh_ = Mesh();
    pointIndex_.reset(1024);
    points_.clear();
    edges_.clear();
    edgePoints_.clear();
    leftOut_ = 0;
    curvedTriangles_ = 0;
    coarser_ = 0;
    for (Value const& value : faces) {
        Entity const* const face = context_.referencedBy(shell, value, {}, "a face of the shell");
        if (face != nullptr) {
            readFace(*face);
        }
    }
    if (leftOut_ != 0) {
        context_.report(*firstLeftOut_, "a face cannot be drawn (" + firstFault_ + "): left out" +
                                            (leftOut_ == 1 ? std::string()
                                                           : " (" + std::to_string(leftOut_) + " of them in #" +
                                                                 std::to_string(shell.id) + ")"));
    }
    if (coarser_ != 0) {
        context_.report(*firstCoarser_, "a curved face needs more triangles than allowed (" +
                                            std::to_string(maxCurvedTriangles) + " for the item, " +
                                            std::to_string(tolerance_.maxTriangles) +
                                            " a face): drawn coarser than the chord rule" +
                                            (coarser_ == 1 ? std::string()
                                                           : " (" + std::to_string(coarser_) + " of them in #" +
                                                                 std::to_string(shell.id) + ")"));
    }
    if (mesh_.faceCount() == 0) {
        context_.report(shell, "the shell has no face that can be drawn: left out");
        return std::nullopt;
    }
    if (!mesh_.normals.empty()) {
        // Flat faces add no normals of their own, so the array may end short. Zero vectors bring
        // it back to one normal per index, the length at which mendShell carries normals along
        // instead of discarding them.
        mesh_.normals.resize(mesh_.indices.size(), Vector3{0, 0, 0});
    }
    finishShell(mesh_, solid, solid && edgesPairUp(mesh_), reader_, shell);
    // mesh_ is a member, so without the move it would be copied. The next call to readFaces
    // assigns a fresh mesh before using it.
    return std::move(mesh_);
}

} // namespace zet::ifc::geometry
