// Several threads, each with its own Tesselator, its own face sets and its own tolerances, changing
// them from round to round while the others do the same: every result must equal the one a single
// thread gets with the same tolerances. Run it under the tsan preset to see that nothing is shared.

#include "Core/Math/Epsilon.h"
#include "Generate/Draw/DrawHelperFunctions.h"
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/Tesselator.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

namespace zet::generate::draw {
namespace {

using math::Epsilon;
using P3 = math::_3d::Point;
using V3 = math::_3d::Vector;
using Loops = std::vector<std::vector<std::uint32_t>>;

struct Tolerances {
    double coordinate;
    double length;
};

// Each changes what comes out of the set below: which contour points reach GLU, which diagonal splits
// the bent quadrilateral, whether the tiny triangle has a normal, whether the folded faces share vertices.
constexpr std::array<Tolerances, 3> kTolerances{{{1e-6, 1e-9}, {1e-3, 1e-4}, {0.05, 1e-9}}};

// A set whose tessellation and normals depend on both tolerances; `variant` moves and scales it so that
// every thread works on a set of its own.
PolygonalFaceSetOpenGL workload(int variant)
{
    double const s = 1.0 + 0.25 * variant;
    double const dx = 10.0 * variant;
    auto const at = [&](double x, double y, double z) { return P3{dx + s * x, s * y, s * z}; };
    PolygonalFaceSetOpenGL set;
    set.sharpEdges = true;
    set.vertices = {
        // 0-4: a pentagon whose second point is off the straight line by 1e-5
        at(0, 0, 0), at(1, 1e-5, 0), at(2, 0, 0), at(2, 2, 0), at(0, 2, 0),
        // 5-12: a square with a square hole
        at(3, 0, 0), at(7, 0, 0), at(7, 4, 0), at(3, 4, 0), at(4, 1, 0), at(4, 3, 0), at(6, 3, 0), at(6, 1, 0),
        // 13-16: a quadrilateral bent so that its halves along a-c face opposite ways within 1e-4
        at(8, 0, 0), at(9, -1, 0), at(10, 0, 0), at(9, -1, 5e-5),
        // 17-20: two triangles folded by 0.01 along their shared edge
        at(0, 5, 0), at(1, 5, 0), at(0, 6, 0), at(1, 6, 0.01),
        // 21-23: a triangle whose cross product is 4.5e-6 long
        at(0, 8, 0), at(3e-3, 8, 0), at(0, 8 + 3e-3, 0)};
    set.faces = {PolygonFace({0, 1, 2, 3, 4}),
                 PolygonFace({5, 6, 7, 8}, Loops{{9, 10, 11, 12}}),
                 PolygonFace({13, 14, 15, 16}),
                 PolygonFace({17, 18, 19}),
                 PolygonFace({18, 20, 19}),
                 PolygonFace({21, 22, 23}),
                 PolygonFace({19, 18, 21})};
    return set;
}

struct Result {
    std::optional<TriangulatedFaceSetOpenGL> triangulated;
    PolygonalFaceSetOpenGL polygonal;
};

Result compute(Tesselator& tesselator, PolygonalFaceSetOpenGL const& set, Tolerances const& t)
{
    Epsilon::Scope const coordinate(&Epsilon::coordinate, t.coordinate);
    Epsilon::Scope const length(&Epsilon::length, t.length);
    Result r;
    r.triangulated = tesselator.tesselate(set);
    if (r.triangulated) {
        r.triangulated->sharpEdges = true;
        calculateNormals(*r.triangulated);
    }
    r.polygonal = set;
    calculateNormals(r.polygonal);
    return r;
}

template <typename T>
bool sameBits(std::vector<T> const& a, std::vector<T> const& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

bool same(Result const& a, Result const& b)
{
    if (a.triangulated.has_value() != b.triangulated.has_value()) {
        return false;
    }
    if (a.triangulated) {
        auto const& x = *a.triangulated;
        auto const& y = *b.triangulated;
        if (x.triangles != y.triangles || !sameBits(x.vertexData.vertices, y.vertexData.vertices) ||
            x.vertexData.normals.has_value() != y.vertexData.normals.has_value() ||
            (x.vertexData.normals && !sameBits(*x.vertexData.normals, *y.vertexData.normals))) {
            return false;
        }
    }
    auto const& p = a.polygonal;
    auto const& q = b.polygonal;
    if (p.faces.size() != q.faces.size() || !sameBits(p.vertices, q.vertices) || !sameBits(p.normals, q.normals)) {
        return false;
    }
    for (std::size_t i = 0; i < p.faces.size(); ++i) {
        if (p.faces[i].outerLoop != q.faces[i].outerLoop || p.faces[i].innerLoops != q.faces[i].innerLoops) {
            return false;
        }
    }
    return true;
}

TEST(ConcurrencyTest, ThreadsWithTheirOwnTolerancesGetTheSingleThreadedResults)
{
    constexpr int threads = 6;
    constexpr int rounds = 400;

    // Single-threaded first: the result of every set under every tolerance.
    std::vector<std::array<Result, kTolerances.size()>> expected(threads);
    for (int v = 0; v < threads; ++v) {
        for (std::size_t t = 0; t < kTolerances.size(); ++t) {
            Tesselator tesselator;
            expected[v][t] = compute(tesselator, workload(v), kTolerances[t]);
            ASSERT_TRUE(expected[v][t].triangulated.has_value());
        }
        // The tolerances must matter, or the comparison below would prove nothing.
        ASSERT_FALSE(same(expected[v][0], expected[v][1]));
        ASSERT_FALSE(same(expected[v][0], expected[v][2]));
        ASSERT_FALSE(same(expected[v][1], expected[v][2]));
    }

    std::atomic<int> mismatches{0};
    std::atomic<int> restoreFailures{0};
    std::latch start(threads);
    std::vector<std::thread> pool;
    for (int v = 0; v < threads; ++v) {
        pool.emplace_back([&, v] {
            Tesselator tesselator; // reused for every round of this thread
            PolygonalFaceSetOpenGL const set = workload(v);
            Epsilon const defaults = Epsilon::current();
            start.arrive_and_wait();
            for (int round = 0; round < rounds; ++round) {
                // Neighbouring threads are on different tolerances in the same round.
                std::size_t const t = static_cast<std::size_t>(v + round) % kTolerances.size();
                if (!same(compute(tesselator, set, kTolerances[t]), expected[v][t])) {
                    ++mismatches;
                }
                if (Epsilon::current().coordinate != defaults.coordinate ||
                    Epsilon::current().length != defaults.length) {
                    ++restoreFailures;
                }
            }
        });
    }
    for (auto& thread : pool) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(restoreFailures.load(), 0);
    EXPECT_EQ(Epsilon::current().coordinate, Epsilon{}.coordinate);
    EXPECT_EQ(Epsilon::current().length, Epsilon{}.length);
}

} // namespace
} // namespace zet::generate::draw
