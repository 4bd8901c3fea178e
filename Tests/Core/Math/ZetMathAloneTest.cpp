// Built as a program of its own that links ZetMath alone (not ZetDraw): it fails to link when a function
// that a math header declares is defined in another library.

#include <gtest/gtest.h>

#include "Core/Math/2D/Bounding2D.h"
#include "Core/Math/2D/Matrix2D.h"
#include "Core/Math/2D/MatrixFactory/Matrix2DFactory.h"
#include "Core/Math/2D/PointFactory2D.h"
#include "Core/Math/3D/Bounding3D.h"
#include "Core/Math/3D/Extent3D.h"
#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Matrix4x4.h"
#include "Core/Math/3D/MatrixFactory3D.h"
#include "Core/Math/3D/Point3D.h"
#include "Core/Math/3D/Vector3D.h"
#include "Core/Math/CurveDiscretization.h"
#include "Core/Math/Epsilon.h"
#include "Support/ReportRecorder.h"

#include <vector>

namespace zet::math {
namespace {

// A call forces the linker to find a definition, which including the header alone does not, so a
// function newly declared in a math header is covered only once it is called here.
TEST(ZetMathAlone, EveryDeclaredFunctionIsDefinedThere)
{
    // Lives through the whole test, so the count at the end covers every call in between; adding a
    // call that reports means raising that count.
    test::ReportRecorder recorder;
    Epsilon::Scope const scope(&Epsilon::length, 1e-9);
    // Asks for the default value, which is not lower than the one in force, so the tolerance used
    // below does not change.
    auto const lowered = Epsilon::Scope::lowered(&Epsilon::coordinate, 1e-6);

    _3d::Vector const v{3, 0, 4};
    EXPECT_TRUE(v.normalized()->isEqual({0.6, 0, 0.8}));
    EXPECT_EQ(v / 0.0, (_3d::Vector{0, 0, 0}));
    EXPECT_TRUE((_3d::Point{1, 2, 3}).isEqual({1, 2, 3}));

    _3d::Extent extent(_3d::Bounding({0, 0, 0}, {1, 1, 1}));
    // Uniting with an empty box changes nothing and raises no report.
    extent.uniteWith(_3d::Extent(_3d::Bounding{}));
    EXPECT_EQ(extent.bounding.upperRight, (_3d::Point{1, 1, 1}));
    EXPECT_EQ(_2d::Bounding{}.grownBy({1, 2}).lowerLeft, (_2d::Point{1, 2}));
    // Only x is reversed, 2 against 1, so this adds a single report and keeps the corner.
    EXPECT_EQ(_2d::Bounding({2, 0}, {1, 1}).lowerLeft, (_2d::Point{2, 0}));

    EXPECT_EQ(_2d::MatrixFactory::createRotate({0, 1})[1], 1.0);
    EXPECT_EQ(_2d::MatrixFactory::createScale(2.0), _2d::MatrixFactory::createScale(2.0, 2.0));
    EXPECT_EQ(_2d::MatrixFactory::createTranslate(_2d::Point{1, 2}),
              _2d::MatrixFactory::createTranslate(_2d::Vector{1, 2}));
    EXPECT_EQ(_2d::MatrixFactory::fromDoubles(1, 0, 0, 1, 0, 0), _2d::Matrix{});
    // The identity is its own inverse, so only the scale acts: (1, 2, 3) loses its z and (1, 2)
    // becomes (2, 4).
    _2d::Matrix scaled = _2d::Matrix{}.inverse();
    scaled.scale(2, 2, MatrixMultiplyOrder::Append);
    EXPECT_EQ(_2d::PointFactory::fromPoint({1, 2, 3}) * scaled, (_2d::Point{2, 4}));

    // With x along (1, 0, 0) and z along (0, 0, 1), y = z × x is (0, 1, 0). The frame is the
    // identity, which is why its determinant can be compared exactly.
    _3d::Matrix const frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1});
    EXPECT_FALSE((frame * frame.inverse()).isMirror());
    EXPECT_EQ(frame.determinant(), 1.0);
    EXPECT_EQ(_3d::Matrix4x4(frame).asInversedMatrix().asTransposedMatrix()(3, 3), 1.0);
    EXPECT_TRUE(_3d::MatrixFactory::fromPoints({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).has_value());
    EXPECT_EQ(CurveDiscretization::fixed(5).numberOfCircleSegments(1.0), 5u);
    // The arguments are the allowed deviation, the minimum and the maximum count, so radius 0
    // gives the minimum, 8.
    EXPECT_EQ(CurveDiscretization(0.005, 8, 256).numberOfCircleSegments(0.0), 8u);

    // The division by zero and the reversed 2D corners.
    EXPECT_EQ(recorder.reports.size(), 2u);
}

} // namespace
} // namespace zet::math
