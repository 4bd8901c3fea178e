#include "Generate/Draw/Tesselator.h"

#include "Core/Assert/Report.h"
#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/3D/VectorRulesPrivate.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/OpenGLTesselatorPrivate.h"

#include <GL/glu.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

using zet::generate::draw::OpenGLTesselator;

// GLU calls these from C frames, so no exception may leave them: one that would is caught, and the run
// is marked failed and faulted, after which the rest of the run is ignored. This stands in for the
// structured-exception guard other platforms put around gluTessEndPolygon.
extern "C" {

static void GLAPIENTRY zetTessBegin(GLenum type, void* polygonData) noexcept
{
    auto* const record = static_cast<OpenGLTesselator*>(polygonData);
    if (record != nullptr && !record->faulted) {
        record->begin(type);
    }
}

static void GLAPIENTRY zetTessVertex(void* vertexData, void* polygonData) noexcept
{
    auto* const record = static_cast<OpenGLTesselator*>(polygonData);
    if (record == nullptr || record->faulted) {
        return;
    }
    try {
        record->vertex(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(vertexData)));
    } catch (...) {
        record->failed = record->faulted = true;
    }
}

static void GLAPIENTRY zetTessCombine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4],
                                      void** outData, void* polygonData) noexcept
{
    auto* const record = static_cast<OpenGLTesselator*>(polygonData);
    if (record == nullptr) {
        return;
    }
    if (!record->faulted) {
        try {
            *outData = reinterpret_cast<void*>(
                static_cast<std::uintptr_t>(record->combine({coords[0], coords[1], coords[2]})));
            return;
        } catch (...) {
            record->failed = record->faulted = true;
        }
    }
    // The run is lost, but GLU still wants non-null vertex data to carry on with; any index will do.
    *outData = reinterpret_cast<void*>(static_cast<std::uintptr_t>(record->inputPointCount));
}

static void GLAPIENTRY zetTessEnd(void* polygonData) noexcept
{
    auto* const record = static_cast<OpenGLTesselator*>(polygonData);
    if (record != nullptr && !record->faulted) {
        record->end();
    }
}

static void GLAPIENTRY zetTessError(GLenum code, void* polygonData) noexcept
{
    auto* const record = static_cast<OpenGLTesselator*>(polygonData);
    if (record == nullptr || record->faulted) {
        return;
    }
    try {
        record->error(code);
    } catch (...) {
        // The host's report handler threw, or the message could not be built.
        record->failed = record->faulted = true;
    }
}

} // extern "C"

namespace zet::generate::draw {

using math::Epsilon;
using math::_3d::Point;
using math::_3d::Vector;

void OpenGLTesselator::error(std::uint32_t code)
{
    if (code == 0) {
        return;
    }
    failed = true;
    ZET_REPORT_WITH(
        [code] {
            std::string message = "ZetOpenGLVisitor::vError: OpenGL tesselation error: ";
            // GLU answers null for codes it does not know.
            if (GLubyte const* text = gluErrorString(code)) {
                message += reinterpret_cast<char const*>(text);
            }
            return message;
        },
        "zet::generate::draw::OpenGLTesselator::error");
}

namespace {

// Points go to gluTessVertex in place, as its array of three doubles.
static_assert(std::is_standard_layout_v<Point> && sizeof(Point) == 3 * sizeof(GLdouble));

void* asVertexData(std::uint64_t index)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(index));
}

void registerCallbacks(GLUtesselator* tess)
{
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&zetTessBegin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&zetTessVertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(&zetTessCombine));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(&zetTessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(&zetTessError));
}

void deleteGluObject(OpenGLTesselator* record)
{
    if (record != nullptr && record->gluTess != nullptr) {
        gluDeleteTess(record->gluTess);
        record->gluTess = nullptr;
    }
}

// The calls below take the calling thread's tolerance record, fetched once per public call, and read
// its fields at every use.

// The unit vector where there is one; the vector itself otherwise.
Vector comparable(Vector const& v, Epsilon& tolerances)
{
    return math::_3d::normalizedWithin(v, tolerances.length).value_or(v);
}

// The cap on the coordinate tolerance of the direction comparisons: a coarse host tolerance would take
// visibly different directions for one.
constexpr double directionToleranceCeiling = 0.0001;

// Tolerant equality with the coordinate tolerance lowered to 0.0001 for this comparison alone, through
// the scope, so that it is restored on every way out before any host code can run.
bool equalWithinLoweredTolerance(Vector const& a, Vector const& b, Epsilon& tolerances)
{
    auto const lowered = Epsilon::Scope::lowered(tolerances, &Epsilon::coordinate, directionToleranceCeiling);
    return math::_3d::isEqualWithin(a, b, tolerances.coordinate);
}

// Whether a vector of the given squared length can be normalised under `lengthTolerance`, shown without
// taking the root: the squared length is finite, not tiny, and above four times the squared tolerance, so
// the root is clearly above the tolerance. False only means "not shown".
bool surelyNormalizable(double squaredLength, double lengthTolerance)
{
    return squaredLength <= std::numeric_limits<double>::max() && squaredLength >= 1e-200 &&
           squaredLength > 4.0 * lengthTolerance * lengthTolerance;
}

// Whether the comparable forms of a and b (squared lengths aa and bb) certainly differ by more than the
// lowered tolerance, decided cheaply: true when a and b are more than 45 degrees apart and one of them can
// be normalised. Then the compared difference is u - v, u a unit vector and v a positive multiple of the
// other vector, and |u - v|^2 = 1 + |v|^2 - 2 |v| cos >= 1 + |v|^2 - 1.42 |v| >= 0.49, so some component
// of it exceeds 0.4, far above the lowered tolerance (never more than 0.0001). False means "use the full
// rule".
bool clearlyApart(Vector const& a, double aa, Vector const& b, double bb, double lengthTolerance)
{
    double const dot = a.dot(b);
    bool const wide = dot <= 0.0 || dot * dot < 0.5 * aa * bb;
    return wide && (surelyNormalizable(aa, lengthTolerance) || surelyNormalizable(bb, lengthTolerance));
}

bool isNaNPoint(Point const& p)
{
    return std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z);
}

// The contours of a run as the driver reads them. A run over the host's contours reads them as they are
// and numbers their points by tessellation index. A run over a face of a set reads the face's loops, each
// point in place in the set's vertex list, and numbers them by their vertex indices, the created points
// from the result's vertex count on: its triangles come out in the result's own vertex indices, the same
// ones the tessellation indices would be mapped to.
struct ContourList {
    std::vector<std::vector<Point>> const& contours;

    // One contour; a point's number is the running count.
    struct Contour {
        std::vector<Point> const& points;
        [[nodiscard]] std::size_t size() const { return points.size(); }
        [[nodiscard]] Point const& point(std::size_t i) const { return points[i]; }
        [[nodiscard]] std::uint64_t number(std::size_t /*i*/, std::uint64_t running) const { return running; }
    };

    [[nodiscard]] std::size_t count() const { return contours.size(); }
    [[nodiscard]] Contour contour(std::size_t c) const { return {contours[c]}; }
    // The number of the first created point: the number of input points.
    [[nodiscard]] std::uint64_t firstNewNumber() const
    {
        std::uint64_t pointCount = 0;
        for (auto const& contour : contours) {
            pointCount += contour.size();
        }
        return pointCount;
    }
    [[nodiscard]] bool holdsNaN() const
    {
        for (auto const& contour : contours) {
            for (Point const& p : contour) {
                if (isNaNPoint(p)) {
                    return true;
                }
            }
        }
        return false;
    }
};

// A face's points are scanned once, for the range of its indices and for NaN together (scanFace).
struct FaceLoops {
    PolygonFace const& face;
    std::vector<Point> const& vertices;
    bool withNaN;
    // The result's vertex count when the face starts, in 32 bits as every vertex index.
    std::uint32_t base;

    // One loop; a point's number is its vertex index.
    struct Contour {
        std::vector<std::uint32_t> const& loop;
        std::vector<Point> const& vertices;
        [[nodiscard]] std::size_t size() const { return loop.size(); }
        [[nodiscard]] Point const& point(std::size_t i) const { return vertices[loop[i]]; }
        [[nodiscard]] std::uint64_t number(std::size_t i, std::uint64_t /*running*/) const { return loop[i]; }
    };

    [[nodiscard]] std::size_t count() const { return 1 + face.innerLoops.size(); }
    [[nodiscard]] Contour contour(std::size_t c) const
    {
        return {c == 0 ? face.outerLoop : face.innerLoops[c - 1], vertices};
    }
    [[nodiscard]] bool holdsNaN() const { return withNaN; }
    [[nodiscard]] std::uint64_t firstNewNumber() const { return base; }
};

// Hands a contour to GLU, leaving out points inside straight runs; every point still uses up its number.
template <typename Contour>
void passContour(OpenGLTesselator& record, Contour const& contour, std::uint64_t& number, Epsilon& tolerances)
{
    std::size_t const n = contour.size();
    Vector previous;
    double previousSquared = 0.0;
    for (std::size_t i = 0; i < n; ++i, ++number) {
        Point const& p = contour.point(i);
        bool pass = true;
        if (i + 1 < n) {
            Vector const d = contour.point(i + 1) - p;
            double const dSquared = d.dot(d);
            // Corners that clearly turn are passed without normalising either direction.
            if (i > 0 && !clearlyApart(previous, previousSquared, d, dSquared, tolerances.length)) {
                pass = !equalWithinLoweredTolerance(comparable(previous, tolerances), comparable(d, tolerances),
                                                    tolerances);
            }
            previous = d;
            previousSquared = dSquared;
        }
        if (pass) {
            // GLU copies the coordinates and never writes through the pointer.
            gluTessVertex(record.gluTess, const_cast<GLdouble*>(&p.x), asVertexData(contour.number(i, number)));
        }
    }
}

template <typename Contours>
void run(OpenGLTesselator& record, Contours const& contours, Epsilon& tolerances)
{
    GLUtesselator* const tess = record.gluTess;
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, nullptr);

    record.inputPointCount = contours.firstNewNumber();
    record.primitiveType = glPrimitive::triangles;
    record.pendingCount = 0;
    record.stripVertexCount = 0;
    record.newPoints.clear();

    // GLU lets NaN through its coordinate checks and can crash on it while finishing the polygon.
    if (contours.holdsNaN()) {
        record.failed = true;
        return;
    }

    gluTessBeginPolygon(tess, &record);
    std::uint64_t number = 0;
    for (std::size_t c = 0; c < contours.count(); ++c) {
        gluTessBeginContour(tess);
        passContour(record, contours.contour(c), number, tolerances);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

// One run on the record held by `slot`, its triangles appended to the Params' and its created points
// copied there. A moved-from Tesselator starts over with a record of its own.
template <typename Contours>
bool runOn(std::unique_ptr<OpenGLTesselator>& slot, Tesselator::Params& params, Contours const& contours,
           Epsilon& tolerances)
{
    if (!slot) {
        slot = std::make_unique<OpenGLTesselator>();
    }
    OpenGLTesselator& record = *slot;
    if (record.gluTess == nullptr) {
        record.gluTess = gluNewTess();
        if (record.gluTess == nullptr) {
            return false;
        }
        registerCallbacks(record.gluTess);
    }
    record.params = &params;
    record.failed = false;
    record.faulted = false;
    run(record, contours, tolerances);
    record.params = nullptr;

    if (!record.newPoints.empty()) {
        params.newPoints = record.newPoints;
    }
    return !record.failed;
}

// What one pass over a face's indices finds: whether all name existing vertices, and whether one of those
// holds a NaN coordinate.
struct FaceScan {
    bool inRange = true;
    bool withNaN = false;
};

FaceScan scanFace(PolygonFace const& face, std::vector<Point> const& vertices)
{
    FaceScan scan;
    std::size_t const vertexCount = vertices.size();
    auto const visit = [&](std::vector<std::uint32_t> const& loop) {
        for (std::uint32_t const index : loop) {
            if (index >= vertexCount) {
                return false;
            }
            scan.withNaN = scan.withNaN || isNaNPoint(vertices[index]);
        }
        return true;
    };
    scan.inRange = visit(face.outerLoop);
    for (std::size_t i = 0; scan.inRange && i < face.innerLoops.size(); ++i) {
        scan.inRange = visit(face.innerLoops[i]);
    }
    return scan;
}

// Whether every index of a triangle's or quadrilateral's outline names an existing vertex.
bool allBelow(std::vector<std::uint32_t> const& outline, std::size_t vertexCount)
{
    bool below = outline[0] < vertexCount && outline[1] < vertexCount && outline[2] < vertexCount;
    return outline.size() == 3 ? below : below && outline[3] < vertexCount;
}

// Whether the halves of a quadrilateral along a-c, of normals s and t, face opposite ways: their comparable
// forms, s and the negated t, are equal within the lowered tolerance.
bool faceOppositeWays(Vector const& s, Vector const& t, Epsilon& tolerances)
{
    // Halves that clearly do not face opposite ways are decided without normalising: nearly every
    // quadrilateral, convex or not.
    Vector const u = -t;
    if (clearlyApart(s, s.dot(s), u, u.dot(u), tolerances.length)) {
        return false;
    }
    return equalWithinLoweredTolerance(comparable(s, tolerances), -comparable(t, tolerances), tolerances);
}

void appendQuadrilateral(std::vector<std::uint32_t> const& o, std::vector<Point> const& vertices,
                         std::vector<std::array<std::uint32_t, 3>>& triangles, Epsilon& tolerances)
{
    Point const& a = vertices[o[0]];
    Point const& b = vertices[o[1]];
    Point const& c = vertices[o[2]];
    Point const& d = vertices[o[3]];
    // Halves along a-c that face opposite ways mean a-c lies outside: split along b-d instead.
    if (faceOppositeWays((b - a).cross(c - a), (c - a).cross(d - a), tolerances)) {
        triangles.push_back({o[1], o[2], o[3]});
        triangles.push_back({o[1], o[3], o[0]});
    } else {
        triangles.push_back({o[0], o[1], o[2]});
        triangles.push_back({o[2], o[3], o[0]});
    }
}

// The faces of a set go through GLU with their points read in place; the Params only receives the
// triangles and created points of each face, its own contour list stays empty.
bool tesselateFace(std::unique_ptr<OpenGLTesselator>& tesselator, PolygonFace const& face, bool withNaN,
                   PolygonalFaceSetOpenGL const& input, TriangulatedFaceSetOpenGL& result, Tesselator::Params& params,
                   Epsilon& tolerances)
{
    // Kept present and emptied rather than reset, to keep its storage: a run that creates no point leaves
    // it empty, one that does fills it.
    if (params.newPoints) {
        params.newPoints->clear();
    }
    VertexData& data = result.vertexData;
    auto const base = static_cast<std::uint32_t>(data.vertices.size());
    // The run appends its triangles, already in the result's vertex indices, straight to the result's
    // list; on failure the whole result is dropped.
    params.triangles.swap(result.triangles);
    bool const done = runOn(tesselator, params, FaceLoops{face, input.vertices, withNaN, base}, tolerances);
    params.triangles.swap(result.triangles);
    if (!done) {
        ZET_REPORT("Failed to tesselate polygon", "zet::generate::draw::Tesselator::tesselate");
        return false;
    }

    if (!params.newPoints || params.newPoints->empty()) {
        return true;
    }
    std::vector<Point> const& created = *params.newPoints;
    Vector normal;
    if (data.normals) {
        for (std::uint32_t const index : face.outerLoop) {
            normal += input.normals[index];
        }
        normal = comparable(normal, tolerances);
    }
    if (data.texCoords) {
        ZET_REPORT("Texture coordinates not generated for new points (0, 0) will be used",
                   "zet::generate::draw::Tesselator::tesselate");
    }
    for (Point const& point : created) {
        if (data.texCoords) {
            data.texCoords->push_back(TexCoord{0.0f, 0.0f});
        }
        if (data.normals) {
            data.normals->push_back(normal);
        }
        data.vertices.push_back(point);
    }
    return true;
}

std::size_t expectedTriangleCount(std::vector<PolygonFace> const& faces)
{
    std::size_t count = 0;
    for (PolygonFace const& face : faces) {
        std::size_t corners = face.outerLoop.size();
        for (auto const& loop : face.innerLoops) {
            corners += loop.size() + 2;
        }
        count += corners >= 3 ? corners - 2 : 0;
    }
    return count;
}

} // namespace

Tesselator::Tesselator() : tesselator_(std::make_unique<OpenGLTesselator>()) {}

Tesselator::~Tesselator()
{
    deleteGluObject(tesselator_.get());
}

Tesselator::Tesselator(Tesselator&&) noexcept = default;

Tesselator& Tesselator::operator=(Tesselator&& other) noexcept
{
    if (this != &other) {
        deleteGluObject(tesselator_.get());
        tesselator_ = std::move(other.tesselator_);
    }
    return *this;
}

bool Tesselator::tesselate(Params& params)
{
    return runOn(tesselator_, params, ContourList{params.contours}, Epsilon::current());
}

bool Tesselator::tesselate(Params& params, TriangulatedFaceSetOpenGL& faceSet)
{
    if (!tesselate(params)) {
        ZET_REPORT("Failed to tesselate polygon", "zet::generate::draw::Tesselator::tesselate");
        return false;
    }
    faceSet.triangles.insert(faceSet.triangles.end(), params.triangles.begin(), params.triangles.end());
    if (params.newPoints) {
        auto& vertices = faceSet.vertexData.vertices;
        vertices.insert(vertices.end(), params.newPoints->begin(), params.newPoints->end());
    }
    return true;
}

std::optional<TriangulatedFaceSetOpenGL> Tesselator::tesselate(PolygonalFaceSetOpenGL const& faceSet)
{
    TriangulatedFaceSetOpenGL result;
    std::optional<std::vector<Vector>> normals;
    if (!faceSet.normals.empty()) {
        normals = faceSet.normals;
    }
    result.vertexData.setVertexData(std::vector<Point>(faceSet.vertices), std::move(normals), faceSet.texCoords);
    result.triangles.reserve(expectedTriangleCount(faceSet.faces));

    // Positions, and normals where the result holds them (then one per vertex), are read at face indices.
    std::size_t const vertexCount = faceSet.vertices.size();
    Epsilon& tolerances = Epsilon::current();
    // One Params for all faces, so that faces through GLU allocate nothing once warm.
    std::vector<std::vector<Point>> const noContours;
    Params params{noContours};
    for (PolygonFace const& face : faceSet.faces) {
        std::vector<std::uint32_t> const& outer = face.outerLoop;
        bool const throughGlu = !face.innerLoops.empty() || outer.size() > 4;
        if (!throughGlu && outer.size() < 3) {
            continue;
        }
        FaceScan const scan = throughGlu ? scanFace(face, faceSet.vertices) : FaceScan{allBelow(outer, vertexCount)};
        if (!scan.inRange) {
            ZET_REPORT("Face refers to a vertex that does not exist; face skipped",
                       "zet::generate::draw::Tesselator::tesselate");
            continue;
        }
        if (throughGlu) {
            if (!tesselateFace(tesselator_, face, scan.withNaN, faceSet, result, params, tolerances)) {
                return std::nullopt;
            }
        } else if (outer.size() == 3) {
            result.triangles.push_back({outer[0], outer[1], outer[2]});
        } else {
            appendQuadrilateral(outer, faceSet.vertices, result.triangles, tolerances);
        }
    }
    return result;
}

} // namespace zet::generate::draw
