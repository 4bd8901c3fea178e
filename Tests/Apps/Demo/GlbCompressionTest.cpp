/*
 * Takes mesh lists through the steps that make them small for a .glb: a quantization frame,
 * rounding to integers, reordering or welding of vertices, encoding, and simplification. Encoded
 * bytes go back through meshoptimizer's own decoder, so the checks see what a reader of the file
 * would see. A vertex order has two halves that belong together: the new indices count vertices of
 * the new order, so they fit a list only after reordered has moved it. Tests that change the order
 * therefore compare triangles by their corners' positions and not by index.
 */
#include "GlbCompression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <meshoptimizer.h>

namespace zet::demo {
namespace {

TEST(GlbCompression, AFrameExistsOnlyWhere16BitsHoldTheTolerance)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::array<float, 3> low;
        std::array<float, 3> high;
        double tolerance;
        bool exists;
        double step; // when it exists: 1, 2 or 5 times a power of ten where the tolerance allows
    };
    // Rounding to the nearest step errs by at most half a step, so the coarsest step is twice the
    // tolerance. With 65535 steps of 2e-4 the limit is 13.107; the cases at 0.999 and 1.001 of it
    // stand on either side.
    double const wide = 2 * 1e-4 * 65535; // the widest box 0.1 mm allows
    double const odd = 2.2e-4 * 65535;    // its step rounded up would be 5e-4, beyond twice 1.2e-4
    // The expected step is the widest side over 65535, rounded up: 3 gives 4.58e-5 and so 5e-5, 10
    // gives 1.53e-4 and so 2e-4. In the third case y is widest with 3.3333, which gives 5.09e-5,
    // just past 5e-5, and so 1e-4.
    for (Case const c : {Case{{0, 0, 0}, {1, 2, 3}, 1e-4, true, 5e-5},
                         Case{{-5, 0, 0}, {5, 0, 0}, 1e-4, true, 2e-4},
                         Case{{0.123457f, -3.3333f, 7.77777f}, {1.2f, 0, 8}, 1e-4, true, 1e-4},
                         Case{{0, 0, 0}, {float(wide * 0.999), 0, 0}, 1e-4, true, 2e-4},
                         Case{{0, 0, 0}, {float(wide * 1.001), 0, 0}, 1e-4, false, 0},
                         Case{{0, 0, 0}, {float(odd), 0, 0}, 1.2e-4, true, double(float(odd)) / 65535},
                         Case{{2, 2, 2}, {2, 2, 2}, 1e-4, true, 1e-4}, // one point
                         Case{{0, 0, 0}, {1, nan, 0}, 1e-4, false, 0},
                         Case{{0, 0, 0}, {-1, 0, 0}, 1e-4, false, 0}}) {
        auto const frame = quantizationFrame(c.low, c.high, c.tolerance);
        ASSERT_EQ(frame.has_value(), c.exists) << c.high[0];
        if (!frame) {
            continue;
        }
        EXPECT_NEAR(frame->step, c.step, 1e-12) << c.high[0];
        EXPECT_LE(frame->step / 2, c.tolerance);
        // Only the 1.2e-4 case keeps its unrounded step. Its 65535 steps span the box exactly, so
        // the corner cannot move down to a grid and has to stay the box's own.
        bool const round = c.tolerance == 1e-4;
        for (std::size_t i = 0; i < 3; ++i) {
            // The box within 16 bits above the corner; a rounded step's corner on its grid, within a step below.
            EXPECT_LE(frame->low[i], c.low[i]);
            // Measured from the frame's corner, not the box's: moving the corner down to the grid
            // uses up part of the 16-bit range, and the far side must still fit.
            EXPECT_LE((c.high[i] - frame->low[i]) / frame->step, 65535.0) << i;
            if (round) {
                EXPECT_LT(c.low[i] - frame->low[i], frame->step) << i;
                // A corner at a whole number of steps from the origin means that frames with equal
                // steps share one grid.
                double const steps = frame->low[i] / frame->step;
                EXPECT_NEAR(steps, std::round(steps), 1e-6) << i;
            } else {
                EXPECT_EQ(frame->low[i], c.low[i]);
            }
        }
    }
}

TEST(GlbCompression, ListsComeBackFromTheDecoderWithinTheirSteps)
{
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    for (int i = 0; i < 500; ++i) {
        double const a = 0.1 * i;
        // The points stay inside the frame's box below: x from -3 to 3, y from 0 to 4.99, z from
        // -2 to 0.
        positions.push_back({float(3 * std::cos(a)), float(0.01 * i), float(-1 + std::sin(a))});
        normals.push_back({float(std::cos(a)), 0, float(std::sin(a))});
    }
    auto const frame = quantizationFrame({-3, 0, -2}, {3, 5, 0}, 1e-4);
    ASSERT_TRUE(frame);
    auto const q = quantizedPositions(positions, *frame);
    EncodedView const view = encodeAttributes(q);
    ASSERT_EQ(view.count, 500u);
    // Four 16-bit values, the fourth as padding: meshoptimizer's vertex codec takes only strides
    // that are multiples of four, which three values (6 bytes) are not.
    ASSERT_EQ(view.stride, 8u);
    std::vector<std::array<std::uint16_t, 4>> back(500);
    ASSERT_EQ(meshopt_decodeVertexBuffer(back.data(), 500, 8, view.bytes.data(), view.bytes.size()), 0);
    for (std::size_t i = 0; i < 500; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            double const p = frame->low[k] + frame->step * back[i][k];
            // The widest side, 6, gives 9.16e-5 and so a step of 1e-4. The 1e-6 on top leaves room
            // for the rounding of the float positions.
            EXPECT_LE(std::abs(p - positions[i][k]), 1e-4 + 1e-6) << i;
        }
    }
    auto const n = quantizedNormals(normals);
    for (std::size_t i = 0; i < 500; ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            // Normals are signed bytes with 127 for 1, so rounding costs at most half of 1/127,
            // about 0.004.
            EXPECT_LE(std::abs(n[i][k] / 127.0 - normals[i][k]), 0.5 / 127 + 1e-6);
        }
    }
    EXPECT_FALSE(quantizedUnit({{0.5f, 1.5f}})); // a texture that repeats keeps floats
    EXPECT_EQ((*quantizedUnit({{0, 1}}))[0], (std::array<std::uint16_t, 2>{0, 65535}));
}

TEST(GlbCompression, TheReorderedTrianglesAreTheSameTrianglesAndDecodeAsEncoded)
{
    // A strip of quads with a vertex that no triangle uses.
    std::vector<std::array<std::uint32_t, 3>> triangles;
    std::vector<std::array<float, 3>> positions;
    for (std::uint32_t i = 0; i < 40; ++i) {
        positions.push_back({float(i), 0, 0});
        positions.push_back({float(i), 1, 0});
    }
    positions.push_back({99, 99, 99});
    // 39 quads of two triangles over 80 vertices. The point pushed last, number 80, belongs to
    // none of them, and the order must drop it.
    for (std::uint32_t i = 0; i + 1 < 40; ++i) {
        triangles.push_back({2 * i, 2 * i + 2, 2 * i + 1});
        triangles.push_back({2 * i + 1, 2 * i + 2, 2 * i + 3});
    }
    VertexOrder const order = optimizedOrder(triangles, positions.size());
    EXPECT_EQ(order.vertices, 80u);
    auto const moved = reordered(positions, order);
    EncodedView const view = encodeTriangles(order.indices, order.vertices);
    std::vector<std::uint32_t> decoded(view.count);
    ASSERT_EQ(meshopt_decodeIndexBuffer(decoded.data(), view.count, 4, view.bytes.data(), view.bytes.size()), 0);
    // Each triangle, its corners turned round at most, is one of the originals.
    auto const key = [](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
        std::array<std::array<float, 3>, 3> t{a, b, c};
        // Bringing the smallest corner to the front keeps the cyclic order: (a, b, c) and (b, c,
        // a) get the same key, (a, c, b) another. Sorting the corners instead would hide a
        // triangle that was turned over.
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        return t;
    };
    std::vector<std::array<std::array<float, 3>, 3>> before;
    std::vector<std::array<std::array<float, 3>, 3>> after;
    for (auto const& t : triangles) {
        before.push_back(key(positions[t[0]], positions[t[1]], positions[t[2]]));
    }
    for (std::size_t i = 0; i + 2 < decoded.size(); i += 3) {
        after.push_back(key(moved[decoded[i]], moved[decoded[i + 1]], moved[decoded[i + 2]]));
    }
    // Optimizing may also change the order of the triangles, so both lists are sorted before they
    // are compared.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
}

// A cube as flat shading leaves it: each face's four corners its own, with the face's normal.
TEST(GlbCompression, AFacetedMeshNeedsNoNormalsAndItsCornersWeldedStayItsTriangles)
{
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<float, 3>> normals;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    for (int axis = 0; axis < 3; ++axis) {
        for (float const side : {0.0f, 1.0f}) {
            std::array<float, 3> n{};
            n[axis] = side > 0 ? 1.0f : -1.0f;
            // Taking u and v cyclically after the axis makes u cross v point along the positive
            // axis, which is what the winding below relies on.
            int const u = (axis + 1) % 3;
            int const v = (axis + 2) % 3;
            auto const first = static_cast<std::uint32_t>(positions.size());
            for (auto const& [a, b] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}, std::pair{0, 1}}) {
                std::array<float, 3> p{};
                p[axis] = side;
                p[u] = float(a);
                p[v] = float(b);
                positions.push_back(p);
                normals.push_back(n);
            }
            // Counter-clockwise seen from outside: u, v turn the other way round on the low side.
            if (side > 0) {
                triangles.push_back({first, first + 1, first + 2});
                triangles.push_back({first, first + 2, first + 3});
            } else {
                triangles.push_back({first, first + 2, first + 1});
                triangles.push_back({first, first + 3, first + 2});
            }
        }
    }
    EXPECT_TRUE(facetedNormals(positions, normals, triangles));
    auto smooth = normals;
    smooth[0] = {-0.577f, -0.577f, -0.577f}; // a corner rounded off
    EXPECT_FALSE(facetedNormals(positions, smooth, triangles));
    auto inward = normals;
    // Vertex 5 belongs to the second face, at x = 1. Its normal stays at right angles to the face
    // but points into the cube, so the direction counts as well as the line.
    inward[5] = {-inward[5][0], -inward[5][1], -inward[5][2]};
    EXPECT_FALSE(facetedNormals(positions, inward, triangles));
    EXPECT_FALSE(facetedNormals(positions, {}, triangles));

    // Without normals the 24 corners are the cube's 8; with them they stay 24. Either way every triangle, as its
    // corners' positions, is one of the cube's (turned round at most).
    for (bool const withNormals : {false, true}) {
        // A stream is a pointer with the size of one element, so the lists must outlive the call.
        // Corners weld only when they agree in every stream.
        std::vector<VertexStream> same{{positions.data(), sizeof(positions[0])}};
        std::vector<std::array<float, 4>> padded;
        for (auto const& n : normals) {
            padded.push_back({n[0], n[1], n[2], 0});
        }
        if (withNormals) {
            same.push_back({padded.data(), sizeof(padded[0])});
        }
        VertexOrder const order = weldedOrder(triangles, positions.size(), same);
        // Three faces meet at each corner of the cube with three different normals, so 8 positions
        // become 24 vertices once normals count.
        EXPECT_EQ(order.vertices, withNormals ? 24u : 8u);
        auto const moved = reordered(positions, order);
        EncodedView const view = encodeTriangles(order.indices, order.vertices);
        std::vector<std::uint32_t> decoded(view.count);
        ASSERT_EQ(meshopt_decodeIndexBuffer(decoded.data(), view.count, 4, view.bytes.data(), view.bytes.size()), 0);
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            for (std::size_t k = 0; k < 3; ++k) {
                // This follows the remap directly, without the encoder; the search below then
                // checks the decoded triangles.
                ASSERT_EQ(order.remap[triangles[t][k]] < order.vertices, true);
                EXPECT_EQ(moved[order.remap[triangles[t][k]]], positions[triangles[t][k]]);
            }
            std::array<std::array<float, 3>, 3> corners{moved[decoded[3 * t]], moved[decoded[3 * t + 1]],
                                                        moved[decoded[3 * t + 2]]};
            bool found = false;
            for (auto const& o : triangles) {
                for (int turn = 0; turn < 3; ++turn) {
                    found = found || (positions[o[turn]] == corners[0] && positions[o[(turn + 1) % 3]] == corners[1] &&
                                      positions[o[(turn + 2) % 3]] == corners[2]);
                }
            }
            EXPECT_TRUE(found) << t;
        }
    }
    // Corners that meet once quantized make a triangle of zero area; it stays, and decodes as encoded.
    std::vector<std::array<std::uint32_t, 3>> const sliver{{0, 1, 2}};
    std::vector<std::array<std::uint16_t, 4>> const q{{0, 0, 0, 0}, {0, 0, 0, 0}, {5, 0, 0, 0}};
    VertexOrder const order = weldedOrder(sliver, 3, {{q.data(), sizeof(q[0])}});
    EXPECT_EQ(order.vertices, 2u);
    EncodedView const view = encodeTriangles(order.indices, order.vertices);
    std::vector<std::uint32_t> decoded(3);
    ASSERT_EQ(meshopt_decodeIndexBuffer(decoded.data(), 3, 4, view.bytes.data(), view.bytes.size()), 0);
    EXPECT_EQ(decoded[0] == decoded[1] || decoded[1] == decoded[2] || decoded[0] == decoded[2], true);
}

// A flat grid, its vertices shared or (as flat shading leaves them) each triangle's own.
TEST(GlbCompression, AFineFlatGridSimplifiesToAQuarterOverItsOwnVertices)
{
    constexpr std::uint32_t side = 40;
    for (bool const split : {false, true}) {
        std::vector<std::array<float, 3>> grid;
        std::vector<std::array<std::uint32_t, 3>> triangles;
        for (std::uint32_t y = 0; y <= side; ++y) {
            for (std::uint32_t x = 0; x <= side; ++x) {
                grid.push_back({float(x) * 0.1f, float(y) * 0.1f, 0}); // tenths: not exact in binary
            }
        }
        for (std::uint32_t y = 0; y < side; ++y) {
            for (std::uint32_t x = 0; x < side; ++x) {
                // Vertices are numbered row by row, 41 to a row: a + 1 lies to the right, a + side
                // + 1 above, a + side + 2 across the quad.
                std::uint32_t const a = y * (side + 1) + x;
                triangles.push_back({a, a + 1, a + side + 2});
                triangles.push_back({a, a + side + 2, a + side + 1});
            }
        }
        std::vector<std::array<float, 3>> positions = grid;
        if (split) {
            positions.clear();
            for (auto& t : triangles) {
                for (std::uint32_t& v : t) {
                    auto p = grid[v];
                    p[0] = p[0] * 1.0000001f; // the same point computed for another face
                    positions.push_back(p);
                    // The index is replaced in place, so the triangles now refer to the unshared
                    // list, where 3200 triangles have 9600 vertices.
                    v = static_cast<std::uint32_t>(positions.size() - 1);
                }
            }
        }
        auto const lower = simplified(triangles, positions, 0.25, 0.01f);
        ASSERT_FALSE(lower.empty()) << "split " << split;
        // The result is a flat index list: 3200 * 3 / 4 = 2400 indices are 800 triangles, a
        // quarter of the 3200.
        EXPECT_LE(lower.size(), triangles.size() * 3 / 4) << "split " << split;
        double area = 0;
        for (std::size_t i = 0; i + 2 < lower.size(); i += 3) {
            ASSERT_LT(lower[i + 2], positions.size());
            auto const& p = positions[lower[i]];
            auto const& q = positions[lower[i + 1]];
            auto const& r = positions[lower[i + 2]];
            // The signed area from the cross product: a triangle turned over would subtract and a
            // hole would be missing from the sum, so a total of 16 shows both coverage and
            // direction.
            area += ((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2; // upward: positive
        }
        EXPECT_NEAR(area, side * side * 0.01, 1e-3) << "split " << split; // the same square, facing the same way
    }
    // Two triangles cannot lose a quarter.
    EXPECT_TRUE(simplified({{0, 1, 2}, {0, 2, 3}}, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0.25, 0.01f).empty());
}

} // namespace
} // namespace zet::demo
