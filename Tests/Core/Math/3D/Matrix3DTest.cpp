/*
 * Checks 3D affine matrices, their 4x4 form and the frames built from axes or polygon points.
 * Twelve values hold three axis rows and then the translation; points are rows multiplied from the
 * left, and vectors ignore the translation. Inverting a singular matrix gives zeros instead of
 * failing, whereas fromPoints returns an empty optional when the points define no plane.
 */
#include <gtest/gtest.h>

#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Matrix4x4.h"
#include "Core/Math/3D/MatrixFactory3D.h"

#include <array>
#include <cmath>
#include <vector>

using zet::math::_3d::Matrix;
using zet::math::_3d::Matrix4x4;
using zet::math::_3d::MatrixFactory;
using zet::math::_3d::Point;
using zet::math::_3d::Vector;

namespace {

void expectNear(Point const& a, Point const& b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The determinant is 2·3 + 1·3 = 9, so this matrix is invertible, as the inverse tests below need.
Matrix const affine{std::array<double, 12>{2, 0, 1, 0, 3, 0, -1, 0, 1, 5, -2, 7}};

} // namespace

TEST(Matrix3D, DefaultIsIdentityAndPointsMapAsRows)
{
    EXPECT_EQ((Point{1, 2, 3} * Matrix{}), (Point{1, 2, 3}));
    // x·R0 + y·R1 + z·R2 + t
    EXPECT_EQ((Point{1, 1, 1} * affine), (Point{2 + 0 - 1 + 5, 0 + 3 + 0 - 2, 1 + 0 + 1 + 7}));
    EXPECT_EQ((Vector{1, 1, 1} * affine), (Vector{1, 3, 2}));
}

TEST(Matrix3D, ProductMapsByTheLeftFactorFirst)
{
    Matrix const translate{std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 10, 0, 0}};
    Matrix const scale{std::array<double, 12>{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}};
    // The left factor acts first: 1 + 10 = 11, doubled to 22. In the other order 1 is doubled to 2
    // and then moved to 12.
    EXPECT_EQ((Point{1, 0, 0} * (translate * scale)), (Point{22, 0, 0}));
    EXPECT_EQ((Point{1, 0, 0} * (scale * translate)), (Point{12, 0, 0}));
}

TEST(Matrix3D, InverseUndoesTheMapAndSingularGivesZero)
{
    Point const p{0.5, -3, 9};
    expectNear(p * affine * affine.inverse(), p);
    Matrix const flat{std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 3}};
    EXPECT_EQ(flat.inverse().values, (std::array<double, 12>{}));
    // The determinant is NaN here, which is not equal to zero, yet the inverse must still be all
    // zeros.
    Matrix const nanMatrix{std::array<double, 12>{NAN, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}};
    EXPECT_EQ(nanMatrix.inverse().values, (std::array<double, 12>{}));
}

TEST(Matrix3D, MirrorIsANegativeDeterminant)
{
    EXPECT_FALSE(Matrix{}.isMirror());
    EXPECT_TRUE((Matrix{std::array<double, 12>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}}.isMirror()));
    // Flipping two axes is a half turn, with determinant (-1)·(-1)·1 = 1, so it is no mirror.
    EXPECT_FALSE((Matrix{std::array<double, 12>{-1, 0, 0, 0, -1, 0, 0, 0, 1, 0, 0, 0}}.isMirror()));
}

TEST(Matrix3D, FrameIsRightHandedOrthonormal)
{
    // Both axes come out with length 1: (0, 0, 5) becomes (0, 0, 1), and (1, 1, 0), already
    // perpendicular to it, becomes (√0.5, √0.5, 0).
    Matrix const frame(Point{1, 2, 3}, Vector{1, 1, 0}, Vector{0, 0, 5});
    EXPECT_NEAR(frame[0], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(frame[1], std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(frame[3], -std::sqrt(0.5), 1e-15); // R1 = R2 × R0
    EXPECT_EQ(frame[8], 1.0);
    EXPECT_EQ((Point{0, 0, 0} * frame), (Point{1, 2, 3}));
    EXPECT_NEAR(frame.determinant(), 1.0, 1e-12);

    // x parallel to z, and zero vectors, still give a proper frame.
    for (auto const& [x, z] : {std::pair{Vector{4, 0, 0}, Vector{4, 0, 0}}, std::pair{Vector{}, Vector{}}}) {
        Matrix const f(Point{}, x, z);
        EXPECT_NEAR(f.determinant(), 1.0, 1e-12);
    }
}

TEST(Matrix4x4, FormInverseAndTranspose)
{
    Matrix4x4 const m(affine);
    // Indices are row, then column: the translation fills row 3, and the last column is 0, 0, 0,
    // 1. Transposing moves the 5 from (3, 0) to (0, 3).
    EXPECT_EQ(m(3, 0), 5.0);
    EXPECT_EQ(m(0, 3), 0.0);
    EXPECT_EQ(m(3, 3), 1.0);
    EXPECT_EQ(m.asTransposedMatrix()(0, 3), 5.0);
    Matrix4x4 const inverse = m.asInversedMatrix();
    Matrix4x4 const expected(affine.inverse());
    // The 4x4 inverse must agree with the affine one in all 16 entries, including the fixed last
    // column.
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(inverse.values[i], expected.values[i], 1e-12) << i;
    }
    EXPECT_EQ(Matrix4x4(std::array<double, 16>{}).asInversedMatrix().values, (std::array<double, 16>{}));
}

TEST(MatrixFactory3D, FromPointsMapsAPlanarPolygonToZZero)
{
    std::vector<Point> const tilted{{1, 0, 0}, {1, 2, 1}, {1, 2, 3}, {1, -1, 3}};
    auto const frame = MatrixFactory::fromPoints(tilted);
    ASSERT_TRUE(frame);
    Matrix const toPlane = frame->inverse();
    for (auto const& p : tilted) {
        EXPECT_NEAR((p * toPlane).z, 0.0, 1e-12);
    }
    // The frame's z follows the polygon's winding (x = 1 plane, counter-clockwise seen from +x).
    EXPECT_NEAR((*frame)[6], 1.0, 1e-12);

    // Two points, three points on one line and a NaN coordinate each leave the plane undefined.
    EXPECT_FALSE(MatrixFactory::fromPoints({{0, 0, 0}, {1, 1, 1}}));
    EXPECT_FALSE(MatrixFactory::fromPoints({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}));
    EXPECT_FALSE(MatrixFactory::fromPoints({{0, 0, 0}, {NAN, 1, 1}, {2, 0, 2}}));
}
