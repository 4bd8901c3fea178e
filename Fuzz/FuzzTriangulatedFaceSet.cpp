// TriangulatedFaceSet: the seven ways to build one, `transform`, then
// TriangulatedFaceSetOpenGL::createFromFaceSet and its `transform`.
//
// Checks: constructors take exactly the lists they are given; transforms keep every count and reverse
// the triangles exactly for mirrors; the conversion equals a plain transcription of its rule (an ordered
// map keyed by point number) whenever every corner is in range, and otherwise drops exactly the bad
// triangles with one report per call, its output consistent.

#include "FuzzSupport.h"
#include "Support/ReferenceConversion.h"

#include "Generate/Draw/TriangulatedFaceSet.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"


namespace zet::fuzz {
namespace {

using generate::draw::TexCoord;
using generate::draw::TriangulatedFaceSet;
using generate::draw::TriangulatedFaceSetOpenGL;
using math::_3d::Point;
using math::_3d::Vector;
using Triangle64 = std::array<std::uint64_t, 3>;

// One decoded test input: LLVMFuzzerTestOneInput fills it through visit, and run then plays it
// out.
struct Case {
    // Handed to the archive before the other fields are visited; the seed with NaN coordinates and
    // out-of-range corners clears it.
    bool tame = true;
    // Passed on to the report log; when false, a conversion that drops triangles is expected to
    // log nothing.
    bool reports = true;
    Tolerances tolerances;
    std::uint8_t shape = 1; ///< 0: default constructor and direct writes; 1 to 6: the constructors in order
    IndexedLists lists;
    std::vector<MatrixSpec> transforms;   ///< applied to the indexed set
    std::vector<MatrixSpec> glTransforms; ///< applied to the converted set
};

// The order of these calls decides which input bytes end up in which field, so moving or inserting
// a line changes the meaning of existing inputs.
template <typename Archive>
void visit(Archive& a, Case& c)
{
    a.flag(c.tame);
    // Has to come right after the flag is visited, so that the archive knows the setting before it
    // reaches the lists.
    a.setTame(c.tame);
    a.flag(c.reports);
    tolerances(a, c.tolerances);
    // Not limited here: build and run both reduce it modulo 7, so 13 acts as 6.
    a.byte(c.shape);
    indexedLists(a, c.lists);
    list(a, c.transforms, 2, [&](MatrixSpec& m) { matrix(a, m); });
    list(a, c.glTransforms, 2, [&](MatrixSpec& m) { matrix(a, m); });
}

// Which lists each constructor shape takes: normals, texture coordinates, position map, texture map.
struct Takes {
    // Where a flag is false, run expects that list to be empty in the built set, whatever the case
    // holds.
    bool normals, texCoords, vertexIndexMap, texCoordIndexMap;
};
// Rows follow the switch in build: row 3 takes normals and the position map, just as case 3 passes
// them. A new constructor needs a row and a case at the same position, and the longer table
// changes which shape a given byte selects.
constexpr std::array<Takes, 7> kShapes{{{true, true, true, true},
                                        {false, false, false, false},
                                        {true, false, false, false},
                                        {true, false, true, false},
                                        {true, true, false, false},
                                        {true, true, true, false},
                                        {true, true, true, true}}};

// The lists are copied first, so that they can be moved into the set while the case keeps the
// originals that run compares against.
TriangulatedFaceSet build(Case const& c)
{
    auto vertices = c.lists.vertices;
    auto normals = c.lists.normals;
    auto texCoords = c.lists.texCoords;
    auto triangles = c.lists.triangles;
    auto vertexIndexMap = c.lists.vertexIndexMap;
    auto texCoordIndexMap = c.lists.texCoordIndexMap;
    switch (c.shape % kShapes.size()) {
    case 1: return TriangulatedFaceSet(std::move(vertices), std::move(triangles));
    case 2: return TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(triangles));
    case 3:
        return TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(triangles),
                                   std::move(vertexIndexMap));
    case 4:
        return TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(texCoords), std::move(triangles));
    case 5:
        return TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(texCoords), std::move(triangles),
                                   std::move(vertexIndexMap));
    case 6:
        return TriangulatedFaceSet(std::move(vertices), std::move(normals), std::move(texCoords), std::move(triangles),
                                   std::move(vertexIndexMap), std::move(texCoordIndexMap));
    // After the modulo only shape 0 gets here; all six lists are written, which is why row 0 of
    // kShapes is all true.
    default: {
        TriangulatedFaceSet s;
        s.vertices = std::move(vertices);
        s.normals = std::move(normals);
        s.texCoords = std::move(texCoords);
        s.triangles = std::move(triangles);
        s.vertexIndexMap = std::move(vertexIndexMap);
        s.texCoordIndexMap = std::move(texCoordIndexMap);
        return s;
    }
    }
}

// A corner whose point number selects existing entries of every list the conversion reads.
bool cornerInRange(TriangulatedFaceSet const& s, std::uint64_t p)
{
    // Without a position map the point number indexes the vertices directly. With one, it must lie
    // inside the map before the entry is read, and the entry must lie inside the vertices: for the
    // map {0, 1, 2, 0} and three vertices, point 3 passes by way of entry 0 and point 4 fails.
    if (s.vertexIndexMap.empty() ? p >= s.vertices.size()
                                 : p >= s.vertexIndexMap.size() || s.vertexIndexMap[p] >= s.vertices.size()) {
        return false;
    }
    // Normals are indexed by the point number itself, not through a map; an empty list sets no
    // limit.
    if (!s.normals.empty() && p >= s.normals.size()) {
        return false;
    }
    if (!s.texCoords.empty()) {
        // The same two-step test as for positions, with the texture map in place of the position
        // map; that map is ignored when there are no texture coordinates.
        if (s.texCoordIndexMap.empty() ? p >= s.texCoords.size()
                                       : p >= s.texCoordIndexMap.size() || s.texCoordIndexMap[p] >= s.texCoords.size()) {
            return false;
        }
    }
    return true;
}

// One bad corner rules out the whole triangle, because run expects the conversion to drop whole
// triangles.
bool triangleInRange(TriangulatedFaceSet const& s, Triangle64 const& t)
{
    return cornerInRange(s, t[0]) && cornerInRange(s, t[1]) && cornerInRange(s, t[2]);
}

bool sameSet(TriangulatedFaceSetOpenGL const& a, TriangulatedFaceSetOpenGL const& b)
{
    // Two absent lists count as equal, and the test of x then keeps an empty optional from being
    // dereferenced.
    auto const sameOptional = [](auto const& x, auto const& y) {
        return x.has_value() == y.has_value() && (!x || sameBits(*x, *y));
    };
    return a.triangles == b.triangles && sameBits(a.vertexData.vertices, b.vertexData.vertices) &&
           sameOptional(a.vertexData.normals, b.vertexData.normals) &&
           sameOptional(a.vertexData.texCoords, b.vertexData.texCoords);
}

// Holds after the conversion and again after each later transform, so neither may leave a mark on
// these two members.
bool freshMembers(TriangulatedFaceSetOpenGL const& s)
{
    TriangulatedFaceSetOpenGL const fresh;
    return s.sharpEdges == fresh.sharpEdges && sameBits(s.referenceAxes, fresh.referenceAxes);
}

void checkTransformed(TriangulatedFaceSet const& before, TriangulatedFaceSet const& after, math::_3d::Matrix const& m)
{
    ZET_FUZZ_CHECK(after.vertices.size() == before.vertices.size());
    ZET_FUZZ_CHECK(after.normals.size() == before.normals.size());
    ZET_FUZZ_CHECK(sameBits(after.texCoords, before.texCoords));
    ZET_FUZZ_CHECK(after.vertexIndexMap == before.vertexIndexMap);
    ZET_FUZZ_CHECK(after.texCoordIndexMap == before.texCoordIndexMap);
    ZET_FUZZ_CHECK(after.triangles.size() == before.triangles.size());
    bool const mirror = m.isMirror();
    for (std::size_t i = 0; i < after.triangles.size(); ++i) {
        auto const& t = before.triangles[i];
        // Mirroring flips the orientation, and exchanging the first and last corner restores it:
        // {0, 1, 2} becomes {2, 1, 0}.
        Triangle64 const expected = mirror ? Triangle64{t[2], t[1], t[0]} : t;
        ZET_FUZZ_CHECK(after.triangles[i] == expected);
    }
}

// Each stage works on the result of the one before: build, transform the indexed set, convert,
// transform the converted set.
void run(Case const& c)
{
    // Named so that it lasts until run returns instead of ending with this statement.
    ToleranceScope const scope(c.tolerances);
    auto& log = ReportLog::begin(c.reports);
    Takes const takes = kShapes[c.shape % kShapes.size()];

    IndexedLists const& given = c.lists;
    TriangulatedFaceSet set = build(c);
    ZET_FUZZ_CHECK(sameBits(set.vertices, given.vertices));
    ZET_FUZZ_CHECK(set.triangles == given.triangles);
    ZET_FUZZ_CHECK(takes.normals ? sameBits(set.normals, given.normals) : set.normals.empty());
    ZET_FUZZ_CHECK(takes.texCoords ? sameBits(set.texCoords, given.texCoords) : set.texCoords.empty());
    ZET_FUZZ_CHECK(takes.vertexIndexMap ? set.vertexIndexMap == given.vertexIndexMap : set.vertexIndexMap.empty());
    ZET_FUZZ_CHECK(takes.texCoordIndexMap ? set.texCoordIndexMap == given.texCoordIndexMap
                                          : set.texCoordIndexMap.empty());

    for (auto const& transformCase : c.transforms) {
        // transform changes the set in place, so the earlier state has to be copied for the
        // comparison.
        TriangulatedFaceSet const before = set;
        math::_3d::Matrix const m = transformCase.matrix();
        set.transform(m);
        checkTransformed(before, set, m);
    }

    // Taken after the transforms and before the set is moved away; the count of good triangles and
    // the reference conversion both read this copy.
    TriangulatedFaceSet const input = set;
    std::size_t const good = static_cast<std::size_t>(std::count_if(
        input.triangles.begin(), input.triangles.end(), [&](auto const& t) { return triangleInRange(input, t); }));
    // Also true for an empty triangle list, as 0 equals 0, so that case is compared with the
    // reference too.
    bool const allGood = good == input.triangles.size();
    bool const passThrough = input.triangles.empty() && input.texCoordIndexMap.empty();

    // Discards what was logged up to here, so that the count below belongs to the conversion
    // alone.
    log.clear();
    TriangulatedFaceSetOpenGL result = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set));
    ZET_FUZZ_CHECK(freshMembers(result));
    if (allGood) {
        // Also the pass-through, which takes the lists over as they stand, counts and all.
        ZET_FUZZ_CHECK(sameSet(result, test::referenceConversion(input)));
        ZET_FUZZ_CHECK(log.reports.empty());
    } else {
        ZET_FUZZ_CHECK(result.triangles.size() == good);
        // The number of bad triangles does not matter: the seed with three bad ones out of four
        // expects one triangle left and one report.
        ZET_FUZZ_CHECK(log.reports.size() == (c.reports ? 1U : 0U));
    }
    if (!passThrough) {
        checkTriangulated(result);
        // A corner adds at most one vertex, so the two triangles of square allow no more than 6;
        // the pass-through is exempt because it can hold vertices without triangles.
        ZET_FUZZ_CHECK(result.vertexData.vertices.size() <= 3 * result.triangles.size());
    }

    for (auto const& transformCase : c.glTransforms) {
        TriangulatedFaceSetOpenGL const before = result;
        math::_3d::Matrix const m = transformCase.matrix();
        result.transform(m);
        ZET_FUZZ_CHECK(result.vertexData.vertices.size() == before.vertexData.vertices.size());
        ZET_FUZZ_CHECK(result.vertexData.normals.has_value() == before.vertexData.normals.has_value());
        // Only the count is compared, since a transform may alter normals, whereas texture
        // coordinates must keep every bit.
        ZET_FUZZ_CHECK(!result.vertexData.normals ||
                       result.vertexData.normals->size() == before.vertexData.normals->size());
        ZET_FUZZ_CHECK(result.vertexData.texCoords.has_value() == before.vertexData.texCoords.has_value());
        ZET_FUZZ_CHECK(!result.vertexData.texCoords || sameBits(*result.vertexData.texCoords,
                                                                 *before.vertexData.texCoords));
        ZET_FUZZ_CHECK(result.triangles.size() == before.triangles.size());
        bool const mirror = m.isMirror();
        for (std::size_t i = 0; i < result.triangles.size(); ++i) {
            auto const& t = before.triangles[i];
            // The converted set has 32-bit indices, so Triangle64 does not fit, but the mirror
            // rule is the same.
            std::array<std::uint32_t, 3> const expected = mirror ? std::array<std::uint32_t, 3>{t[2], t[1], t[0]} : t;
            ZET_FUZZ_CHECK(result.triangles[i] == expected);
        }
        ZET_FUZZ_CHECK(freshMembers(result));
    }
}

// A unit square at z = 0, cut along the diagonal from point 0 to point 2, both triangles
// counter-clockwise to agree with the +z normals. No index map is set.
Case square(std::uint8_t shape)
{
    Case c;
    c.shape = shape;
    c.lists.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    c.lists.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    c.lists.texCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    c.lists.triangles = {{0, 1, 2}, {2, 3, 0}};
    return c;
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;
    for (std::uint8_t shape = 0; shape < 7; ++shape) {
        out.push_back(encode(square(shape)));
    }
    // Index maps: one position serves two point numbers, texture coordinates through their own map.
    Case maps;
    maps.shape = 6;
    maps.lists.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    // Points 0 and 3 share position 0 but take texture entries 0 and 1, so they agree in position
    // and differ in texture.
    maps.lists.vertexIndexMap = {0, 1, 2, 0};
    maps.lists.texCoords = {{0, 0}, {1, 1}};
    maps.lists.texCoordIndexMap = {0, 0, 1, 1};
    maps.lists.triangles = {{0, 1, 2}, {3, 2, 1}};
    maps.transforms = {MatrixSpec{1, {-1, 1, 1, 0, 0, 0}}};
    maps.glTransforms = {MatrixSpec{1, {2, 2, 2, 1, 1, 1}}};
    out.push_back(encode(maps));
    // Corners out of range, and no triangles with a texture map.
    Case bad = square(6);
    bad.tame = false;
    // Only the second triangle is good. Point 7 exceeds the four vertices, and 2^32 would turn
    // into a valid 0 if cut to 32 bits, so ranges must be tested on the full 64-bit value.
    bad.lists.triangles = {{0, 1, 7}, {2, 1, 0}, {std::uint64_t{1} << 32, 0, 1}, {~std::uint64_t{0}, 1, 2}};
    bad.lists.vertices[1] = {std::numeric_limits<double>::quiet_NaN(), 1e300, -std::numeric_limits<double>::infinity()};
    out.push_back(encode(bad));
    Case passThrough = square(6);
    passThrough.lists.triangles.clear();
    // Leaves three normals for four vertices, a mismatch that the pass-through must hand over
    // unchanged.
    passThrough.lists.normals.pop_back();
    out.push_back(encode(passThrough));
    return out;
}

} // namespace zet::fuzz

// Returns 0 for every input; a failure shows only through the checks in run.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    zet::fuzz::FuzzInput in(data, size);
    zet::fuzz::Case c;
    visit(in, c);
    zet::fuzz::run(c);
    return 0;
}
