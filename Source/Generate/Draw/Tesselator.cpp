#include "Generate/Draw/Tesselator.h"

#include "Core/Assert/Report.h"
#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/Epsilon.h"
#include "Generate/Draw/OpenGLTesselatorPrivate.h"

#include <GL/glu.h>
#include <cmath>
#include <cstddef>
#include <cstdint>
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

// The unit vector where there is one; the vector itself otherwise.
Vector comparable(Vector const& v)
{
    return v.normalized().value_or(v);
}

// Tolerant equality with the coordinate tolerance capped at 0.0001: a coarse host tolerance would take
// visibly different directions for one. The cap holds only for this comparison.
bool equalWithinLoweredTolerance(Vector const& a, Vector const& b)
{
    auto const lowered = Epsilon::Scope::lowered(&Epsilon::coordinate, 0.0001);
    return a.isEqual(b);
}

bool holdsNaN(std::vector<std::vector<Point>> const& contours)
{
    for (auto const& contour : contours) {
        for (Point const& p : contour) {
            if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
                return true;
            }
        }
    }
    return false;
}

// Hands the contour to GLU, leaving out points inside straight runs; every point still uses up its number.
void passContour(GLUtesselator* tess, std::vector<Point> const& contour, std::uint64_t& number)
{
    std::size_t const n = contour.size();
    Vector previous;
    for (std::size_t i = 0; i < n; ++i, ++number) {
        Point const& p = contour[i];
        bool pass = true;
        if (i + 1 < n) {
            Vector const d = contour[i + 1] - p;
            if (i > 0) {
                pass = !equalWithinLoweredTolerance(comparable(previous), comparable(d));
            }
            previous = d;
        }
        if (pass) {
            // GLU copies the coordinates and never writes through the pointer.
            gluTessVertex(tess, const_cast<GLdouble*>(&p.x), asVertexData(number));
        }
    }
}

void run(OpenGLTesselator& record, std::vector<std::vector<Point>> const& contours)
{
    GLUtesselator* const tess = record.gluTess;
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, nullptr);

    std::uint64_t pointCount = 0;
    for (auto const& contour : contours) {
        pointCount += contour.size();
    }
    record.inputPointCount = pointCount;
    record.primitiveType = glPrimitive::triangles;
    record.pendingCount = 0;
    record.stripVertexCount = 0;
    record.newPoints.clear();

    // GLU lets NaN through its coordinate checks and can crash on it while finishing the polygon.
    if (holdsNaN(contours)) {
        record.failed = true;
        return;
    }

    gluTessBeginPolygon(tess, &record);
    std::uint64_t number = 0;
    for (auto const& contour : contours) {
        gluTessBeginContour(tess);
        passContour(tess, contour, number);
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
}

// Buffers reused across the faces of one call, so that faces through GLU allocate nothing once warm.
struct FaceScratch {
    std::vector<std::vector<Point>> contours;
    // Contours dropped when a face has fewer loops than the one before, kept for their storage.
    std::vector<std::vector<Point>> spareContours;
    // The vertex index of each input point, by tessellation index.
    std::vector<std::uint32_t> vertexOf;
    Tesselator::Params params{contours};

    void useContourCount(std::size_t count)
    {
        while (contours.size() > count) {
            spareContours.push_back(std::move(contours.back()));
            contours.pop_back();
        }
        while (contours.size() < count) {
            if (spareContours.empty()) {
                contours.emplace_back();
            } else {
                contours.push_back(std::move(spareContours.back()));
                spareContours.pop_back();
            }
        }
    }
};

bool refersToExistingVertices(PolygonFace const& face, std::size_t vertexCount)
{
    auto const inRange = [vertexCount](std::vector<std::uint32_t> const& loop) {
        for (std::uint32_t const index : loop) {
            if (index >= vertexCount) {
                return false;
            }
        }
        return true;
    };
    if (!inRange(face.outerLoop)) {
        return false;
    }
    for (auto const& loop : face.innerLoops) {
        if (!inRange(loop)) {
            return false;
        }
    }
    return true;
}

void appendQuadrilateral(std::vector<std::uint32_t> const& o, std::vector<Point> const& vertices,
                         std::vector<std::array<std::uint32_t, 3>>& triangles)
{
    Point const& a = vertices[o[0]];
    Point const& b = vertices[o[1]];
    Point const& c = vertices[o[2]];
    Point const& d = vertices[o[3]];
    Vector const s = comparable((b - a).cross(c - a));
    Vector const t = comparable((c - a).cross(d - a));
    // Halves along a-c that face opposite ways mean a-c lies outside: split along b-d instead.
    if (equalWithinLoweredTolerance(s, -t)) {
        triangles.push_back({o[1], o[2], o[3]});
        triangles.push_back({o[1], o[3], o[0]});
    } else {
        triangles.push_back({o[0], o[1], o[2]});
        triangles.push_back({o[2], o[3], o[0]});
    }
}

bool tesselateFace(Tesselator& tesselator, PolygonFace const& face, PolygonalFaceSetOpenGL const& input,
                   TriangulatedFaceSetOpenGL& result, FaceScratch& scratch)
{
    scratch.useContourCount(1 + face.innerLoops.size());
    scratch.vertexOf.clear();
    auto const fill = [&](std::vector<Point>& contour, std::vector<std::uint32_t> const& loop) {
        contour.clear();
        for (std::uint32_t const index : loop) {
            contour.push_back(input.vertices[index]);
            scratch.vertexOf.push_back(index);
        }
    };
    fill(scratch.contours[0], face.outerLoop);
    for (std::size_t i = 0; i < face.innerLoops.size(); ++i) {
        fill(scratch.contours[i + 1], face.innerLoops[i]);
    }

    Tesselator::Params& params = scratch.params;
    params.triangles.clear();
    // Kept present and emptied rather than reset, to keep its storage: a run that creates no point leaves
    // it empty, one that does fills it.
    if (params.newPoints) {
        params.newPoints->clear();
    }
    if (!tesselator.tesselate(params)) {
        ZET_REPORT("Failed to tesselate polygon", "zet::generate::draw::Tesselator::tesselate");
        return false;
    }

    VertexData& data = result.vertexData;
    auto const base = static_cast<std::uint32_t>(data.vertices.size());
    auto const inputCount = static_cast<std::uint32_t>(scratch.vertexOf.size());
    for (auto const& triangle : params.triangles) {
        std::array<std::uint32_t, 3> mapped{};
        for (std::size_t i = 0; i < 3; ++i) {
            std::uint32_t const k = triangle[i];
            mapped[i] = k < inputCount ? scratch.vertexOf[k] : base + (k - inputCount);
        }
        result.triangles.push_back(mapped);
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
        normal = comparable(normal);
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
    if (!tesselator_) {
        // Moved from: start over with a record of its own.
        tesselator_ = std::make_unique<OpenGLTesselator>();
    }
    OpenGLTesselator& record = *tesselator_;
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
    run(record, params.contours);
    record.params = nullptr;

    if (!record.newPoints.empty()) {
        params.newPoints = record.newPoints;
    }
    return !record.failed;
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
    FaceScratch scratch;
    for (PolygonFace const& face : faceSet.faces) {
        std::vector<std::uint32_t> const& outer = face.outerLoop;
        bool const throughGlu = !face.innerLoops.empty() || outer.size() > 4;
        if (!throughGlu && outer.size() < 3) {
            continue;
        }
        if (!refersToExistingVertices(face, vertexCount)) {
            ZET_REPORT("Face refers to a vertex that does not exist; face skipped",
                       "zet::generate::draw::Tesselator::tesselate");
            continue;
        }
        if (throughGlu) {
            if (!tesselateFace(*this, face, faceSet, result, scratch)) {
                return std::nullopt;
            }
        } else if (outer.size() == 3) {
            result.triangles.push_back({outer[0], outer[1], outer[2]});
        } else {
            appendQuadrilateral(outer, faceSet.vertices, result.triangles);
        }
    }
    return result;
}

} // namespace zet::generate::draw
