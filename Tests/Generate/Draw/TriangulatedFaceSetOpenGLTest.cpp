/*
 * Checks how a face set with separate index maps becomes a flat set with one list entry per vertex
 * and 32-bit triangle indices, and how that flat set reacts to a transform. Small generators build
 * numbered lists, makeSet joins them into input, and expectSameSet compares the outcome field by
 * field. Fixed cases spell out the expected numbers, while the random test filters triangles with
 * selectsExisting and compares against referenceConversion. Where reports matter, a ReportRecorder
 * is created before the conversion so that it sees what the call reports.
 */
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"

#include <gtest/gtest.h>

#include "Support/ReferenceConversion.h"
#include "Support/ReportRecorder.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace zet::generate::draw {
namespace {

using math::_3d::Matrix;
using math::_3d::Point;
using math::_3d::Vector;
using test::referenceConversion;
using InTriangles = std::vector<std::array<std::uint64_t, 3>>;
using OutTriangles = std::vector<std::array<std::uint32_t, 3>>;

// Compared as a whole string, so a reworded report in the conversion needs the same change here.
constexpr char const* skipMessage =
    "Triangle refers to a point, normal or texture coordinate that does not exist; triangle skipped";
constexpr char const* skipFunction = "zet::generate::draw::TriangulatedFaceSetOpenGL::createFromFaceSet";

// Distinct values per index, so that any mix-up of entries shows.
Point P(std::uint64_t i)
{
    // All values are exact in binary, which lets the tests compare with == semantics: index 2
    // gives (2, 1, -1).
    return {static_cast<double>(i), 0.5 * static_cast<double>(i), -1.0};
}
Vector N(std::uint64_t i)
{
    return {-1.0, static_cast<double>(i), 2.0};
}
TexCoord T(std::uint64_t i)
{
    return {static_cast<float>(i), -0.25f};
}

// Calls make in index order, which fixes the order of draws when make uses a random generator. The
// call inside decltype is not evaluated, so n = 0 returns an empty list without ever running make.
template <typename Make> auto listOf(std::size_t n, Make make)
{
    std::vector<decltype(make(0))> list;
    for (std::size_t i = 0; i < n; ++i) {
        list.push_back(make(i));
    }
    return list;
}

// The first three arguments are list lengths, and 0 means the set lacks that list. An empty index
// map means that point numbers index the list directly.
TriangulatedFaceSet makeSet(std::size_t vertices, std::size_t normals, std::size_t texCoords, InTriangles triangles,
                            std::vector<std::uint64_t> vertexIndexMap = {},
                            std::vector<std::uint64_t> texCoordIndexMap = {})
{
    return {listOf(vertices, P),  listOf(normals, N),        listOf(texCoords, T),
            std::move(triangles), std::move(vertexIndexMap), std::move(texCoordIndexMap)};
}

// Uses EXPECT throughout so that one run shows every differing field. Normals and texture
// coordinates are compared as optionals, so an absent list does not equal a present but empty one.
void expectSameSet(TriangulatedFaceSetOpenGL const& actual, TriangulatedFaceSetOpenGL const& expected)
{
    EXPECT_EQ(actual.triangles, expected.triangles);
    EXPECT_EQ(actual.vertexData.vertices, expected.vertexData.vertices);
    EXPECT_EQ(actual.vertexData.normals, expected.vertexData.normals);
    EXPECT_EQ(actual.vertexData.texCoords, expected.vertexData.texCoords);
    EXPECT_EQ(actual.sharpEdges, expected.sharpEdges);
    EXPECT_EQ(actual.referenceAxes, expected.referenceAxes);
}

// Whether a point number selects an existing entry of every list that the conversion reads for it.
bool selectsExisting(TriangulatedFaceSet const& s, std::uint64_t p)
{
    // The strict unsigned comparison also refuses the largest 64-bit value, with no arithmetic
    // that could wrap.
    auto const within = [](auto const& list, std::uint64_t i) { return i < list.size(); };
    // Normals have no map of their own; the point number indexes them directly even when positions
    // go through vertexIndexMap.
    if (!s.normals.empty() && !within(s.normals, p)) {
        return false;
    }
    // The map's length is tested before its entry is read, and the short circuit keeps
    // vertexIndexMap[p] in range. With 4 vertices and the map {0, 1, 2, 3, 4}, point 4 passes the
    // first test, yields entry 4 and fails the second.
    if (s.vertexIndexMap.empty() ? !within(s.vertices, p)
                                 : !within(s.vertexIndexMap, p) || !within(s.vertices, s.vertexIndexMap[p])) {
        return false;
    }
    // Without texture coordinates the texture map is not consulted, so a short map cannot refuse a
    // point here.
    if (s.texCoords.empty()) {
        return true;
    }
    return s.texCoordIndexMap.empty() ? within(s.texCoords, p)
                                      : within(s.texCoordIndexMap, p) && within(s.texCoords, s.texCoordIndexMap[p]);
}

TEST(CreateFromFaceSet, NumbersVerticesInOrderOfFirstUse)
{
    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(makeSet(4, 4, 4, {{2, 0, 1}, {2, 1, 3}}));

    // First use numbers the points 2, 0, 1, 3 as vertices 0, 1, 2, 3. The second triangle {2, 1,
    // 3} therefore reads {0, 2, 3}, reusing two vertices.
    EXPECT_EQ(r.triangles, (OutTriangles{{0, 1, 2}, {0, 2, 3}}));
    EXPECT_EQ(r.vertexData.vertices, (std::vector<Point>{P(2), P(0), P(1), P(3)}));
    EXPECT_EQ(r.vertexData.normals, (std::vector<Vector>{N(2), N(0), N(1), N(3)}));
    EXPECT_EQ(r.vertexData.texCoords, (std::vector<TexCoord>{T(2), T(0), T(1), T(3)}));
    EXPECT_FALSE(r.sharpEdges);
    // The input carries no axes or edges, so these are the values a converted set has by default:
    // the x and z directions.
    EXPECT_EQ(r.referenceAxes, (std::array<Vector, 2>{Vector{1, 0, 0}, Vector{0, 0, 1}}));
}

TEST(CreateFromFaceSet, ResolvesPositionsAndTextureCoordinatesThroughTheMaps)
{
    // Point numbers 0 and 3 share a position, yet remain two vertices.
    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(
        makeSet(3, 0, 2, {{0, 1, 2}, {3, 2, 1}}, {0, 1, 2, 0}, {0, 0, 1, 1}));

    // A vertex is identified by its point number, not by its position. Merging points 0 and 3 by
    // position would turn the second triangle into {0, 2, 1} and lose the separate texture
    // coordinate of point 3.
    EXPECT_EQ(r.triangles, (OutTriangles{{0, 1, 2}, {3, 2, 1}}));
    EXPECT_EQ(r.vertexData.vertices, (std::vector<Point>{P(0), P(1), P(2), P(0)}));
    EXPECT_EQ(r.vertexData.texCoords, (std::vector<TexCoord>{T(0), T(0), T(1), T(1)}));
    EXPECT_FALSE(r.vertexData.normals.has_value());
}

TEST(CreateFromFaceSet, KeepsOnlyUsedPointsAndSharesRepeatedOnes)
{
    test::ReportRecorder reports;
    // Points 3 to 9 are unused and must vanish. The triangle {1, 1, 2} repeats a point but refers
    // only to existing entries, so it is kept and causes no report.
    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(makeSet(10, 0, 0, {{0, 1, 2}, {2, 1, 0}, {1, 1, 2}}));

    EXPECT_EQ(r.vertexData.vertices, (std::vector<Point>{P(0), P(1), P(2)}));
    EXPECT_EQ(r.triangles, (OutTriangles{{0, 1, 2}, {2, 1, 0}, {1, 1, 2}}));
    // Empty input lists give absent output lists.
    EXPECT_FALSE(r.vertexData.normals.has_value());
    EXPECT_FALSE(r.vertexData.texCoords.has_value());
    EXPECT_TRUE(reports.reports.empty());
}

TEST(CreateFromFaceSet, WithoutTrianglesOrTextureMapTakesTheListsOverUntouched)
{
    // The position map {4, 4} is present on purpose: with no triangles it must not reorder or
    // shorten the vertices.
    auto s = makeSet(5, 5, 3, {}, {4, 4});
    // The addresses have to be taken before the set is moved from; they are compared with the
    // result's storage further down.
    Point const* const vertexStorage = s.vertices.data();
    Vector const* const normalStorage = s.normals.data();
    TexCoord const* const texCoordStorage = s.texCoords.data();

    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(s));

    EXPECT_TRUE(r.triangles.empty());
    EXPECT_EQ(r.vertexData.vertices, listOf(5, P));
    EXPECT_EQ(r.vertexData.normals, listOf(5, N));
    // Three texture coordinates pass through beside five vertices.
    EXPECT_EQ(r.vertexData.texCoords, listOf(3, T)); // no count test
    // Moved, not copied.
    EXPECT_EQ(r.vertexData.vertices.data(), vertexStorage);
    EXPECT_EQ(r.vertexData.normals->data(), normalStorage);
    EXPECT_EQ(r.vertexData.texCoords->data(), texCoordStorage);

    // Empty normals and texture coordinates become absent lists on this path too, just as they do
    // when there are triangles.
    auto const bare = TriangulatedFaceSetOpenGL::createFromFaceSet(makeSet(2, 0, 0, {}));
    EXPECT_EQ(bare.vertexData.vertices, listOf(2, P));
    EXPECT_FALSE(bare.vertexData.normals.has_value());
    EXPECT_FALSE(bare.vertexData.texCoords.has_value());
}

TEST(CreateFromFaceSet, WithoutTrianglesButWithTextureMapGivesAnEmptySet)
{
    // The texture map alone makes the difference to the previous test: vertices and normals are
    // dropped as well, although no triangle was refused.
    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(makeSet(3, 3, 3, {}, {}, {0, 1, 2}));
    expectSameSet(r, TriangulatedFaceSetOpenGL{});
}

// Building from a triangle list lets one case supply both the input with bad triangles and the
// reference input holding just the usable ones, over identical lists. A plain function pointer
// suffices because the lambdas capture nothing.
struct BadInputCase {
    char const* name;
    TriangulatedFaceSet (*make)(InTriangles);
};

// Every case accepts point numbers 0 to 3 and refuses point number 4.
BadInputCase const badInputCases[] = {
    {"position beyond the vertices", [](InTriangles t) { return makeSet(4, 0, 0, std::move(t)); }},
    {"point beyond the normals", [](InTriangles t) { return makeSet(6, 4, 0, std::move(t)); }},
    {"point beyond the position map",
     [](InTriangles t) {
         // Six vertices leave room for point 4, so the refusal can come only from the four-entry
         // map.
         return makeSet(6, 0, 0, std::move(t), {0, 1, 2, 3});
     }},
    {"position map entry beyond the vertices",
     [](InTriangles t) {
         // Here the map does have an entry for point 4, but it holds 4 while the vertices end at
         // 3.
         return makeSet(4, 0, 0, std::move(t), {0, 1, 2, 3, 4});
     }},
    {"texture coordinate beyond the list", [](InTriangles t) { return makeSet(6, 6, 4, std::move(t)); }},
    {"point beyond the texture map",
     [](InTriangles t) {
         // Texture coordinates reach index 5, which leaves the length of the map as the sole
         // reason to refuse point 4.
         return makeSet(6, 0, 6, std::move(t), {}, {0, 1, 2, 3});
     }},
    {"texture map entry beyond the list",
     [](InTriangles t) {
         // Point 4 finds map entry 4, one past the last of the four texture coordinates.
         return makeSet(6, 0, 4, std::move(t), {}, {0, 1, 2, 3, 4});
     }},
};

TEST(CreateFromFaceSet, DropsTrianglesThatSelectMissingEntriesAndReportsOnce)
{
    for (BadInputCase const& c : badInputCases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case keeps the count below tied to a single conversion.
        test::ReportRecorder reports;
        // The refused triangles come first and hold usable new points: those must not become vertices.
        auto const r =
            TriangulatedFaceSetOpenGL::createFromFaceSet(c.make({{3, 2, 4}, {0, 1, 2}, {4, 4, 4}, {2, 1, 3}}));

        // Had points 3 and 2 of the refused first triangle been numbered, they would be vertices 0
        // and 1. The reference never sees that triangle and starts with point 0.
        auto const expected = referenceConversion(c.make({{0, 1, 2}, {2, 1, 3}}));
        expectSameSet(r, expected);
        EXPECT_EQ(r.triangles, (OutTriangles{{0, 1, 2}, {2, 1, 3}}));
        // Two triangles are refused but one report is expected. ASSERT stops here on a wrong
        // count, since the next lines read the first element.
        ASSERT_EQ(reports.reports.size(), 1u);
        EXPECT_EQ(reports.reports[0].message, skipMessage);
        EXPECT_EQ(reports.reports[0].function, skipFunction);
    }
}

TEST(CreateFromFaceSet, DropsHugePointNumbersSilentlyWhenReportingIsOff)
{
    test::ReportRecorder reports(false);
    // Adding one to this value wraps to 0, so a bounds test written as p + 1 <= size would let it
    // through. Cutting it to 32 bits before the test would also change its value.
    constexpr auto huge = std::numeric_limits<std::uint64_t>::max();
    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(
        makeSet(3, 3, 3, {{huge, 0, 1}, {0, huge - 1, 2}, {0, 1, 2}}, {0, 1, 2}, {2, 1, 0}));

    EXPECT_EQ(r.triangles, (OutTriangles{{0, 1, 2}}));
    EXPECT_EQ(r.vertexData.vertices, (std::vector<Point>{P(0), P(1), P(2)}));
    // The reversed map {2, 1, 0} shows that the surviving triangle still resolves its texture
    // coordinates after the refusals.
    EXPECT_EQ(r.vertexData.texCoords, (std::vector<TexCoord>{T(2), T(1), T(0)}));
    EXPECT_TRUE(reports.reports.empty());
}

TEST(CreateFromFaceSet, IgnoresTheTextureMapWhenThereAreNoTextureCoordinates)
{
    // The map is never read without texture coordinates, so its shortness refuses nothing.
    test::ReportRecorder reports;
    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(makeSet(4, 0, 0, {{0, 1, 3}}, {}, {0}));
    // Point 3 is the third distinct point used, hence vertex 2.
    EXPECT_EQ(r.triangles, (OutTriangles{{0, 1, 2}}));
    EXPECT_FALSE(r.vertexData.texCoords.has_value());
    EXPECT_TRUE(reports.reports.empty());
}

TEST(CreateFromFaceSet, EveryTriangleRefusedLeavesAnEmptySet)
{
    test::ReportRecorder reports;
    // With no vertices, the three normals and texture coordinates are unusable. The result must be
    // fully empty rather than hand those lists through as for input without triangles.
    auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(makeSet(0, 3, 3, {{0, 1, 2}}));
    expectSameSet(r, TriangulatedFaceSetOpenGL{});
    EXPECT_EQ(reports.reports.size(), 1u);
}

// Random sets in every combination of the optional lists, with repeated, unused and (in the second
// half) out-of-range point numbers; the conversion must equal the plain one on the usable triangles.
TEST(CreateFromFaceSet, MatchesThePlainConversionOnRandomSets)
{
    // A fixed seed makes a failing round repeatable with the same standard library;
    // uniform_int_distribution may map the numbers differently in another one.
    std::mt19937_64 random(20240611);
    // Draws from 0 to n - 1 and needs n of at least 1, because n - 1 would wrap for 0.
    auto const below = [&random](std::uint64_t n) {
        return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random);
    };

    for (int round = 0; round < 400; ++round) {
        bool const withBadIndices = round >= 200;
        // The four low bits switch the optional lists, so each half of the rounds meets all 16
        // combinations at least 12 times. Round 213 gives 5: normals and a position map, with bad
        // indices allowed.
        unsigned const shape = static_cast<unsigned>(round) % 16;
        bool const withNormals = shape & 1u, withTexCoords = shape & 2u, withVertexMap = shape & 4u,
                   withTexMap = shape & 8u;
        // At least one point keeps the generated maps non-empty, since an empty map would mean
        // that there is none.
        std::uint64_t const points = 1 + below(40);
        // Out-of-range values reach a little past each list.
        std::uint64_t const slack = withBadIndices ? 3 : 0;

        // Without a map each point needs its own vertex. With one, the list may be shorter than
        // the number of points, so several points share a position.
        std::size_t const vertexCount = withVertexMap ? 1 + below(points) : points;
        std::size_t const texCount = withTexMap ? 1 + below(points) : points;
        std::vector<std::uint64_t> vertexMap, texMap;
        if (withVertexMap) {
            vertexMap = listOf(points, [&](std::size_t) { return below(vertexCount + slack); });
        }
        if (withTexMap) {
            texMap = listOf(points, [&](std::size_t) { return below(texCount + slack); });
        }
        // The count runs from 0 to 59, so sets without triangles occur as well.
        auto const triangles = listOf(below(60), [&](std::size_t) {
            return std::array<std::uint64_t, 3>{below(points + slack), below(points + slack), below(points + slack)};
        });
        auto const make = [&](InTriangles t) {
            return makeSet(vertexCount, withNormals ? points : 0, withTexCoords ? texCount : 0, std::move(t), vertexMap,
                           texMap);
        };

        auto const full = make(triangles);
        InTriangles usable;
        for (auto const& t : triangles) {
            if (selectsExisting(full, t[0]) && selectsExisting(full, t[1]) && selectsExisting(full, t[2])) {
                usable.push_back(t);
            }
        }
        // Checks the generator itself: with no slack, every drawn number must be usable, otherwise
        // the first half would not test what it claims.
        if (!withBadIndices) {
            ASSERT_EQ(usable.size(), triangles.size());
        }

        SCOPED_TRACE("round " + std::to_string(round));
        test::ReportRecorder reports;
        auto const r = TriangulatedFaceSetOpenGL::createFromFaceSet(make(triangles));
        // Dropping every triangle turns a set without texture map into the pass-through case; compare
        // against the conversion proper there.
        auto const expected =
            usable.empty() && !triangles.empty() ? TriangulatedFaceSetOpenGL{} : referenceConversion(make(usable));
        expectSameSet(r, expected);
        // However many triangles are refused, one report is expected, and none when all are
        // usable.
        EXPECT_EQ(reports.reports.size(), usable.size() == triangles.size() ? 0u : 1u);
    }
}

// The last three of the twelve numbers are the translation. Negating x gives a determinant of -1,
// which makes this a mirror.
Matrix const mirrorX{std::array<double, 12>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};

// The normals are passed on as given, so a caller can choose between absent, empty and filled. The
// first vertex has three different non-zero coordinates, which makes a change on any axis visible.
TriangulatedFaceSetOpenGL makeOpenGLSet(std::optional<std::vector<Vector>> normals)
{
    TriangulatedFaceSetOpenGL s;
    s.triangles = {{0, 1, 2}, {2, 3, 1}};
    s.vertexData = VertexData({{1, 2, 3}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, std::move(normals),
                              std::vector<TexCoord>{T(0), T(1), T(2), T(3)});
    return s;
}

TEST(TriangulatedFaceSetOpenGLTransform, MirrorReversesTrianglesAndFlipsNormals)
{
    // The zero normal has no direction; it must come out as zero, not as the result of dividing by
    // its length.
    auto s = makeOpenGLSet(std::vector<Vector>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}});
    s.transform(mirrorX);

    // Mirroring turns the winding round, so each triangle is reversed to keep facing the same
    // side: {2, 3, 1} becomes {1, 3, 2}.
    EXPECT_EQ(s.triangles, (OutTriangles{{2, 1, 0}, {1, 3, 2}}));
    EXPECT_EQ(s.vertexData.vertices[0], (Point{-1, 2, 3}));
    EXPECT_EQ(s.vertexData.normals, (std::vector<Vector>{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}));
    EXPECT_EQ(s.vertexData.texCoords, (std::vector<TexCoord>{T(0), T(1), T(2), T(3)}));
}

TEST(TriangulatedFaceSetOpenGLTransform, UniformScaleKeepsUnitNormalsAndTriangles)
{
    Matrix const scale3{std::array<double, 12>{3, 0, 0, 0, 3, 0, 0, 0, 3, 1, 1, 1}};
    auto s =
        makeOpenGLSet(std::vector<Vector>{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, Vector{1, 1, 1} * (1 / std::sqrt(3.0))});
    s.transform(scale3);

    EXPECT_EQ(s.triangles, (OutTriangles{{0, 1, 2}, {2, 3, 1}}));
    // Scaling comes before the shift: 3 * (1, 2, 3) + (1, 1, 1) = (4, 7, 10).
    EXPECT_EQ(s.vertexData.vertices[0], (Point{4, 7, 10}));
    for (Vector const& n : *s.vertexData.normals) {
        // The diagonal normal carries rounding from the square root, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(n.length(), 1.0, 1e-12);
    }
    EXPECT_EQ(s.vertexData.normals->front(), (Vector{0, 0, 1}));
}

TEST(TriangulatedFaceSetOpenGLTransform, AbsentOrEmptyNormalsStaySo)
{
    auto absent = makeOpenGLSet(std::nullopt);
    absent.transform(mirrorX);
    EXPECT_FALSE(absent.vertexData.normals.has_value());
    EXPECT_EQ(absent.vertexData.vertices[0], (Point{-1, 2, 3}));
    // Reversal depends on the matrix alone and must happen even when there are no normals to flip.
    EXPECT_EQ(absent.triangles, (OutTriangles{{2, 1, 0}, {1, 3, 2}}));

    auto empty = makeOpenGLSet(std::vector<Vector>{});
    empty.transform(mirrorX);
    // An empty list has to remain present; turning it into an absent one would be a change of
    // state.
    ASSERT_TRUE(empty.vertexData.normals.has_value());
    EXPECT_TRUE(empty.vertexData.normals->empty());
}

} // namespace
} // namespace zet::generate::draw
