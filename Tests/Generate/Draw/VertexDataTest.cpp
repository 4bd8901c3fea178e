/*
 * Checks when vertex data accepts optional normals and texture coordinates, and what it reports on
 * refusal. The constructor stores lists of any length tried here, whereas the setters compare
 * lengths with the vertices. A table of cases drives setVertexData with reporting on and off, and
 * separate tests cover lists that were stored earlier and the texture coordinate setter.
 */
#include "Generate/Draw/VertexData.h"

#include <gtest/gtest.h>

#include "Support/ReportRecorder.h"
#include "Support/TestNames.h"

#include <optional>
#include <string>
#include <vector>

using zet::generate::draw::TexCoord;
using zet::generate::draw::VertexData;
using zet::math::_3d::Point;
using zet::math::_3d::Vector;
using zet::test::ReportRecorder;

namespace {

// Only the number of points matters to these tests; the x values merely keep them distinct.
std::vector<Point> points(std::size_t n)
{
    std::vector<Point> result;
    for (std::size_t i = 0; i < n; ++i) {
        result.push_back({static_cast<double>(i), 0, 0});
    }
    return result;
}

std::string const normalsMismatch = "Normals and vertices must be same length";
std::string const texCoordsMismatch = "Texture coordinates and vertices must be same length";

} // namespace

TEST(VertexData, ConstructorKeepsPresenceAndLengths)
{
    // One normal for three vertices is kept as given, and no length comparison takes place here.
    VertexData const data(points(3), std::vector<Vector>{{0, 0, 1}}, std::nullopt);
    EXPECT_EQ(data.vertices.size(), 3u);
    ASSERT_TRUE(data.normals);
    EXPECT_EQ(data.normals->size(), 1u);
    EXPECT_FALSE(data.texCoords);
}

// For the optional sizes, nullopt means no list at all and 0 means a list that is present but
// empty. The tests rely on that difference.
struct SetVertexDataCase {
    char const* name;
    std::size_t vertices;
    std::optional<std::size_t> normals;
    std::optional<std::size_t> texCoords;
    std::optional<std::size_t> expectedNormals;   // size after the call; the data starts without lists
    std::optional<std::size_t> expectedTexCoords;
    // Expected messages in the order they are raised, while reporting is on.
    std::vector<std::string> reports;
};

class SetVertexData : public testing::TestWithParam<SetVertexDataCase> {};

TEST_P(SetVertexData, StoresOnlyMatchingLists)
{
    auto const& c = GetParam();
    // Switching reports off may silence the messages but must not change what is stored, so both
    // runs share the same expected sizes.
    for (bool enabled : {true, false}) {
        ReportRecorder recorder(enabled);
        VertexData data;
        std::optional<std::vector<Vector>> normals;
        if (c.normals) {
            normals.emplace(*c.normals, Vector{0, 0, 1});
        }
        std::optional<std::vector<TexCoord>> texCoords;
        if (c.texCoords) {
            texCoords.emplace(*c.texCoords, TexCoord{0.5f, 0.5f});
        }
        data.setVertexData(points(c.vertices), std::move(normals), texCoords);
        EXPECT_EQ(data.vertices.size(), c.vertices);
        // Turning the list into an optional size compares presence and length in one step.
        EXPECT_EQ(data.normals ? std::optional(data.normals->size()) : std::nullopt, c.expectedNormals);
        EXPECT_EQ(data.texCoords ? std::optional(data.texCoords->size()) : std::nullopt, c.expectedTexCoords);
        EXPECT_EQ(recorder.messages(), enabled ? c.reports : std::vector<std::string>{});
    }
}

// Empty normals beside three vertices are dropped without a message, while two normals are dropped
// with one. With no vertices, empty lists match and are stored as present. Each list is judged
// separately: four normals are kept even though the three texture coordinates are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetVertexData,
    testing::Values(
        SetVertexDataCase{"ShortNormals", 3, 2, std::nullopt, std::nullopt, std::nullopt, {normalsMismatch}},
        SetVertexDataCase{"EmptyNormals", 3, 0, std::nullopt, std::nullopt, std::nullopt, {}},
        SetVertexDataCase{"NoVerticesEmptyLists", 0, 0, 0, 0, 0, {}},
        SetVertexDataCase{"ShortTexCoords", 4, 4, 3, 4, std::nullopt, {texCoordsMismatch}},
        SetVertexDataCase{"BothMismatched", 2, 3, 1, std::nullopt, std::nullopt, {normalsMismatch, texCoordsMismatch}},
        SetVertexDataCase{"NoLists", 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}}),
    zet::test::ByName{});

TEST(VertexData, SetVertexDataKeepsEarlierListsWhenNoneAreGiven)
{
    VertexData data(points(2), std::vector<Vector>(2), std::vector<TexCoord>(2));
    // Passing nullopt leaves a stored list alone, so two normals and two texture coordinates now
    // stand beside five vertices.
    data.setVertexData(points(5), std::nullopt, std::nullopt);
    EXPECT_EQ(data.vertices.size(), 5u);
    EXPECT_EQ(data.normals->size(), 2u);
    EXPECT_EQ(data.texCoords->size(), 2u);
}

TEST(VertexData, SetTexCoordsNeedsOnePerVertex)
{
    ReportRecorder recorder;
    VertexData data(points(5), std::nullopt, std::nullopt);
    // Unlike empty normals in setVertexData, an empty list here is reported when there are
    // vertices.
    data.setTexCoords({});
    EXPECT_FALSE(data.texCoords);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message, "Texture coordinates should be the same size as vertices");
    EXPECT_EQ(recorder.reports[0].function, "zet::generate::draw::VertexData::setTexCoords");

    data.setTexCoords(std::vector<TexCoord>(5, TexCoord{1, 0}));
    // A second matching list replaces the first, and the report count below stays at the one from
    // the refused call.
    data.setTexCoords(std::vector<TexCoord>(5, TexCoord{0, 1}));
    ASSERT_TRUE(data.texCoords);
    EXPECT_EQ(data.texCoords->front(), (TexCoord{0, 1}));
    EXPECT_EQ(recorder.reports.size(), 1u);

    VertexData empty;
    // Zero texture coordinates match zero vertices, so the empty list is stored as present.
    empty.setTexCoords({});
    EXPECT_TRUE(empty.texCoords && empty.texCoords->empty());
}
