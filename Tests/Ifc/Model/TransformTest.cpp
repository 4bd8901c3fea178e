/*
 * Checks affine maps that act on row vectors: twelve numbers hold three matrix rows and then the
 * translation, and compose applies its first argument first.
 */
#include "Ifc/Model/Transform.h"

#include <gtest/gtest.h>

namespace zet::ifc {
namespace {

TEST(Transform, ComposesFirstThenThen)
{
    // first: rotate 90° about z (x → y); then: move by (10, 0, 0).
    Transform const rotate{0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0};
    Transform const move{1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0};
    Vector3 const p = transformPoint({1, 0, 0}, compose(rotate, move));
    EXPECT_DOUBLE_EQ(p[0], 10);
    EXPECT_DOUBLE_EQ(p[1], 1);
    // Swapping the order moves (1, 0, 0) to (11, 0, 0) before the turn takes it to (0, 11, 0).
    Vector3 const q = transformPoint({1, 0, 0}, compose(move, rotate));
    EXPECT_DOUBLE_EQ(q[0], 0);
    EXPECT_DOUBLE_EQ(q[1], 11);
    // Directions ignore the translation, so the 10 from move does not appear.
    Vector3 const d = transformDirection({1, 0, 0}, compose(rotate, move));
    EXPECT_DOUBLE_EQ(d[0], 0);
    EXPECT_DOUBLE_EQ(d[1], 1);
    EXPECT_DOUBLE_EQ(determinant(rotate), 1);
    EXPECT_DOUBLE_EQ(determinant(fromRows({1, 0, 0}, {0, -1, 0}, {0, 0, 2}, {0, 0, 0})), -2);
}

TEST(Transform, InverseUndoesAMapAndRefusesASingularOne)
{
    // A sheared, scaled, mirrored and moved map.
    Transform const m{0, 2, 0, -1, 0.5, 0, 0.25, 0, -3, 10, -20, 30};
    // The determinant of m is -6, so an inverse exists.
    std::optional<Transform> const back = inverse(m);
    ASSERT_TRUE(back.has_value());
    Transform const round = compose(m, *back);
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(round[i], identityTransform[i], 1e-12) << i;
    }
    // The second row is twice the first, which makes the determinant 0.
    EXPECT_FALSE(inverse(fromRows({1, 0, 0}, {2, 0, 0}, {0, 0, 1}, {0, 0, 0})).has_value());
}

} // namespace
} // namespace zet::ifc
