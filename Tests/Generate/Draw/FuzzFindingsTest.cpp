// What the fuzzers of Fuzz/ found, one test per finding, named after it. A finding still open is
// DISABLED_ here (so that the suite stays green) and its input lies in Fuzz/findings/<harness>/; the fix
// enables the test and moves the input to Fuzz/regressions/<harness>/, which CTest replays.

#include "Core/Math/Epsilon.h"
#include "Generate/Draw/TextureCoordsCalculateHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zet::generate::draw {
namespace {

using math::Epsilon;

// F1 (fuzz-texture-coords): with a length tolerance of 0, fitting a polygon whose extent across its first
// edge is denormal passes the extent test, and the reciprocal of the extent overflows: the matrix holds
// infinities and NaN. Finite input gives an absent result or a finite matrix.
TEST(FuzzFindingsTest, F1_PolygonMatrixOfADenormalExtentIsFiniteOrAbsent)
{
    Epsilon::Scope const zero(&Epsilon::length, 0.0);
    std::vector<math::_2d::Point> const points{{0, 0}, {1, 0}, {1, 1e-310}};
    auto const m = textureCoordsCalculateHelper::getTextureCoordsMatrixFromPolygon(points, true);
    if (m) {
        for (double const v : m->values) {
            EXPECT_TRUE(std::isfinite(v)) << v;
        }
    }
}

} // namespace
} // namespace zet::generate::draw
