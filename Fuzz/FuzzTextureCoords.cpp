// Texture coordinates: planar (points, both set types, from a matrix and from a texture frame),
// cylindrical (point, points, both set types, the generator of cylinder vertices, the transformer),
// scale-to-fit, the polygon texture matrix, and wrapping; PolygonalFaceSetOpenGL::transform with the
// cylindrical transformer installed; and, on the same 2D points, the polygon orientation predicates.
//
// Checks: one coordinate per point or vertex; "Texture coords already set" exactly when it applies;
// wrapping keeps exactly the faces of three or more indices in range, one vertex and one coordinate per
// loop entry, no normals; the transformer answers absent without coordinates and throws "invalid vector
// subscript" exactly when there are more normals than coordinates. For moderate input (every real
// finite and within 1e100) every coordinate and every matrix value that comes out is finite.

#include "FuzzSupport.h"

#include "Generate/Draw/DrawHelperFunctions.h"
#include "Generate/Draw/TextureCoordsCalculateHelper.h"

#include <stdexcept>

namespace zet::fuzz {
namespace {

namespace tc = generate::draw::textureCoordsCalculateHelper;
using generate::draw::PolygonalFaceSetOpenGL;
using generate::draw::PolygonFace;
using generate::draw::TexCoord;
using generate::draw::TriangulatedFaceSetOpenGL;
using math::_3d::Point;
using math::_3d::Vector;

// The overloads share one qualified name, so this single string counts reports for both set types,
// whether the coordinates come from a matrix or from a frame.
constexpr char const* kPlanar = "zet::generate::draw::textureCoordsCalculateHelper::updateWithPlanarTextureSpace";
constexpr char const* kWrapping = "zet::generate::draw::textureCoordsCalculateHelper::updateWithWrappingTextures";

// The defaults form a usable case on their own, so a seed sets just the fields it cares about:
// with xDirection and zDirection left alone, the texture frame keeps the x and z axes.
struct Case {
    bool tame = true;
    bool moderate = true; ///< every real within kModerate; set after decoding, not part of the bytes
    bool reports = true;
    Tolerances tolerances;
    bool scaleToFit = false;
    std::vector<Point> points;
    std::optional<std::vector<TexCoord>> existing; ///< texture coordinates the triangulated set holds before
    MatrixSpec planar;
    bool planarGiven = true; ///< getScaleToFitTextureCoords with the matrix, or with none
    Point origin;
    Vector xDirection{1, 0, 0};
    Vector zDirection{0, 0, 1};
    double su = 1;
    double sv = 1;
    MatrixSpec cylinder;
    double vScale = 1;
    double uScale = 1;
    double vFitDivisor = 1;
    Point cylinderPoint;
    Vector cylinderNormal{1, 0, 0};
    Point base;
    Vector axis{0, 0, 1};
    double scale = 1;
    std::vector<math::_2d::Point> polygon;
    PolygonalFaceSetOpenGL polygonal;
    bool transformer = false; ///< install the cylindrical transformer before `transform`
    MatrixSpec transform;
};

// The order of these calls is the byte layout. Moving or inserting a field changes what stored
// inputs decode to.
template <typename Archive>
void visit(Archive& a, Case& c)
{
    // Decoded first and handed to setTame before the first real is read, so that the setting is in
    // place for the reals that follow.
    a.flag(c.tame);
    a.setTame(c.tame);
    a.flag(c.reports);
    tolerances(a, c.tolerances);
    a.flag(c.scaleToFit);
    list(a, c.points, 48, [&](Point& p) { point(a, p); });
    // The number of points is passed in here, so the points have to be decoded before this list.
    optionalRelatedList(a, c.existing, c.points.size(), 49, [&](TexCoord& t) { texCoord(a, t); });
    matrix(a, c.planar);
    a.flag(c.planarGiven);
    point(a, c.origin);
    vector(a, c.xDirection);
    vector(a, c.zDirection);
    a.real(c.su);
    a.real(c.sv);
    matrix(a, c.cylinder);
    a.real(c.vScale);
    a.real(c.uScale);
    a.real(c.vFitDivisor);
    point(a, c.cylinderPoint);
    vector(a, c.cylinderNormal);
    point(a, c.base);
    vector(a, c.axis);
    a.real(c.scale);
    list(a, c.polygon, 32, [&](math::_2d::Point& p) { point2(a, p); });
    polygonalFaceSet(a, c.polygonal);
    a.flag(c.transformer);
    matrix(a, c.transform);
}

// mayBeInfinite waives the finite check for a result computed from coordinates that were not
// finite to begin with; the count is checked regardless.
void checkList(Case const& c, std::vector<TexCoord> const& coords, std::size_t count, bool mayBeInfinite = false)
{
    ZET_FUZZ_CHECK(coords.size() == count);
    if (c.moderate && !mayBeInfinite) {
        ZET_FUZZ_CHECK(allFinite(coords));
    }
}

// hadCoords is the state of the set before the update. The update runs even with reports off,
// because the callers go on to compare the coordinates it leaves behind.
template <typename Update>
void checkAlreadySet(Case const& c, ReportLog& log, bool hadCoords, Update&& update)
{
    // Without this, the report of the previous update would be counted again and a correct single
    // report would look like two.
    log.clear();
    update();
    if (c.reports) {
        ZET_FUZZ_CHECK(log.countFrom(kPlanar) == (hadCoords ? 1U : 0U));
    }
}

// The point list overload gives the reference result; both set types must then reproduce it bit
// for bit from the same points and matrix.
void runPlanar(Case const& c, ReportLog& log)
{
    math::_3d::Matrix const m = c.planar.matrix();
    auto const coords = tc::getPlanarTextureCoords(c.points, m, c.scaleToFit);
    checkList(c, coords, c.points.size());

    TriangulatedFaceSetOpenGL triangulated;
    triangulated.vertexData.vertices = c.points;
    triangulated.vertexData.texCoords = c.existing;
    PolygonalFaceSetOpenGL polygonal;
    polygonal.vertices = c.points;
    polygonal.texCoords = c.existing;

    checkAlreadySet(c, log, c.existing.has_value(),
                    [&] { tc::updateWithPlanarTextureSpace(triangulated, m, c.scaleToFit); });
    // Compared whether or not the set had coordinates before: the report about existing ones does
    // not stop the update from replacing them.
    ZET_FUZZ_CHECK(triangulated.vertexData.texCoords && sameBits(*triangulated.vertexData.texCoords, coords));
    checkAlreadySet(c, log, c.existing.has_value(), [&] { tc::updateWithPlanarTextureSpace(polygonal, m, c.scaleToFit); });
    ZET_FUZZ_CHECK(polygonal.texCoords && sameBits(*polygonal.texCoords, coords));

    // Both sets hold coordinates by now, left by the matrix updates above, so one report each is
    // due here even if c.existing was absent.
    checkAlreadySet(c, log, true, [&] {
        tc::updateWithPlanarTextureSpace(triangulated, c.origin, c.xDirection, c.zDirection, c.su, c.sv, c.scaleToFit);
    });
    checkAlreadySet(c, log, true, [&] {
        tc::updateWithPlanarTextureSpace(polygonal, c.origin, c.xDirection, c.zDirection, c.su, c.sv, c.scaleToFit);
    });
    checkList(c, *triangulated.vertexData.texCoords, c.points.size());
    // The frame need not describe the same mapping as m, so the two sets are compared with each
    // other and not with coords.
    ZET_FUZZ_CHECK(polygonal.texCoords && sameBits(*polygonal.texCoords, *triangulated.vertexData.texCoords));
    ZET_FUZZ_CHECK(sameBits(triangulated.vertexData.vertices, c.points) && sameBits(polygonal.vertices, c.points));

    std::optional<math::_3d::Matrix> given;
    // With planarGiven off, the optional stays empty, and the function still has to return one
    // coordinate per point.
    if (c.planarGiven) {
        given = m;
    }
    checkList(c, tc::getScaleToFitTextureCoords(c.points, given), c.points.size());
}

// Takes no log: existing coordinates are put into both sets to see that they are replaced, but
// reports are not looked at.
void runCylindrical(Case const& c)
{
    tc::CylindricalTextureSpace space;
    space.matrix = c.cylinder.matrix();
    space.vScale = c.vScale;
    space.uScale = c.uScale;
    space.vFitDivisor = c.vFitDivisor;
    auto const coords = tc::getCylindricalTextureCoords(c.points, space, c.scaleToFit);
    checkList(c, coords, c.points.size());
    // Each coordinate may depend on its own point and the space only, with scaleToFit too. A list
    // version that normalised over all points would fail here.
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        ZET_FUZZ_CHECK(sameBits(coords[i], tc::getCylindricalTextureCoord(c.points[i], space, c.scaleToFit)));
    }
    TriangulatedFaceSetOpenGL triangulated;
    triangulated.vertexData.vertices = c.points;
    triangulated.vertexData.texCoords = c.existing;
    tc::updateWithCylindricalTextureSpace(triangulated, space, c.scaleToFit);
    ZET_FUZZ_CHECK(triangulated.vertexData.texCoords && sameBits(*triangulated.vertexData.texCoords, coords));
    PolygonalFaceSetOpenGL polygonal;
    polygonal.vertices = c.points;
    polygonal.texCoords = c.existing;
    tc::updateWithCylindricalTextureSpace(polygonal, space, c.scaleToFit);
    ZET_FUZZ_CHECK(polygonal.texCoords && sameBits(*polygonal.texCoords, coords));

    // The axis is passed as decoded, without normalising. The line seed makes it (0, 0, 0), and
    // for moderate input the result must be finite even then.
    TexCoord const t = tc::generateCylindricalTextureCoordinate(c.cylinderPoint, c.cylinderNormal, c.base, c.axis, c.scale);
    if (c.moderate) {
        ZET_FUZZ_CHECK(finite(t));
    }
}

// Calls the transformer directly first, then through PolygonalFaceSetOpenGL::transform. The same
// throws condition predicts the outcome of both.
void runTransformer(Case const& c)
{
    PolygonalFaceSetOpenGL const& s = c.polygonal;
    math::_3d::Matrix const m = c.transform.matrix();
    // With 8 normals and 8 coordinates, as in box(), nothing is thrown; the line seed removes one
    // coordinate, and 8 > 7 makes it throw. Without coordinates the number of normals does not
    // matter.
    bool const throws = s.texCoords && s.normals.size() > s.texCoords->size();
    std::optional<std::vector<TexCoord>> result;
    bool threw = false;
    try {
        result = tc::transformCylindricalTextureCoordinates(s, m);
    } catch (std::out_of_range const& e) {
        threw = true;
        // The message is compared in full, so rewording it in the transformer breaks this check.
        ZET_FUZZ_CHECK(std::string_view(e.what()) == "invalid vector subscript");
    }
    // Checked in both directions: a missing exception is as much a failure as an unexpected one.
    ZET_FUZZ_CHECK(threw == throws);
    if (!throws) {
        ZET_FUZZ_CHECK(result.has_value() == s.texCoords.has_value());
        if (result) {
            checkList(c, *result, s.texCoords->size(), !allFinite(*s.texCoords));
        }
    }

    // transform runs the transformer after mapping vertices and normals and reversing mirrored loops.
    PolygonalFaceSetOpenGL moved = s;
    if (c.transformer) {
        moved.texCoordsTransformer = tc::transformCylindricalTextureCoordinates;
    }
    try {
        moved.transform(m);
    } catch (std::out_of_range const&) {
        // An exception may leave transform only if the transformer is installed and its condition
        // holds. The state of moved is not examined after that.
        ZET_FUZZ_CHECK(c.transformer && throws);
        return;
    }
    ZET_FUZZ_CHECK(!(c.transformer && throws));
    ZET_FUZZ_CHECK(moved.vertices.size() == s.vertices.size() && moved.normals.size() == s.normals.size());
    ZET_FUZZ_CHECK(moved.texCoords.has_value() == s.texCoords.has_value());
    if (s.texCoords) {
        ZET_FUZZ_CHECK(moved.texCoords->size() == s.texCoords->size());
        if (!c.transformer) {
            // Without the transformer, moving the set must leave its coordinates untouched to the
            // bit.
            ZET_FUZZ_CHECK(sameBits(*moved.texCoords, *s.texCoords));
        }
    }
    ZET_FUZZ_CHECK(moved.faces.size() == s.faces.size());
    // A mirroring matrix flips the winding, which reversing the loops restores. The comparison
    // below also fixes the start index: {0, 3, 2, 1} has to become {1, 2, 3, 0}, not the
    // equivalent cycle {0, 1, 2, 3}.
    bool const mirror = m.isMirror();
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        auto expected = s.faces[f];
        if (mirror) {
            std::reverse(expected.outerLoop.begin(), expected.outerLoop.end());
            for (auto& inner : expected.innerLoops) {
                std::reverse(inner.begin(), inner.end());
            }
        }
        ZET_FUZZ_CHECK(moved.faces[f].outerLoop == expected.outerLoop && moved.faces[f].innerLoops == expected.innerLoops);
    }
}

void runPolygonMatrix(Case const& c, ReportLog& log)
{
    // The orientation predicates take the same kind of point list: exactly one of them holds for a
    // polygon, neither (with one report each) for fewer than three points.
    log.clear();
    bool const counterClockwise = generate::draw::isCounterClockwisePolygon(c.polygon);
    bool const clockwise = generate::draw::isClockwisePolygon(c.polygon);
    if (c.polygon.size() < 3) {
        ZET_FUZZ_CHECK(!counterClockwise && !clockwise);
        // Two predicates were called since the log was cleared, so two reports are expected.
        ZET_FUZZ_CHECK(!c.reports || log.countFrom("zet::generate::draw::tryPointListPolygonHasOrientation") == 2);
    } else {
        // Holds for degenerate polygons as well: (1, 1), (1, 1), (2, 2), (3, 3) in the line seed
        // encloses no area, yet one predicate has to answer true.
        ZET_FUZZ_CHECK(counterClockwise != clockwise);
        ZET_FUZZ_CHECK(log.reports.empty());
    }

    auto const m = tc::getTextureCoordsMatrixFromPolygon(c.polygon, c.scaleToFit);
    if (c.polygon.size() < 3) {
        ZET_FUZZ_CHECK(!m);
    }
    // The matrix may be absent for three or more points too; only a matrix that is returned gets
    // its values checked.
    if (m && c.moderate) {
        for (double const v : m->values) {
            ZET_FUZZ_CHECK(std::isfinite(v));
        }
    }
}

// Works out from the untouched input which faces survive and how many loop entries they have, then
// walks the result against that.
void runWrapping(Case const& c, ReportLog& log)
{
    PolygonalFaceSetOpenGL const& input = c.polygonal;
    PolygonalFaceSetOpenGL s = input;
    // Installed only so that the check below can see the update remove it.
    s.texCoordsTransformer = tc::transformCylindricalTextureCoordinates;
    log.clear();
    tc::updateWithWrappingTextures(s, c.scaleToFit);

    std::size_t const n = input.vertices.size();
    std::vector<PolygonFace const*> kept;
    std::size_t dropped = 0;
    std::size_t entries = 0;
    for (auto const& face : input.faces) {
        // Tested before the range, so a short face goes without a report even if its indices are
        // out of range or it has holes.
        if (face.outerLoop.size() < 3) {
            continue;
        }
        if (!inRange(face, n)) {
            ++dropped;
            continue;
        }
        // These pointers refer to the faces of input, which stays unchanged; s is a separate copy.
        kept.push_back(&face);
        // For the first seeds, the six box faces give 24 entries and the face with holes 4 + 3 +
        // 0, so 31 vertices are expected; the two-index face adds none.
        entries += face.outerLoop.size();
        for (auto const& inner : face.innerLoops) {
            entries += inner.size();
        }
    }
    if (c.reports) {
        // The line seed has coordinates and one face with index 9 among 8 vertices, so it expects
        // 1 + 1 = 2 reports.
        std::size_t const alreadySet = input.texCoords ? 1 : 0;
        ZET_FUZZ_CHECK(log.countFrom(kWrapping) == alreadySet + dropped);
    }
    checkPolygonal(s);
    ZET_FUZZ_CHECK(s.normals.empty() && s.sharpEdges && !s.texCoordsTransformer);
    ZET_FUZZ_CHECK(s.texCoords.has_value());
    checkList(c, *s.texCoords, entries);
    ZET_FUZZ_CHECK(s.vertices.size() == entries && s.faces.size() == kept.size());
    // Each loop entry has its own copy, numbered in loop order across all faces.
    std::uint32_t next = 0;
    for (std::size_t f = 0; f < kept.size(); ++f) {
        // next is shared by all calls, so loops must be visited in the order of numbering: outer
        // loop, then holes, face by face. After the 24 box entries, the seed face with holes
        // becomes {24, 25, 26, 27}, {28, 29, 30} and an empty loop.
        auto const checkLoop = [&](std::vector<std::uint32_t> const& from, std::vector<std::uint32_t> const& to) {
            // Comes first because from is indexed below by positions in to.
            ZET_FUZZ_CHECK(from.size() == to.size());
            for (std::size_t k = 0; k < to.size(); ++k) {
                ZET_FUZZ_CHECK(to[k] == next);
                ZET_FUZZ_CHECK(sameBits(s.vertices[next], input.vertices[from[k]]));
                ++next;
            }
        };
        checkLoop(kept[f]->outerLoop, s.faces[f].outerLoop);
        ZET_FUZZ_CHECK(s.faces[f].innerLoops.size() == kept[f]->innerLoops.size());
        for (std::size_t l = 0; l < kept[f]->innerLoops.size(); ++l) {
            checkLoop(kept[f]->innerLoops[l], s.faces[f].innerLoops[l]);
        }
    }
    if (c.scaleToFit && c.moderate) {
        // The outer loop of each face fills [0, 1] or is all (0, 0).
        for (auto const& face : s.faces) {
            for (auto const i : face.outerLoop) {
                TexCoord const& t = (*s.texCoords)[i];
                // The margin of 1e-5 allows for float rounding. Holes are left out, so nothing is
                // demanded of their range here.
                ZET_FUZZ_CHECK(t.u >= -1e-5f && t.u <= 1.00001f && t.v >= -1e-5f && t.v <= 1.00001f);
            }
        }
    }
}

void run(Case const& c)
{
    // Has to live until the end of the function, so that the decoded tolerances cover all five
    // runs.
    ToleranceScope const scope(c.tolerances);
    auto& log = ReportLog::begin(c.reports);
    // The runs that read the log clear it themselves, so none depends on reports left by another.
    runPlanar(c, log);
    runCylindrical(c);
    runTransformer(c);
    runPolygonMatrix(c, log);
    runWrapping(c, log);
}

// A box of 2 by 1 by 3 whose six loops run counterclockwise seen from outside. Normals and
// coordinates both number eight, which keeps the transformer from throwing.
PolygonalFaceSetOpenGL box()
{
    PolygonalFaceSetOpenGL s;
    s.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {0, 0, 3}, {2, 0, 3}, {2, 1, 3}, {0, 1, 3}};
    s.faces = {PolygonFace({0, 3, 2, 1}), PolygonFace({4, 5, 6, 7}), PolygonFace({0, 1, 5, 4}),
               PolygonFace({1, 2, 6, 5}), PolygonFace({2, 3, 7, 6}), PolygonFace({3, 0, 4, 7})};
    s.normals = std::vector<Vector>(8, Vector{0, 0, 1});
    s.texCoords = std::vector<TexCoord>(8, TexCoord{0.5f, 2.0f});
    return s;
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;
    for (bool const fit : {false, true}) {
        Case c;
        c.scaleToFit = fit;
        c.points = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}, {1, 1, 0}};
        c.planar = MatrixSpec{1, {2, 3, 1, 0.5, 0, 0}};
        c.origin = {1, 1, 0};
        c.su = 2;
        c.sv = 3;
        c.cylinder = MatrixSpec{1, {1, 1, 1, 0, 0, -1}};
        c.vFitDivisor = 10;
        c.cylinderPoint = {1, 0, 0};
        c.axis = {0, 0, 2};
        c.polygon = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
        c.polygonal = box();
        // The second hole is empty on purpose of the test: wrapping must keep it as an empty loop,
        // not drop it.
        c.polygonal.faces.push_back(
            PolygonFace({0, 1, 5, 4}, std::vector<std::vector<std::uint32_t>>{{0, 1, 2}, {}}));
        c.polygonal.faces.push_back(PolygonFace({0, 1}));
        c.transformer = true;
        c.transform = MatrixSpec{1, {1, 1, 3, 0, 0, 0}};
        out.push_back(encode(c));
    }
    // Points on one line, coincident points, a zero axis, a mirror, more normals than coordinates.
    Case line;
    line.scaleToFit = true;
    line.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Three coordinates for three points, so the first planar update of each set already has to
    // report.
    line.existing = std::vector<TexCoord>(3);
    line.planarGiven = false;
    line.axis = {0, 0, 0};
    // Starts with a repeated point and stays on one line, so neither the first edge nor the area
    // gives a direction.
    line.polygon = {{1, 1}, {1, 1}, {2, 2}, {3, 3}};
    line.polygonal = box();
    line.polygonal.texCoords->pop_back();
    line.polygonal.faces.push_back(PolygonFace({0, 1, 9}));
    line.transformer = true;
    line.transform = MatrixSpec{1, {-1, 1, 1, 0, 0, 0}};
    out.push_back(encode(line));
    // Keeps the degenerate shapes of line and adds values beyond the moderate range. The finite
    // checks then fall away, while counts, reports and bitwise comparisons still apply.
    Case wild = line;
    wild.tame = false;
    wild.points[1] = {std::numeric_limits<double>::quiet_NaN(), 1e300, 0};
    wild.polygon[2] = {std::numeric_limits<double>::infinity(), 1e-300};
    wild.vFitDivisor = 0;
    wild.cylinderNormal = {0, 0, std::numeric_limits<double>::quiet_NaN()};
    out.push_back(encode(wild));
    return out;
}

} // namespace zet::fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    zet::fuzz::FuzzInput in(data, size);
    zet::fuzz::Case c;
    visit(in, c);
    // Must follow visit, which reads the reals, and precede run. One large real in any field
    // waives the finite checks for the whole case.
    c.moderate = in.largestMagnitude() <= zet::fuzz::kModerate;
    zet::fuzz::run(c);
    return 0;
}
