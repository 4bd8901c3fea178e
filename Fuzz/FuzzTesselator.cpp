// Tesselator::tesselate with Params (one Tesselator for several runs, a Params reused without being
// emptied), with Params and a TriangulatedFaceSetOpenGL, and with a whole PolygonalFaceSetOpenGL.
//
// Checks: a run's triangles index the input points and the points it created; a contour holding NaN
// fails the run without a report; contours within 1e100 always tessellate; a run with a report fails,
// and a report handler that throws never unwinds through GLU; a moved Tesselator works on, the
// moved-from one starts over; the face set destination stays consistent; the polygonal result
// starts with the input's vertex data, keeps exactly the lists that have one entry per vertex, indexes
// its vertices only, and gives created points (0, 0) as texture coordinate.

#include "FuzzSupport.h"

#include "Generate/Draw/Tesselator.h"

namespace zet::fuzz {
namespace {

using generate::draw::PolygonalFaceSetOpenGL;
using generate::draw::Tesselator;
using generate::draw::TexCoord;
using generate::draw::TriangulatedFaceSetOpenGL;
using math::_3d::Point;
using Contours = std::vector<std::vector<Point>>;

struct Case {
    bool tame = true;
    bool reports = true;
    Tolerances tolerances;
    Contours contours;
    std::uint8_t runs = 1;     ///< Params runs on one Tesselator, 1 to 3
    bool reuseParams = false;  ///< the later runs append to the first run's Params
    bool faceSetRun = true;    ///< also run with a TriangulatedFaceSetOpenGL destination
    PolygonalFaceSetOpenGL polygonal;
    bool throwingHandler = false; ///< the host's report handler throws
    bool move = false;            ///< the Tesselator is moved between runs, the moved-from one used again
};

template <typename Archive>
void visit(Archive& a, Case& c)
{
    a.flag(c.tame);
    a.setTame(c.tame);
    a.flag(c.reports);
    tolerances(a, c.tolerances);
    list(a, c.contours, 4, [&](std::vector<Point>& contour) {
        list(a, contour, 32, [&](Point& p) { point(a, p); });
    });
    a.byte(c.runs);
    a.flag(c.reuseParams);
    a.flag(c.faceSetRun);
    polygonalFaceSet(a, c.polygonal);
    a.flag(c.throwingHandler);
    a.flag(c.move);
}

bool holdsNaN(Contours const& contours)
{
    for (auto const& contour : contours) {
        for (auto const& p : contour) {
            if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) {
                return true;
            }
        }
    }
    return false;
}

// Coordinates whose products of two stay finite: GLU has no reason to fail on them.
bool moderate(Contours const& contours)
{
    for (auto const& contour : contours) {
        for (auto const& p : contour) {
            if (!(std::abs(p.x) <= kModerate && std::abs(p.y) <= kModerate && std::abs(p.z) <= kModerate)) {
                return false;
            }
        }
    }
    return true;
}

std::size_t pointCount(Contours const& contours)
{
    std::size_t n = 0;
    for (auto const& contour : contours) {
        n += contour.size();
    }
    return n;
}

// The triangles a run appended index its input points and the points it created. A run that created
// none leaves an earlier run's points in place, which only widens the bound.
void checkRun(Tesselator::Params const& params, std::size_t inputPoints, std::size_t firstNew)
{
    std::size_t const created = params.newPoints ? params.newPoints->size() : 0;
    for (std::size_t i = firstNew; i < params.triangles.size(); ++i) {
        for (auto const k : params.triangles[i]) {
            ZET_FUZZ_CHECK(k < inputPoints + created);
        }
    }
}

void runParams(Case const& c, ReportLog& log)
{
    Tesselator tesselator;
    std::size_t const inputPoints = pointCount(c.contours);
    bool const nan = holdsNaN(c.contours);
    std::optional<Tesselator::Params> kept;
    std::size_t const runs = 1 + c.runs % 3;
    for (std::size_t run = 0; run < runs; ++run) {
        Tesselator::Params fresh{c.contours, {}, {}};
        Tesselator::Params& params = c.reuseParams && kept ? *kept : fresh;
        std::size_t const trianglesBefore = params.triangles.size();
        log.clear();
        bool ok = false;
        try {
            ok = tesselator.tesselate(params);
        } catch (ThrownReport const&) {
            // This overload reports only from inside GLU's callbacks: nothing may come out through GLU.
            ZET_FUZZ_CHECK(false);
        }
        ZET_FUZZ_CHECK(params.triangles.size() >= trianglesBefore);
        if (nan) {
            // Never handed to GLU: the run fails as for a fault, without a report of its own.
            ZET_FUZZ_CHECK(!ok);
            ZET_FUZZ_CHECK(log.reports.empty());
        }
        if (moderate(c.contours)) {
            ZET_FUZZ_CHECK(ok && log.reports.empty());
        }
        if (!log.reports.empty()) {
            ZET_FUZZ_CHECK(!ok);
        }
        if (ok) {
            checkRun(params, inputPoints, trianglesBefore);
        }
        if (c.reuseParams && !kept) {
            kept.emplace(Tesselator::Params{c.contours, std::move(params.newPoints), std::move(params.triangles)});
        }
        if (c.move && run == 0) {
            // The GLU object moves along; the moved-from Tesselator starts over with one of its own.
            Tesselator moved(std::move(tesselator));
            Tesselator::Params again{c.contours, {}, {}};
            bool const movedOk = moved.tesselate(again);
            Tesselator::Params fromEmpty{c.contours, {}, {}};
            bool const emptyOk = tesselator.tesselate(fromEmpty);
            ZET_FUZZ_CHECK(movedOk == emptyOk && again.triangles == fromEmpty.triangles);
            tesselator = std::move(moved);
        }
    }

    if (c.faceSetRun) {
        TriangulatedFaceSetOpenGL faceSet;
        for (auto const& contour : c.contours) {
            faceSet.vertexData.vertices.insert(faceSet.vertexData.vertices.end(), contour.begin(), contour.end());
        }
        TriangulatedFaceSetOpenGL const before = faceSet;
        Tesselator::Params params{c.contours, {}, {}};
        log.clear();
        bool ok = false;
        try {
            ok = tesselator.tesselate(params, faceSet);
        } catch (ThrownReport const&) {
            // Only "Failed to tesselate polygon" reaches the host, after the run.
            ZET_FUZZ_CHECK(c.throwingHandler && !log.reports.empty());
        }
        if (ok) {
            checkTriangulated(faceSet);
            ZET_FUZZ_CHECK(faceSet.triangles == params.triangles);
        } else {
            // Left as it was, with one report "Failed to tesselate polygon".
            ZET_FUZZ_CHECK(faceSet.triangles.empty() && sameBits(faceSet.vertexData.vertices, before.vertexData.vertices));
            ZET_FUZZ_CHECK(!c.reports || log.countFrom("zet::generate::draw::Tesselator::tesselate") == 1);
        }
        if (nan) {
            ZET_FUZZ_CHECK(!ok);
        }
    }
}

void runPolygonal(Case const& c, ReportLog& log)
{
    PolygonalFaceSetOpenGL const& input = c.polygonal;
    Tesselator tesselator;
    log.clear();
    std::optional<TriangulatedFaceSetOpenGL> result;
    try {
        result = tesselator.tesselate(input);
    } catch (ThrownReport const&) {
        ZET_FUZZ_CHECK(c.throwingHandler);
        return;
    }
    if (!result) {
        return;
    }
    // A face that reads a vertex out of range is dropped with a report; faces of fewer than three
    // indices and no holes read nothing and go silently.
    bool const dropsFaces = std::any_of(input.faces.begin(), input.faces.end(), [&](auto const& face) {
        return (face.outerLoop.size() >= 3 || !face.innerLoops.empty()) && !inRange(face, input.vertices.size());
    });
    ZET_FUZZ_CHECK(!(dropsFaces && c.reports) || !log.reports.empty());
    TriangulatedFaceSetOpenGL const& r = *result;
    std::size_t const n = input.vertices.size();
    checkTriangulated(r);
    ZET_FUZZ_CHECK(r.vertexData.vertices.size() >= n);
    ZET_FUZZ_CHECK(std::equal(input.vertices.begin(), input.vertices.end(), r.vertexData.vertices.begin(),
                              [](auto const& a, auto const& b) { return sameBits(a, b); }));
    bool const normalsKept = !input.normals.empty() && input.normals.size() == n;
    ZET_FUZZ_CHECK(r.vertexData.normals.has_value() == normalsKept);
    bool const texCoordsKept = input.texCoords && input.texCoords->size() == n;
    ZET_FUZZ_CHECK(r.vertexData.texCoords.has_value() == texCoordsKept);
    if (texCoordsKept) {
        for (std::size_t i = n; i < r.vertexData.texCoords->size(); ++i) {
            ZET_FUZZ_CHECK(((*r.vertexData.texCoords)[i] == TexCoord{0, 0}));
        }
    }
    TriangulatedFaceSetOpenGL const fresh;
    ZET_FUZZ_CHECK(r.sharpEdges == fresh.sharpEdges && sameBits(r.referenceAxes, fresh.referenceAxes));
}

void run(Case const& c)
{
    ToleranceScope const scope(c.tolerances);
    auto& log = ReportLog::begin(c.reports, c.throwingHandler);
    runParams(c, log);
    runPolygonal(c, log);
}

Contours squareWithHole()
{
    return {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}};
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;

    Case hole;
    hole.contours = squareWithHole();
    hole.polygonal.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}};
    hole.polygonal.faces = {generate::draw::PolygonFace({0, 1, 2, 3}, std::vector<std::vector<std::uint32_t>>{{4, 5, 6, 7}})};
    hole.polygonal.texCoords = std::vector<TexCoord>(8);
    hole.move = true;
    out.push_back(encode(hole));

    // A straight run, a bow tie that makes GLU create a point, a pentagon, a concave quadrilateral.
    Case shapes;
    shapes.runs = 2;
    shapes.reuseParams = true;
    shapes.contours = {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}};
    shapes.polygonal.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {3, 1, 0}, {1.5, 0.5, 0}};
    shapes.polygonal.normals = std::vector<math::_3d::Vector>(6, math::_3d::Vector{0, 0, 1});
    shapes.polygonal.faces = {generate::draw::PolygonFace({0, 1, 2, 3}), generate::draw::PolygonFace({0, 1, 4, 3, 2}),
                              generate::draw::PolygonFace({0, 1, 3, 5}), generate::draw::PolygonFace({4, 5, 0}),
                              generate::draw::PolygonFace({0, 1})};
    out.push_back(encode(shapes));

    Case crossing;
    crossing.contours = {{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, {{0, 1, 0}, {3, 1, 0}, {3, 1.5, 0}}};
    crossing.polygonal.vertices = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {1, 3, 0}};
    crossing.polygonal.faces = {generate::draw::PolygonFace({0, 1, 2, 3, 4})};
    crossing.polygonal.texCoords = std::vector<TexCoord>(5);
    out.push_back(encode(crossing));

    // NaN, infinite and huge coordinates, and faces with indices out of range.
    Case wild;
    wild.tame = false;
    double const nan = std::numeric_limits<double>::quiet_NaN();
    double const inf = std::numeric_limits<double>::infinity();
    wild.contours = {{{0, 0, 0}, {nan, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1e300, 0, 0}, {0, 1e300, 0}, {-1e300, 0, 0}}};
    wild.polygonal.vertices = {{0, 0, 0}, {1, 0, 0}, {inf, 1, 0}, {0, 1, 0}, {0.5, nan, 0}};
    wild.polygonal.faces = {generate::draw::PolygonFace({0, 1, 2, 3, 4}), generate::draw::PolygonFace({0, 1, 9}),
                            generate::draw::PolygonFace({0, 1, 2, 0xFFFFFFFFU})};
    wild.throwingHandler = true;
    out.push_back(encode(wild));

    // Huge but not too large for GLU: its own arithmetic overflows on such polygons.
    Case huge;
    huge.tame = false;
    huge.contours = {{{0, 0, 0}, {1e150, 0, 0}, {1e150, 1e150, 0}, {1e100, 1e150, 1e50}, {0, 1e150, 0}},
                     {{1e100, 1e100, 0}, {1e100, 1e-150, 0}, {1e50, 1e100, 0}}};
    huge.polygonal.vertices = {{0, 0, 0}, {1e150, 0, 0}, {1e150, 1e150, 0}, {-1e150, 1e150, 0}, {1e100, 1, 1e100}};
    huge.polygonal.faces = {generate::draw::PolygonFace({0, 1, 2, 3, 4}), generate::draw::PolygonFace({0, 2, 1, 3})};
    out.push_back(encode(huge));
    return out;
}

} // namespace zet::fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    zet::fuzz::FuzzInput in(data, size);
    zet::fuzz::Case c;
    visit(in, c);
    zet::fuzz::run(c);
    return 0;
}
