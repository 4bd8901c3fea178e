// The drawing entry points of DrawInterfaceBase, with a recording back end: the default
// triangulatedFaceSet, drawTriangulatedFaceSetAsPolygons and drawPolygonalFaceSetAsPolygons.
//
// Checks: triangulatedFaceSet draws exactly once, the set that createFromFaceSet makes of the same input,
// consistent unless it is the pass-through of inconsistent lists; one polygon per triangle whose three
// indices are in range, its points in corner order; one polygon per face with one loop per boundary,
// each loop the points of the indices in range, in loop order; the surface draw type arrives unchanged.

#include "FuzzSupport.h"

#include "Generate/Draw/DrawInterfaceBase.h"

namespace zet::fuzz {
namespace {

using generate::draw::DrawInterfaceBase;
using generate::draw::PolygonalFaceSetOpenGL;
using generate::draw::TexCoord;
using generate::draw::TriangulatedFaceSet;
using generate::draw::TriangulatedFaceSetOpenGL;
using math::_3d::Point;
using math::_3d::Vector;
using Loops = std::vector<std::vector<Point>>;
using DrawType = std::optional<DrawInterfaceBase::SurfaceDrawType>;

/// Keeps what the library hands over.
class RecordingBackEnd final : public DrawInterfaceBase {
public:
    // One drawPolygon call: its loops and its draw type.
    struct Polygon {
        Loops loops;
        DrawType type;
    };
    std::vector<Polygon> polygons;
    std::vector<TriangulatedFaceSetOpenGL> sets;

    // Stores a copy, so the record does not depend on how long the caller keeps its loops.
    void drawPolygon(Loops const& loops, DrawType surfaceDrawType) override
    {
        polygons.push_back({loops, surfaceDrawType});
    }
    void drawTriangulatedFaceSet(TriangulatedFaceSetOpenGL const& faceSet) override { sets.push_back(faceSet); }
};

// Input for three independent checks in run: lists feeds triangulatedFaceSet, while triangulated
// and polygonal feed the two calls that draw polygons.
struct Case {
    bool tame = true;
    bool reports = true;
    Tolerances tolerances;
    IndexedLists lists;
    TriangulatedFaceSetOpenGL triangulated;
    PolygonalFaceSetOpenGL polygonal;
    bool typeGiven = false;
    std::uint8_t type = 0; ///< any value of the underlying type, not only the named ones
};

// The order of the calls decides which bytes reach which field, so moving a line changes the
// meaning of stored inputs. The tame flag comes first because setTame has to act before the
// numbers are read.
template <typename Archive>
void visit(Archive& a, Case& c)
{
    a.flag(c.tame);
    a.setTame(c.tame);
    a.flag(c.reports);
    tolerances(a, c.tolerances);
    indexedLists(a, c.lists);
    auto& data = c.triangulated.vertexData;
    list(a, data.vertices, 48, [&](Point& p) { point(a, p); });
    // Taken only after the vertices are in, since the sizes of the normals and coordinates and the
    // triangle indices are all related to this count.
    std::size_t const n = data.vertices.size();
    optionalRelatedList(a, data.normals, n, 49, [&](Vector& v) { vector(a, v); });
    optionalRelatedList(a, data.texCoords, n, 49, [&](TexCoord& t) { texCoord(a, t); });
    list(a, c.triangulated.triangles, 64, [&](std::array<std::uint32_t, 3>& t) {
        for (auto& i : t) {
            a.index(i, n);
        }
    });
    polygonalFaceSet(a, c.polygonal);
    a.flag(c.typeGiven);
    a.byte(c.type);
}

// Builds a new set on each call, so that run can hand one to the back end and convert an equal one
// itself.
TriangulatedFaceSet indexedSet(IndexedLists const& l)
{
    TriangulatedFaceSet s;
    s.vertices = l.vertices;
    s.normals = l.normals;
    s.texCoords = l.texCoords;
    s.triangles = l.triangles;
    s.vertexIndexMap = l.vertexIndexMap;
    s.texCoordIndexMap = l.texCoordIndexMap;
    return s;
}

// Compares reals through sameBits and not ==, because a NaN is never equal to itself and the wild
// seed contains one.
bool sameSet(TriangulatedFaceSetOpenGL const& a, TriangulatedFaceSetOpenGL const& b)
{
    // Two absent lists are equal and an absent one differs from an empty one. Presence is compared
    // first, so *y is read only when both exist.
    auto const sameOptional = [](auto const& x, auto const& y) {
        return x.has_value() == y.has_value() && (!x || sameBits(*x, *y));
    };
    return a.triangles == b.triangles && sameBits(a.vertexData.vertices, b.vertexData.vertices) &&
           sameOptional(a.vertexData.normals, b.vertexData.normals) &&
           sameOptional(a.vertexData.texCoords, b.vertexData.texCoords) && a.sharpEdges == b.sharpEdges &&
           sameBits(a.referenceAxes, b.referenceAxes);
}

// The written-out parameter types let a caller pass a braced list of points.
bool sameLoop(std::vector<Point> const& a, std::vector<Point> const& b)
{
    return sameBits(a, b);
}

// Each block uses its own back end, so its counts start at zero. The tolerances stay in force
// until the function returns, for all three blocks.
void run(Case const& c)
{
    ToleranceScope const scope(c.tolerances);
    ReportLog::begin(c.reports);
    DrawType type;
    if (c.typeGiven) {
        // Goes through a signed byte, so that 255 arrives as -1 and negative values are covered as
        // well.
        type = static_cast<DrawInterfaceBase::SurfaceDrawType>(static_cast<std::int8_t>(c.type));
    }
    auto const sameType = [&](DrawType const& t) {
        return t.has_value() == type.has_value() && (!t || *t == *type);
    };

    {
        RecordingBackEnd backEnd;
        backEnd.triangulatedFaceSet(indexedSet(c.lists));
        ZET_FUZZ_CHECK(backEnd.sets.size() == 1 && backEnd.polygons.empty());
        TriangulatedFaceSetOpenGL const expected = TriangulatedFaceSetOpenGL::createFromFaceSet(indexedSet(c.lists));
        ZET_FUZZ_CHECK(sameSet(backEnd.sets.front(), expected));
        // Skipped when both the triangles and the coordinate index map are empty: that is the
        // pass-through case, whose lists may disagree in length.
        if (!c.lists.triangles.empty() || !c.lists.texCoordIndexMap.empty()) {
            checkTriangulated(backEnd.sets.front());
        }
    }
    {
        RecordingBackEnd backEnd;
        // A copy is given away, so c.triangulated is still there to compare with.
        TriangulatedFaceSetOpenGL s = c.triangulated;
        backEnd.drawTriangulatedFaceSetAsPolygons(std::move(s), type);
        ZET_FUZZ_CHECK(backEnd.sets.empty());
        auto const& vertices = c.triangulated.vertexData.vertices;
        std::size_t drawn = 0;
        for (auto const& t : c.triangulated.triangles) {
            // One bad index drops the whole triangle, and drawn does not move. In the first seed,
            // with three vertices, {0, 1, 3} is skipped and {2, 1, 0} must be polygon 0.
            if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size()) {
                continue;
            }
            // Checked before the access, so a missing polygon fails here instead of reading past
            // the end.
            ZET_FUZZ_CHECK(drawn < backEnd.polygons.size());
            auto const& polygon = backEnd.polygons[drawn++];
            ZET_FUZZ_CHECK(polygon.loops.size() == 1);
            ZET_FUZZ_CHECK(sameLoop(polygon.loops[0], {vertices[t[0]], vertices[t[1]], vertices[t[2]]}));
            ZET_FUZZ_CHECK(sameType(polygon.type));
        }
        // Catches surplus polygons, which the loop would not notice.
        ZET_FUZZ_CHECK(drawn == backEnd.polygons.size());
    }
    {
        RecordingBackEnd backEnd;
        PolygonalFaceSetOpenGL s = c.polygonal;
        backEnd.drawPolygonalFaceSetAsPolygons(std::move(s), type);
        ZET_FUZZ_CHECK(backEnd.sets.empty());
        auto const& vertices = c.polygonal.vertices;
        // Unlike triangles, a face is never dropped: even one with no usable index yields a
        // polygon, so f serves as index on both sides.
        ZET_FUZZ_CHECK(backEnd.polygons.size() == c.polygonal.faces.size());
        // Leaves out single bad indices and keeps the rest in order: with three vertices, {0, 7,
        // 1, 2} becomes points 0, 1 and 2.
        auto const loopOf = [&](std::vector<std::uint32_t> const& indices) {
            std::vector<Point> points;
            for (auto const i : indices) {
                if (i < vertices.size()) {
                    points.push_back(vertices[i]);
                }
            }
            return points;
        };
        for (std::size_t f = 0; f < c.polygonal.faces.size(); ++f) {
            auto const& face = c.polygonal.faces[f];
            auto const& polygon = backEnd.polygons[f];
            // Loop 0 is the outer boundary and the inner ones follow from 1. Empty inner loops
            // count too, so the second seed face, with {} and {2, 1}, needs three loops.
            ZET_FUZZ_CHECK(polygon.loops.size() == 1 + face.innerLoops.size());
            ZET_FUZZ_CHECK(sameLoop(polygon.loops[0], loopOf(face.outerLoop)));
            for (std::size_t l = 0; l < face.innerLoops.size(); ++l) {
                ZET_FUZZ_CHECK(sameLoop(polygon.loops[1 + l], loopOf(face.innerLoops[l])));
            }
            ZET_FUZZ_CHECK(sameType(polygon.type));
        }
    }
}

} // namespace

// Starting inputs, written as cases and turned into bytes by encode.
std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;
    Case c;
    c.lists.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    c.lists.texCoords = {{0, 0}, {1, 1}};
    c.lists.texCoordIndexMap = {0, 1, 1, 0};
    c.lists.triangles = {{0, 1, 2}, {2, 3, 0}};
    c.triangulated.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    c.triangulated.triangles = {{0, 1, 3}, {2, 1, 0}};
    c.polygonal.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    // The faces cover a bad index inside a good loop, an empty inner loop, and a face whose
    // indices are all out of range.
    c.polygonal.faces = {generate::draw::PolygonFace({0, 7, 1, 2}),
                         generate::draw::PolygonFace({0, 1, 2}, std::vector<std::vector<std::uint32_t>>{{}, {2, 1}}),
                         generate::draw::PolygonFace({5, 6, 7}, std::vector<std::vector<std::uint32_t>>{{9}})};
    c.typeGiven = true;
    c.type = 2;
    out.push_back(encode(c));
    // Copied after c has been encoded, so the changes below leave the first seed as it is.
    Case wild = c;
    wild.tame = false;
    wild.typeGiven = false;
    // Index 99 lies far beyond the four vertices, which puts a bad triangle in the indexed lists.
    wild.lists.triangles.push_back({0, 1, 99});
    wild.lists.vertices[2] = {std::numeric_limits<double>::quiet_NaN(), -1e300, 0};
    out.push_back(encode(wild));
    return out;
}

} // namespace zet::fuzz

// Entry point called by libFuzzer for each input. The case is built anew every time, so no fields
// carry over from one input to the next.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    zet::fuzz::FuzzInput in(data, size);
    zet::fuzz::Case c;
    visit(in, c);
    zet::fuzz::run(c);
    return 0;
}
