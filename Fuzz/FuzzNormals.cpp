// Both calculateNormals overloads, soft and sharp, and mergeSharpAndSoftEdgeFaceSet.
//
// Checks: one finite normal per vertex, unit or too short to normalise (sharp: unit or zero); faces in
// range stay in range, faces out of range or of fewer than three indices are left as they are, with one
// "invalid face" report each; sharp normals never mix two face normals at a vertex; vertex copies are
// copies; present texture coordinates that had one entry per vertex still have; a triangulated set with
// normals is not touched. The merge leaves the first set consistent and soft-edged and the second set as
// calculateNormals alone leaves it; a set merged with itself only gets its normals.

#include "FuzzSupport.h"

#include "Generate/Draw/DrawHelperFunctions.h"

namespace zet::fuzz {
namespace {

using generate::draw::PolygonalFaceSetOpenGL;
using generate::draw::PolygonFace;
using generate::draw::TexCoord;
using generate::draw::TriangulatedFaceSetOpenGL;
using math::_3d::Point;
using math::_3d::Vector;
using Triangle = std::array<std::uint32_t, 3>;

constexpr char const* kCalculateNormals = "zet::generate::draw::calculateNormals";

struct Case {
    bool tame = true;
    bool reports = true;
    Tolerances tolerances;
    TriangulatedFaceSetOpenGL triangulated;
    PolygonalFaceSetOpenGL first;
    PolygonalFaceSetOpenGL second;
    bool selfMerge = false; ///< also merge the first set with itself
};

template <typename Archive>
void visit(Archive& a, Case& c)
{
    a.flag(c.tame);
    a.setTame(c.tame);
    a.flag(c.reports);
    tolerances(a, c.tolerances);
    auto& data = c.triangulated.vertexData;
    list(a, data.vertices, 48, [&](Point& p) { point(a, p); });
    std::size_t const n = data.vertices.size();
    optionalRelatedList(a, data.normals, n, 49, [&](Vector& v) { vector(a, v); });
    optionalRelatedList(a, data.texCoords, n, 49, [&](TexCoord& t) { texCoord(a, t); });
    a.flag(c.triangulated.sharpEdges);
    list(a, c.triangulated.triangles, 64, [&](Triangle& t) {
        for (auto& i : t) {
            a.index(i, n);
        }
    });
    polygonalFaceSet(a, c.first);
    polygonalFaceSet(a, c.second);
    a.flag(c.selfMerge);
}

/// The unit normal of the turn p, q, r, or nothing when the harness cannot be sure what the library decides.
std::optional<Vector> clearFaceNormal(Point const& p, Point const& q, Point const& r)
{
    Vector const a = q - p;
    Vector const b = r - p;
    Vector const raw{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    double const length = std::sqrt(raw.x * raw.x + raw.y * raw.y + raw.z * raw.z);
    double const tolerance = math::Epsilon::current().length;
    if (!std::isfinite(length) || !(length > 2 * tolerance + 1e-200)) {
        return std::nullopt;
    }
    return Vector{raw.x / length, raw.y / length, raw.z / length};
}

bool near(Vector const& a, Vector const& b)
{
    double const tolerance = math::Epsilon::current().coordinate + 1e-9;
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance && std::abs(a.z - b.z) <= tolerance;
}

double length(Vector const& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

/// Every normal finite; unit, or (soft) too short to normalise, or (sharp) zero.
void checkNormals(std::vector<Vector> const& normals, bool sharp)
{
    double const tolerance = math::Epsilon::current().length;
    for (auto const& v : normals) {
        ZET_FUZZ_CHECK(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        double const l = length(v);
        bool const unit = std::abs(l - 1.0) <= 1e-9;
        ZET_FUZZ_CHECK(unit || (sharp ? l == 0.0 : l <= tolerance));
    }
}

/// Vertices beyond the original ones are copies of original ones; the original ones are unchanged.
void checkCopies(std::vector<Point> const& before, std::vector<Point> const& after)
{
    ZET_FUZZ_CHECK(after.size() >= before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        ZET_FUZZ_CHECK(sameBits(before[i], after[i]));
    }
    for (std::size_t i = before.size(); i < after.size(); ++i) {
        ZET_FUZZ_CHECK(std::any_of(before.begin(), before.end(), [&](auto const& p) { return sameBits(p, after[i]); }));
    }
}

bool validFace(PolygonFace const& face, std::size_t vertexCount)
{
    return face.outerLoop.size() >= 3 && inRange(face, vertexCount);
}

bool sameFace(PolygonFace const& a, PolygonFace const& b)
{
    return a.outerLoop == b.outerLoop && a.innerLoops == b.innerLoops;
}

void runTriangulated(Case const& c, ReportLog& log)
{
    TriangulatedFaceSetOpenGL const& input = c.triangulated;
    TriangulatedFaceSetOpenGL s = input;
    log.clear();
    generate::draw::calculateNormals(s);
    auto const& before = input.vertexData;
    auto const& after = s.vertexData;
    if (before.normals) {
        ZET_FUZZ_CHECK(s.triangles == input.triangles && sameBits(after.vertices, before.vertices));
        ZET_FUZZ_CHECK(sameBits(*after.normals, *before.normals));
        ZET_FUZZ_CHECK(log.reports.empty());
        return;
    }
    std::size_t const n = before.vertices.size();
    ZET_FUZZ_CHECK(after.normals && after.normals->size() == after.vertices.size());
    checkNormals(*after.normals, s.sharpEdges);
    checkCopies(before.vertices, after.vertices);
    if (!s.sharpEdges) {
        ZET_FUZZ_CHECK(after.vertices.size() == n && s.triangles == input.triangles);
    }
    if (before.texCoords && before.texCoords->size() == n) {
        ZET_FUZZ_CHECK(after.texCoords && after.texCoords->size() == after.vertices.size());
    }
    ZET_FUZZ_CHECK(s.triangles.size() == input.triangles.size());
    std::size_t invalid = 0;
    for (std::size_t i = 0; i < s.triangles.size(); ++i) {
        Triangle const& t = input.triangles[i];
        bool const valid = t[0] < n && t[1] < n && t[2] < n;
        if (!valid) {
            // Skipped whole: neither claimed nor rewritten.
            ++invalid;
            ZET_FUZZ_CHECK(s.triangles[i] == t);
            continue;
        }
        Triangle const& out = s.triangles[i];
        for (std::size_t k = 0; k < 3; ++k) {
            ZET_FUZZ_CHECK(out[k] < after.vertices.size());
            ZET_FUZZ_CHECK(sameBits(after.vertices[out[k]], before.vertices[t[k]]));
        }
        if (s.sharpEdges) {
            auto const faceNormal =
                clearFaceNormal(before.vertices[t[0]], before.vertices[t[1]], before.vertices[t[2]]);
            if (faceNormal) {
                for (auto const k : out) {
                    ZET_FUZZ_CHECK(near((*after.normals)[k], *faceNormal));
                }
            }
        }
    }
    if (c.reports) {
        ZET_FUZZ_CHECK(log.countFrom(kCalculateNormals) == invalid);
    }
}

/// calculateNormals on a polygonal set, checked; answers the number of faces it had to skip.
std::size_t checkedPolygonal(PolygonalFaceSetOpenGL& s, ReportLog& log, bool reports)
{
    PolygonalFaceSetOpenGL const input = s;
    std::size_t const n = input.vertices.size();
    log.clear();
    generate::draw::calculateNormals(s);
    ZET_FUZZ_CHECK(s.normals.size() == s.vertices.size());
    checkNormals(s.normals, s.sharpEdges);
    checkCopies(input.vertices, s.vertices);
    ZET_FUZZ_CHECK(s.sharpEdges == input.sharpEdges);
    if (!s.sharpEdges) {
        ZET_FUZZ_CHECK(s.vertices.size() == n);
    }
    if (input.texCoords && input.texCoords->size() == n) {
        ZET_FUZZ_CHECK(s.texCoords && s.texCoords->size() == s.vertices.size());
    }
    ZET_FUZZ_CHECK(s.faces.size() == input.faces.size());
    std::size_t invalid = 0;
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        PolygonFace const& in = input.faces[f];
        PolygonFace const& out = s.faces[f];
        if (!validFace(in, n)) {
            ++invalid;
            ZET_FUZZ_CHECK(sameFace(in, out));
            continue;
        }
        ZET_FUZZ_CHECK(inRange(out, s.vertices.size()));
        ZET_FUZZ_CHECK(out.outerLoop.size() == in.outerLoop.size() && out.innerLoops.size() == in.innerLoops.size());
        if (!s.sharpEdges) {
            ZET_FUZZ_CHECK(sameFace(in, out));
            continue;
        }
        auto const faceNormal = clearFaceNormal(input.vertices[in.outerLoop[0]], input.vertices[in.outerLoop[1]],
                                                input.vertices[in.outerLoop[2]]);
        auto const checkLoop = [&](std::vector<std::uint32_t> const& loopIn, std::vector<std::uint32_t> const& loopOut) {
            ZET_FUZZ_CHECK(loopIn.size() == loopOut.size());
            for (std::size_t k = 0; k < loopOut.size(); ++k) {
                ZET_FUZZ_CHECK(sameBits(s.vertices[loopOut[k]], input.vertices[loopIn[k]]));
                if (faceNormal) {
                    ZET_FUZZ_CHECK(near(s.normals[loopOut[k]], *faceNormal));
                }
            }
        };
        checkLoop(in.outerLoop, out.outerLoop);
        for (std::size_t l = 0; l < in.innerLoops.size(); ++l) {
            checkLoop(in.innerLoops[l], out.innerLoops[l]);
        }
    }
    if (reports) {
        ZET_FUZZ_CHECK(log.countFrom(kCalculateNormals) == invalid);
    }
    return invalid;
}

void runMerge(Case const& c, ReportLog& log)
{
    PolygonalFaceSetOpenGL first = c.first;
    PolygonalFaceSetOpenGL second = c.second;
    PolygonalFaceSetOpenGL firstAlone = c.first;
    PolygonalFaceSetOpenGL secondAlone = c.second;
    checkedPolygonal(firstAlone, log, c.reports);
    checkedPolygonal(secondAlone, log, c.reports);

    log.clear();
    generate::draw::mergeSharpAndSoftEdgeFaceSet(first, second);

    // The second set as calculateNormals alone leaves it.
    ZET_FUZZ_CHECK(second.faces.size() == secondAlone.faces.size());
    for (std::size_t f = 0; f < second.faces.size(); ++f) {
        ZET_FUZZ_CHECK(sameFace(second.faces[f], secondAlone.faces[f]));
    }
    ZET_FUZZ_CHECK(sameBits(second.vertices, secondAlone.vertices));
    ZET_FUZZ_CHECK(sameBits(second.normals, secondAlone.normals));

    // The first set: its own part as calculateNormals leaves it, then the second set's faces.
    ZET_FUZZ_CHECK(!first.sharpEdges);
    ZET_FUZZ_CHECK(first.faces.size() == firstAlone.faces.size() + second.faces.size());
    ZET_FUZZ_CHECK(first.vertices.size() >= firstAlone.vertices.size());
    ZET_FUZZ_CHECK(first.normals.size() == first.vertices.size());
    for (std::size_t f = 0; f < firstAlone.faces.size(); ++f) {
        ZET_FUZZ_CHECK(sameFace(first.faces[f], firstAlone.faces[f]));
    }
    for (std::size_t i = 0; i < firstAlone.vertices.size(); ++i) {
        ZET_FUZZ_CHECK(sameBits(first.vertices[i], firstAlone.vertices[i]));
        ZET_FUZZ_CHECK(sameBits(first.normals[i], firstAlone.normals[i]));
    }
    std::size_t const secondCount = second.vertices.size();
    for (std::size_t f = 0; f < second.faces.size(); ++f) {
        PolygonFace const& source = second.faces[f];
        PolygonFace const& appended = first.faces[firstAlone.faces.size() + f];
        ZET_FUZZ_CHECK(inRange(appended, first.vertices.size()));
        ZET_FUZZ_CHECK(appended.innerLoops.size() == source.innerLoops.size());
        // Each index in range is translated to a copy of its vertex and normal; others are left out.
        auto const checkLoop = [&](std::vector<std::uint32_t> const& from, std::vector<std::uint32_t> const& to) {
            std::size_t k = 0;
            for (auto const i : from) {
                if (i >= secondCount) {
                    continue;
                }
                ZET_FUZZ_CHECK(k < to.size());
                ZET_FUZZ_CHECK(to[k] >= firstAlone.vertices.size());
                ZET_FUZZ_CHECK(sameBits(first.vertices[to[k]], second.vertices[i]));
                ZET_FUZZ_CHECK(sameBits(first.normals[to[k]], second.normals[i]));
                ++k;
            }
            ZET_FUZZ_CHECK(k == to.size());
        };
        checkLoop(source.outerLoop, appended.outerLoop);
        for (std::size_t l = 0; l < source.innerLoops.size(); ++l) {
            checkLoop(source.innerLoops[l], appended.innerLoops[l]);
        }
    }
    // Texture coordinates: kept one per vertex when the first set had them so; none added otherwise.
    if (firstAlone.texCoords && firstAlone.texCoords->size() == firstAlone.vertices.size()) {
        ZET_FUZZ_CHECK(first.texCoords && first.texCoords->size() == first.vertices.size());
    }
    if (!c.first.texCoords) {
        ZET_FUZZ_CHECK(!first.texCoords);
    }
}

// A set merged with itself: its normals are computed, it ends soft-edged, nothing is appended.
void runSelfMerge(Case const& c, ReportLog& log)
{
    PolygonalFaceSetOpenGL alone = c.first;
    checkedPolygonal(alone, log, c.reports);
    PolygonalFaceSetOpenGL s = c.first;
    generate::draw::mergeSharpAndSoftEdgeFaceSet(s, s);
    ZET_FUZZ_CHECK(!s.sharpEdges && s.faces.size() == alone.faces.size());
    ZET_FUZZ_CHECK(sameBits(s.vertices, alone.vertices) && sameBits(s.normals, alone.normals));
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        ZET_FUZZ_CHECK(sameFace(s.faces[f], alone.faces[f]));
    }
}

void run(Case const& c)
{
    ToleranceScope const scope(c.tolerances);
    auto& log = ReportLog::begin(c.reports);
    runTriangulated(c, log);
    PolygonalFaceSetOpenGL polygonal = c.first;
    checkedPolygonal(polygonal, log, c.reports);
    runMerge(c, log);
    if (c.selfMerge) {
        runSelfMerge(c, log);
    }
}

PolygonalFaceSetOpenGL cube(bool sharp)
{
    PolygonalFaceSetOpenGL s;
    s.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    s.faces = {PolygonFace({0, 3, 2, 1}), PolygonFace({4, 5, 6, 7}), PolygonFace({0, 1, 5, 4}),
               PolygonFace({1, 2, 6, 5}), PolygonFace({2, 3, 7, 6}), PolygonFace({3, 0, 4, 7})};
    s.sharpEdges = sharp;
    return s;
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;
    for (bool const sharp : {false, true}) {
        Case c;
        c.first = cube(sharp);
        c.second = cube(!sharp);
        c.second.texCoords = std::vector<TexCoord>(8);
        c.triangulated.vertexData.vertices = c.first.vertices;
        c.triangulated.vertexData.texCoords = std::vector<TexCoord>(8, TexCoord{0.5f, 0.25f});
        c.triangulated.sharpEdges = sharp;
        c.triangulated.triangles = {{0, 3, 2}, {2, 1, 0}, {4, 5, 6}, {6, 7, 4}, {0, 1, 5}, {5, 4, 0},
                                    {1, 2, 6}, {6, 5, 1}, {2, 3, 7}, {7, 6, 2}, {3, 0, 4}, {4, 7, 3}};
        out.push_back(encode(c));
    }
    // A face with a hole, a degenerate face, faces too short or out of range; the A, B, A, B order.
    Case odd;
    odd.first.vertices = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {2, 0, 0}};
    odd.first.faces = {PolygonFace({0, 1, 2, 3}, std::vector<std::vector<std::uint32_t>>{{4, 5, 6}}),
                       PolygonFace({0, 7, 1, 2}), PolygonFace({0, 1}), PolygonFace({0, 1, 9})};
    odd.first.sharpEdges = true;
    odd.second.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    odd.second.faces = {PolygonFace({0, 1, 2}), PolygonFace({0, 3, 1}), PolygonFace({0, 2, 1}),
                        PolygonFace({0, 1, 3}), PolygonFace({0, 5, 2})};
    odd.second.sharpEdges = true;
    odd.triangulated.vertexData.vertices = odd.second.vertices;
    odd.triangulated.sharpEdges = true;
    odd.triangulated.triangles = {{0, 1, 2}, {0, 3, 1}, {0, 2, 1}, {0, 1, 3}, {0, 1, 4}};
    odd.selfMerge = true;
    out.push_back(encode(odd));
    Case wild = odd;
    wild.tame = false;
    wild.first.vertices[1] = {std::numeric_limits<double>::quiet_NaN(), 0, 0};
    wild.second.vertices[2] = {1e300, -1e300, std::numeric_limits<double>::infinity()};
    wild.triangulated.vertexData.vertices[3] = {1e-300, 1e-300, 0};
    out.push_back(encode(wild));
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
