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
    Vector3 const q = transformPoint({1, 0, 0}, compose(move, rotate));
    EXPECT_DOUBLE_EQ(q[0], 0);
    EXPECT_DOUBLE_EQ(q[1], 11);
    Vector3 const d = transformDirection({1, 0, 0}, compose(rotate, move));
    EXPECT_DOUBLE_EQ(d[0], 0);
    EXPECT_DOUBLE_EQ(d[1], 1);
    EXPECT_DOUBLE_EQ(determinant(rotate), 1);
    EXPECT_DOUBLE_EQ(determinant(fromRows({1, 0, 0}, {0, -1, 0}, {0, 0, 2}, {0, 0, 0})), -2);
}

} // namespace
} // namespace zet::ifc
