#include <gtest/gtest.h>

#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Support/RegularPrism.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace zet::ifc::geometry {
namespace {

Mesh prism(std::size_t n, double r, double cx, double cy, double z0, double z1, bool round)
{
    return testing::regularPrism(n, r, cx, cy, z0, z1, round);
}

double prismVolume(std::size_t n, double r, double height)
{
    // The base is n triangles of area r² / 2 · sin(2π / n): n = 4 and r = √2 · 10 give 400, times
    // a height of 5 is 2000.
    return 0.5 * static_cast<double>(n) * r * r * std::sin(2 * std::numbers::pi / static_cast<double>(n)) * height;
}

class MeshBoolean : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() also keeps the body of the test from running.
        if (!booleansAvailable()) {
            GTEST_SKIP() << "ZetIfc is built without a mesh boolean library";
        }
    }
};

TEST_F(MeshBoolean, ARoundHoleKeepsItsSidesSmoothAndTheCapsBecomeFacesWithAHole)
{
    Mesh const block = prism(4, std::sqrt(2.) * 10, 0, 0, 0, 5, false); // a 20 × 20 × 5 square prism, turned 45°
    Mesh const drill = prism(24, 3, 1, 0, -1, 6, true);
    Mesh const* tools[] = {&drill};
    SubtractOutcome const outcome = subtract(block, tools);
    ASSERT_TRUE(outcome.mesh.has_value()) << outcome.fault;
    Mesh const& m = *outcome.mesh;
    EXPECT_TRUE(m.closed);
    EXPECT_NEAR(signedVolume(m), prismVolume(4, std::sqrt(2.) * 10, 5) - prismVolume(24, 3, 5), 1e-9);
    std::size_t smooth = 0;
    std::size_t holed = 0;
    for (std::size_t f = 0; f < m.faceCount(); ++f) {
        smooth += m.faceSmooth[f];
        holed += m.loopCount(f) == 2 ? 1 : 0;
    }
    EXPECT_EQ(smooth, 24u) << "each facet of the hole is one smooth face";
    EXPECT_EQ(holed, 2u) << "top and bottom are one face each, with the hole";
    // A cap left in pieces or a side of the block split by the cut would raise the count above 30.
    EXPECT_EQ(m.faceCount(), 4u + 2u + 24u);

    // The same hole drilled in two steps by two overlapping halves of the drill gives the same solid.
    Mesh const upper = prism(24, 3, 1, 0, 2, 6, true);
    Mesh const lower = prism(24, 3, 1, 0, -1, 3, true);
    Mesh const* halves[] = {&upper, &lower};
    SubtractOutcome const twice = subtract(block, halves);
    ASSERT_TRUE(twice.mesh.has_value()) << twice.fault;
    EXPECT_NEAR(signedVolume(*twice.mesh), signedVolume(m), 1e-9);
    EXPECT_TRUE(twice.mesh->closed);
}

TEST_F(MeshBoolean, OperandsThatBoundNoSolidAreRefusedAndNamed)
{
    Mesh const block = prism(4, 10, 0, 0, 0, 5, false);
    Mesh open = prism(4, 2, 0, 0, -1, 6, false);
    open.faceStarts.pop_back(); // drop the last side: a tube open on one side
    open.faceSmooth.pop_back();
    Mesh inward = prism(4, 2, 0, 0, -1, 6, false); // wound inward: taken as the solid it bounds
    // Loop k runs from loopStarts[k] to loopStarts[k + 1], so the last entry only ends a loop.
    // Reversing the loops turns the whole surface inside out.
    for (std::size_t k = 0; k + 1 < inward.loopStarts.size(); ++k) {
        std::reverse(inward.indices.begin() + inward.loopStarts[k], inward.indices.begin() + inward.loopStarts[k + 1]);
    }
    Mesh const good = prism(4, 2, 5, 0, -1, 6, false);

    // The two calls put the open mesh in either place: operand 1 is the second mesh passed,
    // operand 0 the first.
    BooleanOutcome const refused = combine(BooleanOperation::difference, block, open);
    EXPECT_FALSE(refused.mesh.has_value());
    EXPECT_EQ(refused.faultyOperand, 1u);
    EXPECT_NE(refused.fault.find("not closed"), std::string::npos) << refused.fault;
    BooleanOutcome const body = combine(BooleanOperation::unite, open, block);
    EXPECT_FALSE(body.mesh.has_value());
    EXPECT_EQ(body.faultyOperand, 0u);

    // Only the open mesh is refused. The other two stand apart inside the block and take 40 each
    // from its 1000, which leaves 920.
    Mesh const* tools[] = {&open, &inward, &good};
    SubtractOutcome const outcome = subtract(block, tools);
    ASSERT_TRUE(outcome.mesh.has_value()) << outcome.fault;
    ASSERT_EQ(outcome.refused.size(), 1u);
    EXPECT_EQ(outcome.refused[0].tool, 0u);
    EXPECT_NEAR(signedVolume(*outcome.mesh), prismVolume(4, 10, 5) - 2 * prismVolume(4, 2, 5), 1e-9);

    // Two overlapping prisms in one mesh: closed, but crossing itself where it meets the block.
    Mesh crossed = prism(4, 2, -4, 0, -1, 6, false);
    crossed.append(prism(4, 2, -5, 0, -1, 6, false));
    Mesh const* crossing[] = {&good, &crossed};
    SubtractOutcome const selfIntersecting = subtract(block, crossing);
    ASSERT_TRUE(selfIntersecting.mesh.has_value()) << selfIntersecting.fault;
    ASSERT_EQ(selfIntersecting.refused.size(), 1u);
    EXPECT_EQ(selfIntersecting.refused[0].tool, 1u);
    EXPECT_NE(selfIntersecting.refused[0].fault.find("intersect themselves"), std::string::npos)
        << selfIntersecting.refused[0].fault;
    // The refused tool does not stop the good one from cutting: 1000 - 40 = 960.
    EXPECT_NEAR(signedVolume(*selfIntersecting.mesh), prismVolume(4, 10, 5) - prismVolume(4, 2, 5), 1e-9);

    // A faulty tool only loses its own cut, but a faulty body leaves nothing to cut, so there is
    // no mesh at all.
    SubtractOutcome const uncut = subtract(open, tools);
    EXPECT_FALSE(uncut.mesh.has_value());
    EXPECT_NE(uncut.fault.find("body"), std::string::npos) << uncut.fault;
}

TEST_F(MeshBoolean, TheResultIsOrderedByItsGeometryWhateverTheOperandsOrder)
{
    // CGAL numbers what it makes in an order that follows the standard library's hash containers, which differ from
    // one platform to another; the operands' faces in reverse order stand in for that here (loops keep their corners,
    // since a face of four or more corners enters CGAL in triangles that depend on where its loop starts): the result
    // must come out the same, list for list.
    Mesh const block = prism(6, 10, 0, 0, 0, 5, false);
    Mesh const drill = prism(12, 3, 1, 0, -1, 6, true);
    Mesh const door = prism(4, 2, 6, 0, -1, 3, false);
    auto const reordered = [](Mesh const& m) {
        Mesh r;
        r.points = m.points;
        r.closed = m.closed;
        for (std::size_t f = m.faceCount(); f-- > 0;) {
            r.beginFace(m.faceSmooth[f] != 0);
            for (std::size_t k = 0; k < m.loopCount(f); ++k) {
                r.addLoop(m.loop(f, k));
            }
        }
        return r;
    };
    Mesh const* tools[] = {&drill, &door};
    SubtractOutcome const first = subtract(block, tools);
    Mesh const otherBlock = reordered(block);
    Mesh const otherDrill = reordered(drill);
    Mesh const otherDoor = reordered(door);
    Mesh const* otherTools[] = {&otherDrill, &otherDoor};
    SubtractOutcome const second = subtract(otherBlock, otherTools);
    ASSERT_TRUE(first.mesh.has_value()) << first.fault;
    ASSERT_TRUE(second.mesh.has_value()) << second.fault;
    EXPECT_EQ(first.mesh->points, second.mesh->points);
    EXPECT_EQ(first.mesh->indices, second.mesh->indices);
    EXPECT_EQ(first.mesh->loopStarts, second.mesh->loopStarts);
    EXPECT_EQ(first.mesh->faceStarts, second.mesh->faceStarts);
    EXPECT_EQ(first.mesh->faceSmooth, second.mesh->faceSmooth);
    EXPECT_NEAR(signedVolume(*first.mesh), prismVolume(6, 10, 5) - prismVolume(12, 3, 5) - 4 * 3 * 4 / 2., 1e-9);
}

} // namespace
} // namespace zet::ifc::geometry
