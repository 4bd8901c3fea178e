/*
 * Turns the planar faces of one shell into a Mesh in two passes over flat, reused buffers.
 * Gathering walks faces, bounds, loops and edges and stores only the file positions of the corner
 * points; mergePoints then rewrites those corners as mesh indices, and buildFaces cleans and
 * orients the loops and appends them to the mesh. The steps must run in that order, because
 * corners_ changes its meaning in between. One curved face or edge sends the whole shell to
 * AdvancedShellReader instead. A solid whose edges do not pair up is rebuilt once with equal
 * coordinates merged, before finishShell ends it.
 */
#include "Ifc/Geometry/Breps/ShellPrivate.h"
#include "Ifc/Geometry/Breps/AdvancedShellPrivate.h"
#include "Ifc/Geometry/Breps/MendPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Ifc/Geometry/VectorPrivate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace zet::ifc::geometry {

namespace {

// Marks a slot of remap_ whose instance has no number yet. Both markers sit at the top of the
// range, clear of the small indices that points get.
constexpr std::uint32_t unset = std::numeric_limits<std::uint32_t>::max();
// Stands in corners_ for a point whose coordinates could not be read. It is not an index, so it
// must be tested for before any look-up in points or in a remap table.
constexpr std::uint32_t unusable = unset - 1;

// A name the file has no number for becomes absentType, so the members of types_ can be compared
// without a check for presence.
std::uint32_t typeOf(StepFile const& file, std::string_view name)
{
    return file.typeNumber(name).value_or(absentType);
}

double lengthOf(Vector3 const& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// Adds nothing for a single fault, since the report already names that one; three faults in shell
// #120 give " (3 of them in #120)".
std::string inShell(std::size_t count, Entity const& shell)
{
    return count == 1 ? std::string() : " (" + std::to_string(count) + " of them in #" + std::to_string(shell.id) + ")";
}

} // namespace

ShellReader::ShellReader(GeometryReader& reader) : reader_(reader), context_(reader.context())
{
    StepFile const& file = context_.file;
    // Filled by position: the names must stay in the order in which Types declares its members, or
    // types would be swapped without an error.
    types_ = {typeOf(file, "IFCCLOSEDSHELL"),    typeOf(file, "IFCOPENSHELL"),    typeOf(file, "IFCCONNECTEDFACESET"),
              typeOf(file, "IFCFACE"),           typeOf(file, "IFCFACESURFACE"),  typeOf(file, "IFCADVANCEDFACE"),
              typeOf(file, "IFCFACEOUTERBOUND"), typeOf(file, "IFCFACEBOUND"),    typeOf(file, "IFCPOLYLOOP"),
              typeOf(file, "IFCEDGELOOP"),       typeOf(file, "IFCORIENTEDEDGE"), typeOf(file, "IFCEDGECURVE"),
              typeOf(file, "IFCEDGE"),           typeOf(file, "IFCVERTEXPOINT"),  typeOf(file, "IFCLINE"),
              typeOf(file, "IFCPOLYLINE"),       typeOf(file, "IFCPLANE")};
}

// Only an IfcClosedShell read for ShellUse::solid can come out closed; an open shell or plain face
// set takes the surface path even when a solid was asked for.
std::optional<Mesh> ShellReader::read(Entity const& shell, ShellUse use)
{
    // IfcConnectedFaceSet(CfsFaces) and its subtypes IfcClosedShell, IfcOpenShell
    if (shell.complex ||
        (shell.type != types_.closedShell && shell.type != types_.openShell && shell.type != types_.connectedFaceSet)) {
        context_.report(shell, "a shell of type " + context_.shownTypeName(shell) + " cannot be read here: left out");
        return std::nullopt;
    }
    return readFaces(shell, context_.list(shell, 0), use == ShellUse::solid && shell.type == types_.closedShell);
}

// The type of `owner` is not checked: it serves as the source of the references and as the subject
// of reports.
std::optional<Mesh> ShellReader::readSurface(Entity const& owner, std::span<Value const> faces)
{
    return readFaces(owner, faces, false);
}

std::optional<Mesh> ShellReader::readFaces(Entity const& shell, std::span<Value const> faces, bool solid)
{
    // The buffers outlive a shell, so all that gathering appends to is reset here. The two start
    // lists begin with 0 and hold one entry more than there are loops or faces, so that item i
    // spans [starts[i], starts[i + 1]).
    corners_.clear();
    loopStarts_.assign(1, 0);
    loops_.clear();
    faceStarts_.assign(1, 0);
    degenerate_ = {};
    curved_ = {};
    loops_.reserve(faces.size());
    faceStarts_.reserve(faces.size() + 1);
    corners_.reserve(faces.size() * 4);
    for (Value const& face : faces) {
        gatherFace(shell, face);
    }
    if (curved_.count != 0) {
        // Curved faces or edges: the whole shell is read by the reader of curved faces, so that the edges it cuts
        // into pieces are shared by the planar faces too.
        return AdvancedShellReader(reader_).readFaces(shell, faces, solid);
    }
    Mesh mesh;
    mergePoints(mesh);
    // Instances of equal coordinates are merged where it matters: always for surfaces, for a solid when its edges
    // do not pair up without (writers that share points mostly share the instances), so that most solids cost no
    // look-up of coordinates. Euler's formula tells ahead when they cannot: a closed surface of F faces with H
    // holes, E edges (half the corners) and V points has V <= E - F + H + 2.
    std::size_t const faceCount = faceStarts_.size() - 1;
    // Cannot wrap below zero: gatherFace records a face only when it has added at least one loop.
    std::size_t const holeCount = loops_.size() - faceCount;
    // A cube with shared instances has 24 corners, 6 faces and no holes, so the limit is 12 + 0 +
    // 2 - 6 = 8 and its 8 points pass without a merge; with four points of its own per face it has
    // 24 and is merged at once. The std::min keeps the unsigned subtraction from wrapping when
    // there are more faces than edges.
    if (!solid || mesh.points.size() > corners_.size() / 2 + holeCount + 2 - std::min(faceCount, corners_.size() / 2)) {
        mergeCoordinates(mesh);
    }
    buildFaces(mesh);
    bool closed = solid && edgesPairUp(mesh);
    // The order of the conditions matters: coordinates are compared only for a solid that did not
    // close, and the faces are rebuilt only when that merged something.
    if (solid && !closed && mergeCoordinates(mesh)) {
        // buildFaces meets the same loops again and would count the degenerate ones twice.
        degenerate_ = {};
        // Only the points are carried over. The faces already built use indices from before the
        // merge, and buildFaces appends to what the mesh holds.
        Mesh merged;
        merged.points = std::move(mesh.points);
        mesh = std::move(merged);
        buildFaces(mesh);
        closed = edgesPairUp(mesh);
    }
    if (degenerate_.count != 0) {
        context_.report(*degenerate_.first, "a loop with fewer than three distinct points bounds no area: left out" +
                                                inShell(degenerate_.count, shell));
    }
    // Comes after the report on degenerate loops, so that the cause is told before its result.
    if (mesh.faceCount() == 0) {
        context_.report(shell,
                        std::string(isShell(shell) ? "the shell" : "it") + " has no face that can be drawn: left out");
        return std::nullopt;
    }
    finishShell(mesh, solid, closed, reader_, shell);
    return mesh;
}

// Expects corners_ to hold mesh indices already, that is, after mergePoints. Merges the points in
// place and redirects the corners to them; faces built earlier are not touched, so on true the
// caller has to build them anew.
bool ShellReader::mergeCoordinates(Mesh& mesh)
{
    std::vector<std::uint32_t> const remap = mergeEqualPoints(mesh.points);
    if (remap.empty()) {
        return false;
    }
    for (std::uint32_t& corner : corners_) {
        corner = corner == unusable ? unusable : remap[corner];
    }
    return true;
}

// Chooses only the wording of a report, as readSurface may pass an owner that is a face or a
// representation.
bool ShellReader::isShell(Entity const& entity) const
{
    return !entity.complex && (entity.type == types_.closedShell || entity.type == types_.openShell ||
                               entity.type == types_.connectedFaceSet);
}

// Appends the loops of one face to the shared buffers. A bound that cannot be resolved is skipped
// and the rest of the face still gathered, while a loop that fails part-way is recorded as
// unusable.
void ShellReader::gatherFace(Entity const& shell, Value const& value)
{
    // IfcFace(Bounds); IfcFaceSurface / IfcAdvancedFace(Bounds, FaceSurface, SameSense)
    Entity const* const face = context_.referencedBy(
        shell, value, {types_.face, types_.faceSurface, types_.advancedFace}, "a face of the shell");
    if (face == nullptr) {
        return;
    }
    if (face->type != types_.face) {
        Entity const* const surface = context_.referenced(*face, 1, {}, "FaceSurface", false);
        if (surface == nullptr) {
            return;
        }
        // The bounds are not gathered, since one entry in curved_ makes readFaces drop these
        // buffers and read all faces again through the other reader. The plane of a planar face is
        // not read either: its loops alone place it.
        if (surface->type != types_.plane) {
            curved_.add(*face);
            return;
        }
    }
    std::size_t const firstLoop = loops_.size();
    for (Value const& boundValue : context_.list(*face, 0)) {
        // IfcFaceBound / IfcFaceOuterBound(Bound, Orientation)
        Entity const* const bound =
            context_.referencedBy(*face, boundValue, {types_.faceOuterBound, types_.faceBound}, "a bound of the face");
        if (bound == nullptr) {
            continue;
        }
        Entity const* const loop =
            context_.referenced(*bound, 0, {types_.polyLoop, types_.edgeLoop}, "the loop of the bound", false);
        if (loop == nullptr) {
            continue;
        }
        // Where this loop's corners begin, so that those pushed before a failure can be taken
        // back.
        auto const mark = static_cast<std::uint32_t>(corners_.size());
        bool usable = true;
        if (loop->type == types_.polyLoop) {
            usable = gatherPolyLoop(*loop);
        } else {
            // IfcEdgeLoop(EdgeList)
            for (Value const& edge : context_.list(*loop, 0)) {
                if (!gatherEdge(*loop, edge)) {
                    usable = false;
                    break;
                }
            }
        }
        if (!usable) {
            corners_.resize(mark);
        }
        // Done for an unusable loop too, with an empty range, so that loopStarts_ and loops_ stay
        // in step.
        loopStarts_.push_back(static_cast<std::uint32_t>(corners_.size()));
        loops_.push_back({context_.position(*bound), bound->type == types_.faceOuterBound,
                          context_.enumeration(*bound, 1) != "F", usable});
    }
    // A face without any recorded loop gets no entry, so faces here can be fewer than those listed
    // by the shell.
    if (loops_.size() != firstLoop) {
        faceStarts_.push_back(static_cast<std::uint32_t>(loops_.size()));
    }
}

// Pushes file positions, not coordinates. On false the corners pushed so far remain, and
// gatherFace cuts them off. Repeated corners are kept here and removed in buildFaces.
bool ShellReader::gatherPolyLoop(Entity const& loop)
{
    // IfcPolyLoop(Polygon)
    for (Value const& value : context_.list(loop, 0)) {
        Entity const* const point =
            context_.referencedBy(loop, value, {context_.types.cartesianPoint}, "a corner of the loop");
        if (point == nullptr) {
            return false;
        }
        corners_.push_back(context_.position(*point));
    }
    return true;
}

// `i` is the attribute of the edge to follow: 0 for its start, 1 for its end.
std::optional<std::uint32_t> ShellReader::vertexPoint(Entity const& edge, std::size_t i)
{
    // IfcVertexPoint(VertexGeometry)
    Entity const* const vertex = context_.referenced(edge, i, {types_.vertexPoint}, "a vertex of the edge", false);
    Entity const* const point = vertex == nullptr ? nullptr
                                                  : context_.referenced(*vertex, 0, {context_.types.cartesianPoint},
                                                                        "the point of the vertex", false);
    if (point == nullptr) {
        return std::nullopt;
    }
    return context_.position(*point);
}

// Appends the edge's points without its last, running as the loop does. They are collected in
// edgePoints_ from the edge's own start to its end first, and turned only when complete.
bool ShellReader::gatherEdge(Entity const& loop, Value const& value)
{
    // IfcOrientedEdge(EdgeStart*, EdgeEnd*, EdgeElement, Orientation); IfcEdge(EdgeStart, EdgeEnd);
    // IfcEdgeCurve(EdgeStart, EdgeEnd, EdgeGeometry, SameSense)
    Entity const* const oriented = context_.referencedBy(loop, value, {types_.orientedEdge}, "an edge of the loop");
    Entity const* const edge = oriented == nullptr ? nullptr
                                                   : context_.referenced(*oriented, 2, {types_.edgeCurve, types_.edge},
                                                                         "the edge element", false);
    if (edge == nullptr) {
        return false;
    }
    auto const start = vertexPoint(*edge, 0);
    auto const end = vertexPoint(*edge, 1);
    if (!start || !end) {
        return false;
    }
    edgePoints_.assign(1, *start);
    if (edge->type == types_.edgeCurve) {
        Entity const* const curve = context_.referenced(*edge, 2, {}, "the geometry of the edge", false);
        if (curve == nullptr) {
            return false;
        }
        if (curve->type == types_.polyline) {
            // Its inner corners lie between the vertices; its ends are the vertices themselves.
            std::span<Value const> const points = context_.list(*curve, 0);
            // Written as k + 1 < size because size - 1 would wrap for an empty list.
            for (std::size_t k = 1; k + 1 < points.size(); ++k) {
                Entity const* const point =
                    context_.referencedBy(*curve, points[k], {context_.types.cartesianPoint}, "a polyline point");
                if (point == nullptr) {
                    return false;
                }
                edgePoints_.push_back(context_.position(*point));
            }
            // SameSense F means the curve runs from the edge's end to its start, so the inner
            // points are turned. The end is not in the list yet and the start is skipped, so both
            // vertices keep their places: for A to B along a polyline B, q, p, A the list A, q, p
            // becomes A, p, q.
            if (context_.enumeration(*edge, 3) == "F") {
                std::reverse(edgePoints_.begin() + 1, edgePoints_.end());
            }
        } else if (curve->type != types_.line) {
            // Failing the loop loses nothing, as the whole shell is read again by the reader of
            // curved faces.
            curved_.add(*edge);
            return false;
        }
    }
    edgePoints_.push_back(*end);
    // Orientation turns the complete edge, vertices included, so it must follow the push of the
    // end: A, p, q, B becomes B, q, p, A, of which B, q, p go into the loop.
    if (context_.enumeration(*oriented, 3) == "F") {
        std::reverse(edgePoints_.begin(), edgePoints_.end());
    }
    // The end is the start of the next edge.
    corners_.insert(corners_.end(), edgePoints_.begin(), edgePoints_.end() - 1);
    return true;
}

// `position` indexes the file's entities, while the result is a mesh index or `unusable`. An
// unreadable point adds nothing to the mesh, and mergePoints calls this once per instance, so it
// is reported once however many loops share it.
std::uint32_t ShellReader::addPoint(std::uint32_t position, Mesh& mesh)
{
    Entity const& point = context_.file.entities[position];
    Vector3 p{};
    Value const* const coordinates = context_.attribute(point, 0);
    if (coordinates == nullptr || !context_.readVector(*coordinates, 2, p)) {
        context_.report(point, "a point without finite coordinates: the loops through it are left out");
        return unusable;
    }
    return mesh.addPoint(p);
}

// Rewrites corners_ in place from file positions to mesh indices, by way of a numbering of the
// distinct instances.
void ShellReader::mergePoints(Mesh& mesh)
{
    if (corners_.empty()) {
        return;
    }
    auto const [low, high] = std::minmax_element(corners_.begin(), corners_.end());
    std::uint32_t const first = *low;
    // Widened before the arithmetic, so that adding 1 cannot overflow 32 bits.
    std::size_t const span = std::size_t{*high} - first + 1;
    // Writers put a shell's points near each other, so a table over the span of their positions is small; a shell
    // whose points lie far apart in the file is looked up in its sorted positions instead.
    bool const dense = span <= 4 * corners_.size() + 4096;
    instances_.clear();
    if (dense) {
        remap_.assign(span, unset);
    } else {
        sortedPositions_.assign(corners_.begin(), corners_.end());
        std::sort(sortedPositions_.begin(), sortedPositions_.end());
        sortedPositions_.erase(std::unique(sortedPositions_.begin(), sortedPositions_.end()), sortedPositions_.end());
        remap_.assign(sortedPositions_.size(), unset);
    }
    // The distinct instances numbered in order of first use, then their coordinates read once each.
    std::uint32_t distinct = 0;
    // With corners 70, 50, 70, 60 the slots of the dense table are 20, 0, 20, 10; the corners
    // become 0, 1, 0, 2 and instances_ holds 70, 50, 60.
    for (std::uint32_t& corner : corners_) {
        std::size_t const slot =
            dense
                ? corner - first
                : static_cast<std::size_t>(std::lower_bound(sortedPositions_.begin(), sortedPositions_.end(), corner) -
                                           sortedPositions_.begin());
        if (remap_[slot] == unset) {
            remap_[slot] = distinct++;
            instances_.push_back(corner);
        }
        corner = remap_[slot];
    }
    mesh.points.reserve(distinct);
    // The numbers need a second step because unreadable points take no mesh index: if the middle
    // one of three fails, instances_ becomes 0, unusable, 1.
    for (std::uint32_t& instance : instances_) {
        instance = addPoint(instance, mesh);
    }
    for (std::uint32_t& corner : corners_) {
        corner = instances_[corner];
    }
}

// Appends the faces to `mesh` from corners_, which it leaves as it is, so that it can run again
// after a merge. Cleaning and turning happen on a copy of one face's loops in faceIndices_.
void ShellReader::buildFaces(Mesh& mesh)
{
    mesh.faceStarts.reserve(faceStarts_.size());
    mesh.faceSmooth.reserve(faceStarts_.size());
    mesh.loopStarts.reserve(loops_.size() + 1);
    mesh.indices.reserve(corners_.size());
    for (std::size_t f = 0; f + 1 < faceStarts_.size(); ++f) {
        faceIndices_.clear();
        faceLoopStarts_.assign(1, 0);
        faceNormals_.clear();
        faceLoops_.clear();
        for (std::uint32_t l = faceStarts_[f]; l < faceStarts_[f + 1]; ++l) {
            if (!loops_[l].usable) {
                continue;
            }
            std::size_t const mark = faceIndices_.size();
            bool usable = true;
            for (std::uint32_t c = loopStarts_[l]; c < loopStarts_[l + 1]; ++c) {
                std::uint32_t const index = corners_[c];
                // One unreadable point spoils the loop; leaving the corner out would change the
                // outline instead.
                usable = usable && index != unusable;
                // Skips a corner equal to the one before it. The test against `mark` keeps the
                // first corner from being compared with the last of the previous loop.
                if (faceIndices_.size() == mark || faceIndices_.back() != index) {
                    faceIndices_.push_back(index);
                }
            }
            // Drops a repeated closing corner, so 4, 7, 7, 9, 4 ends as 4, 7, 9. At least one
            // corner stays.
            while (faceIndices_.size() > mark + 1 && faceIndices_.back() == faceIndices_[mark]) {
                faceIndices_.pop_back();
            }
            std::span<std::uint32_t const> const loop(faceIndices_.data() + mark, faceIndices_.size() - mark);
            // An unusable loop may contain the marker, which must not index the points.
            Vector3 const normal = usable ? newellNormal(mesh.points, loop) : Vector3{0, 0, 0};
            // Negated so that a length that is not a number is refused as well as zero, which is
            // what collinear corners give.
            if (!usable || loop.size() < 3 || !(lengthOf(normal) > 0)) {
                // Loops through unreadable points were reported by addPoint and are not counted
                // here.
                if (usable) {
                    degenerate_.add(context_.file.entities[loops_[l].bound]);
                }
                faceIndices_.resize(mark);
                continue;
            }
            faceLoopStarts_.push_back(static_cast<std::uint32_t>(faceIndices_.size()));
            faceNormals_.push_back(normal);
            faceLoops_.push_back(l);
        }
        if (faceLoops_.empty()) {
            continue;
        }
        // The outer bound, else the bound of largest area.
        std::size_t outer = 0;
        // The first loop marked as outer wins. Only when none is marked does the second search
        // run, by the length of the normal, which grows with the area; equal areas keep the
        // earlier loop.
        bool marked = false;
        for (std::size_t k = 0; k < faceLoops_.size() && !marked; ++k) {
            marked = loops_[faceLoops_[k]].outer;
            outer = marked ? k : outer;
        }
        for (std::size_t k = 1; k < faceLoops_.size() && !marked; ++k) {
            outer = lengthOf(faceNormals_[k]) > lengthOf(faceNormals_[outer]) ? k : outer;
        }
        auto const loopAt = [&](std::size_t k) {
            return std::span<std::uint32_t>(faceIndices_.data() + faceLoopStarts_[k],
                                            faceLoopStarts_[k + 1] - faceLoopStarts_[k]);
        };
        Vector3 outerNormal = faceNormals_[outer];
        // The normal is turned together with the loop, because the holes below are compared with
        // it.
        if (!loops_[faceLoops_[outer]].forward) {
            std::span<std::uint32_t> const loop = loopAt(outer);
            std::reverse(loop.begin(), loop.end());
            outerNormal = {-outerNormal[0], -outerNormal[1], -outerNormal[2]};
        }
        mesh.beginFace();
        mesh.addLoop(loopAt(outer));
        for (std::size_t k = 0; k < faceLoops_.size(); ++k) {
            if (k == outer) {
                continue;
            }
            // Holes run against the outer loop whatever their Orientation says, as the mesh's faces need.
            std::span<std::uint32_t> const loop = loopAt(k);
            // Both normals come from the corners as now wound: an outer (0, 0, 8) and a hole (0,
            // 0, 2) give 16, so the hole is reversed, while (0, 0, -2) already runs against it.
            if (dot(faceNormals_[k], outerNormal) > 0) {
                std::reverse(loop.begin(), loop.end());
            }
            mesh.addLoop(loop);
        }
    }
}

} // namespace zet::ifc::geometry
