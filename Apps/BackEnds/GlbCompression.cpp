/*
 * Turns a mesh's vertex lists into small integers, puts vertices and triangles into an order that
 * compresses well, and encodes the results with meshoptimizer; it also derives index lists with
 * fewer triangles. quantizationFrame supplies the origin and step that quantizedPositions must be
 * given, and the same frame is needed to get the positions back. optimizedOrder and weldedOrder
 * return new indices together with a remap, and each vertex list has to be moved by that remap
 * before it is encoded, or the indices point at the wrong vertices. Welding compares bytes, so
 * vertices meet there according to the form in which their lists are passed. No state is kept
 * between calls.
 */
#include "GlbCompression.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <meshoptimizer.h>
#include <unordered_map>

namespace zet::demo {

namespace {

// The greatest unsigned 16-bit value: a box can span 65,535 steps between its first and last
// coordinate.
constexpr double largestCoordinate = 65535.0;

// `text` as a double (the nearest, as a JSON reader takes it).
double decimal(char const* text)
{
    // from_chars leaves the value untouched when it cannot read the text or the number is out of
    // range, so the result is then 0.
    double value = 0;
    std::from_chars(text, text + std::strlen(text), value);
    return value;
}

// A frame whose step is 1, 2 or 5 times a power of ten, at least `step` and within `tolerance`, and whose corner
// lies on that step's decimal grid below the box: the matrices that carry it (an element's, a mesh drawn once)
// then hold short numbers. Nullopt when no such step holds the box in 16 bits within the tolerance.
std::optional<QuantizationFrame> roundFrame(std::array<float, 3> const& low, std::array<float, 3> const& high,
                                            double step, double tolerance)
{
    if (!(step > 0) || !std::isfinite(step)) {
        return std::nullopt;
    }
    // The power of ten at or below the step: 0.0003 gives -4, so the candidates are 0.0001,
    // 0.0002, 0.0005, 0.001 and 0.002, and 0.0005 is the first one large enough. The factors 10
    // and 20 reach into the next decade, for steps above 5 units of this one or when a finer
    // candidate fails to hold the box.
    int const power = static_cast<int>(std::floor(std::log10(step)));
    for (int const m : {1, 2, 5, 10, 20}) {
        char text[64];
        // Going through text yields the double nearest to the decimal number, which a product of
        // powers of ten may miss in its last bits.
        std::snprintf(text, sizeof text, "%de%d", m, power);
        double const candidate = decimal(text);
        if (candidate < step) {
            continue;
        }
        // The candidates ascend, so once one is too coarse the rest are as well.
        if (candidate / 2 > tolerance) {
            return std::nullopt;
        }
        // The digits after the point that a multiple of the candidate needs: 5e-4 takes 4, 10e-4
        // only 3, and steps of 1 or more take none.
        int const decimals = std::max(0, -(power + (m >= 10 ? 1 : 0)));
        QuantizationFrame frame{{}, candidate};
        bool fits = true;
        for (std::size_t i = 0; i < 3 && fits; ++i) {
            // The grid point at or below the corner: 1.23456 with a step of 0.0005 lies 2469.12
            // steps up, so 2469 steps give 1.2345.
            double const below = std::floor(low[i] / candidate) * candidate;
            std::snprintf(text, sizeof text, "%.*f", decimals, below);
            if (decimal(text) > low[i]) {
                std::snprintf(text, sizeof text, "%.*f", decimals, below - candidate); // rounded up: one lower
            }
            // The corner must not lie above the box, or the lowest vertices would get negative
            // coordinates and be clamped.
            frame.low[i] = std::min(decimal(text), static_cast<double>(low[i]));
            // Moving the corner down lengthens the span, so a box that just filled 65,535 steps
            // may no longer fit; the next coarser candidate is then tried.
            fits = (static_cast<double>(high[i]) - frame.low[i]) / candidate <= largestCoordinate &&
                   std::abs(frame.low[i]) < 1e15;
        }
        if (fits) {
            return frame;
        }
    }
    return std::nullopt;
}

} // namespace

// Prefers a frame of short decimal numbers and falls back to the exact corner with the finest step
// that spans the largest side. A side of 10 needs a step of about 0.0001526; with a tolerance of
// 0.001 this becomes 0.0002, and the side then takes about 50,000 of the 65,535 steps.
std::optional<QuantizationFrame> quantizationFrame(std::array<float, 3> const& low, std::array<float, 3> const& high,
                                                   double tolerance)
{
    double extent = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(low[i]) || !std::isfinite(high[i]) || high[i] < low[i]) {
            return std::nullopt;
        }
        extent = std::max(extent, static_cast<double>(high[i]) - static_cast<double>(low[i]));
    }
    double const step = extent > 0 ? extent / largestCoordinate : tolerance; // a point: any step holds it
    // Rounding to the nearest step is off by at most half a step along an axis, so the finest
    // possible step settles whether 16 bits are enough.
    if (step / 2 > tolerance) {
        return std::nullopt;
    }
    if (auto const round = roundFrame(low, high, step, tolerance)) {
        return round;
    }
    return QuantizationFrame{{low[0], low[1], low[2]}, step};
}

std::vector<std::array<std::uint16_t, 4>> quantizedPositions(std::vector<std::array<float, 3>> const& positions,
                                                             QuantizationFrame const& frame)
{
    std::vector<std::array<std::uint16_t, 4>> out;
    out.reserve(positions.size());
    for (auto const& p : positions) {
        std::array<std::uint16_t, 4> q{};
        for (std::size_t i = 0; i < 3; ++i) {
            double const v = std::round((p[i] - frame.low[i]) / frame.step);
            // Clamping comes before the cast, because converting a double beyond the range of the
            // integer type is undefined. The fourth component stays zero as padding.
            q[i] = static_cast<std::uint16_t>(std::clamp(v, 0.0, largestCoordinate));
        }
        out.push_back(q);
    }
    return out;
}

std::vector<std::array<std::int8_t, 4>> quantizedNormals(std::vector<std::array<float, 3>> const& normals)
{
    std::vector<std::array<std::int8_t, 4>> out;
    out.reserve(normals.size());
    for (auto const& n : normals) {
        std::array<std::int8_t, 4> q{};
        for (std::size_t i = 0; i < 3; ++i) {
            // Scaling by 127 keeps the range symmetric: -1 becomes -127, 0 stays exactly 0, and
            // -128 is not used.
            q[i] = static_cast<std::int8_t>(std::lround(std::clamp(n[i], -1.0f, 1.0f) * 127.0f));
        }
        out.push_back(q);
    }
    return out;
}

std::optional<std::vector<std::array<std::uint16_t, 2>>> quantizedUnit(std::vector<std::array<float, 2>> const& values)
{
    std::vector<std::array<std::uint16_t, 2>> out;
    out.reserve(values.size());
    for (auto const& v : values) {
        // One value outside refuses the whole list, as a list has a single format. The negated
        // test refuses NaN too, for which each comparison is false.
        if (!(v[0] >= 0 && v[0] <= 1 && v[1] >= 0 && v[1] <= 1)) {
            return std::nullopt;
        }
        out.push_back({static_cast<std::uint16_t>(std::lround(v[0] * 65535.0f)),
                       static_cast<std::uint16_t>(std::lround(v[1] * 65535.0f))});
    }
    return out;
}

std::vector<std::array<std::uint8_t, 4>> quantizedColors(std::vector<std::array<float, 4>> const& colors)
{
    std::vector<std::array<std::uint8_t, 4>> out;
    out.reserve(colors.size());
    for (auto const& c : colors) {
        std::array<std::uint8_t, 4> q{};
        for (std::size_t i = 0; i < 4; ++i) {
            // Alpha is treated like the colours, and values outside 0 to 1 are clamped, not
            // refused: 0.5 becomes 128 and 1.2 becomes 255.
            q[i] = static_cast<std::uint8_t>(std::lround(std::clamp(c[i], 0.0f, 1.0f) * 255.0f));
        }
        out.push_back(q);
    }
    return out;
}

EncodedView encodeAttributes(void const* data, std::size_t count, std::size_t stride)
{
    EncodedView view;
    view.bytes.resize(meshopt_encodeVertexBufferBound(count, stride));
    // The buffer first has the worst-case size; the encoder runs while it still has it, and the
    // outer resize then cuts it to the bytes written.
    view.bytes.resize(meshopt_encodeVertexBuffer(view.bytes.data(), view.bytes.size(), data, count, stride));
    view.count = static_cast<std::uint32_t>(count);
    view.stride = static_cast<std::uint32_t>(stride);
    return view;
}

namespace {

EncodedView encodedTriangles(std::uint32_t const* indices, std::size_t count, std::size_t vertexCount)
{
    EncodedView view;
    view.bytes.resize(meshopt_encodeIndexBufferBound(count, vertexCount));
    view.bytes.resize(meshopt_encodeIndexBuffer(view.bytes.data(), view.bytes.size(), indices, count));
    // Counts indices, not triangles: two triangles give 6.
    view.count = static_cast<std::uint32_t>(count);
    view.stride = sizeof(std::uint32_t);
    view.mode = "TRIANGLES";
    return view;
}

} // namespace

EncodedView encodeTriangles(std::vector<std::array<std::uint32_t, 3>> const& triangles, std::size_t vertexCount)
{
    // An empty vector has no first triangle to take an address from, hence the null. Otherwise the
    // triangles are read as one flat run of indices.
    return encodedTriangles(triangles.empty() ? nullptr : triangles.data()->data(), triangles.size() * 3, vertexCount);
}

EncodedView encodeTriangles(std::vector<std::uint32_t> const& indices, std::size_t vertexCount)
{
    return encodedTriangles(indices.data(), indices.size(), vertexCount);
}

VertexOrder optimizedOrder(std::vector<std::array<std::uint32_t, 3>> const& triangles, std::size_t vertexCount)
{
    VertexOrder order;
    std::size_t const count = triangles.size() * 3;
    order.indices.resize(count);
    if (count > 0) {
        // The triangles are ordered first, because the vertices are then numbered by their first
        // use in that order.
        meshopt_optimizeVertexCache(order.indices.data(), triangles.data()->data(), count, vertexCount);
    }
    order.remap.resize(vertexCount);
    // If the ordered indices begin 5, 2, 7, the old vertices 5, 2 and 7 become 0, 1 and 2. The
    // return value counts the vertices in use.
    order.vertices = meshopt_optimizeVertexFetchRemap(order.remap.data(), order.indices.data(), count, vertexCount);
    meshopt_remapIndexBuffer(order.indices.data(), order.indices.data(), count, order.remap.data());
    return order;
}

// Numbers the vertices twice, first by welding and then by the order of use, and joins both steps
// into one remap from the caller's vertices.
VertexOrder weldedOrder(std::vector<std::array<std::uint32_t, 3>> const& triangles, std::size_t vertexCount,
                        std::vector<VertexStream> const& same)
{
    std::size_t const count = triangles.size() * 3;
    std::vector<meshopt_Stream> streams;
    for (VertexStream const& s : same) {
        // Size and stride are the same, so each list must be packed without gaps between its
        // vertices.
        streams.push_back({s.data, s.size, s.size});
    }
    std::vector<std::uint32_t> weld(vertexCount);
    std::size_t const kept = meshopt_generateVertexRemapMulti(weld.data(), triangles.empty() ? nullptr : triangles.data()->data(),
                                                              count, vertexCount, streams.data(), streams.size());
    std::vector<std::array<std::uint32_t, 3>> welded(triangles.size());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        for (std::size_t k = 0; k < 3; ++k) {
            welded[t][k] = weld[triangles[t][k]];
        }
    }
    VertexOrder order = optimizedOrder(welded, kept);
    for (std::uint32_t& w : weld) {
        // Joins the two steps: if old vertex 7 was welded into 2 and 2 became 0, then 7 maps to 0.
        // The mark for an unused vertex is passed on as it is, since it would index far beyond the
        // end of the list.
        w = w == ~0u ? ~0u : order.remap[w];
    }
    order.remap = std::move(weld);
    return order;
}

bool facetedNormals(std::vector<std::array<float, 3>> const& positions,
                    std::vector<std::array<float, 3>> const& normals,
                    std::vector<std::array<std::uint32_t, 3>> const& triangles)
{
    // A mesh without normals is caught by the differing sizes, which also keeps the corner lookups
    // below within both lists.
    if (normals.size() != positions.size() || triangles.empty()) {
        return false;
    }
    constexpr double cosine = 0.99985; // about a degree: 8-bit normals are off by half that
    for (auto const& t : triangles) {
        std::array<double, 3> u{};
        std::array<double, 3> v{};
        for (std::size_t i = 0; i < 3; ++i) {
            u[i] = double(positions[t[1]][i]) - double(positions[t[0]][i]);
            v[i] = double(positions[t[2]][i]) - double(positions[t[0]][i]);
        }
        // The cross product follows the winding, so normals that point against it give a negative
        // cosine and fail.
        std::array<double, 3> const n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        double const length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A triangle of zero area has no normal to compare with, so the mesh is not taken as
        // faceted.
        if (!(length > 0)) {
            return false;
        }
        for (std::uint32_t const corner : t) {
            auto const& c = normals[corner];
            // Only the triangle's normal is divided by its length; the corner normals are expected
            // to be unit, and a shorter one counts as deviating.
            if ((n[0] * c[0] + n[1] * c[1] + n[2] * c[2]) / length < cosine) {
                return false;
            }
        }
    }
    return true;
}

// Unlike the triangle codec this one keeps the indices exactly in their order and needs no
// multiple of three, so the ends of lines stay paired.
EncodedView encodeIndexSequence(std::vector<std::uint32_t> const& indices, std::size_t vertexCount)
{
    EncodedView view;
    view.bytes.resize(meshopt_encodeIndexSequenceBound(indices.size(), vertexCount));
    view.bytes.resize(
        meshopt_encodeIndexSequence(view.bytes.data(), view.bytes.size(), indices.data(), indices.size()));
    view.count = static_cast<std::uint32_t>(indices.size());
    view.stride = sizeof(std::uint32_t);
    view.mode = "INDICES";
    return view;
}

namespace {

// The triangles' corners with every vertex replaced by the first one at its position, positions a millionth of the
// mesh's size apart counting as one (the same point, computed for two faces, may differ in its last bits).
std::vector<std::uint32_t> weldedCorners(std::vector<std::array<std::uint32_t, 3>> const& triangles,
                                         std::vector<std::array<float, 3>> const& positions)
{
    std::array<float, 3> low = positions.empty() ? std::array<float, 3>{} : positions[0];
    float extent = 0;
    for (auto const& p : positions) {
        for (std::size_t i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], p[i]);
        }
    }
    for (auto const& p : positions) {
        for (std::size_t i = 0; i < 3; ++i) {
            extent = std::max(extent, p[i] - low[i]);
        }
    }
    // The grid scales with the largest side: 100 units give cells of 0.0001. When all positions
    // coincide any size will do, and 1 avoids a division by zero.
    double const cell = extent > 0 ? extent * 1e-6 : 1.0;
    struct Hash {
        std::size_t operator()(std::array<std::int64_t, 3> const& k) const
        {
            // Cell numbers reach about a million, so the products stay near 8e13, well within 64
            // bits. Collisions cost only time, as the map compares whole keys.
            return std::hash<std::int64_t>()(k[0] * 73856093 ^ k[1] * 19349663 ^ k[2] * 83492791);
        }
    };
    std::unordered_map<std::array<std::int64_t, 3>, std::uint32_t, Hash> first;
    first.reserve(positions.size());
    std::vector<std::uint32_t> same(positions.size());
    for (std::size_t v = 0; v < positions.size(); ++v) {
        std::array<std::int64_t, 3> key{};
        for (std::size_t i = 0; i < 3; ++i) {
            // Rounding makes near positions share a key: offsets of 2.9 and 3.1 cells both give 3.
            key[i] = std::llround((positions[v][i] - low[i]) / cell);
        }
        // try_emplace leaves an existing entry alone, so the vertex with the lowest number stands
        // for all those at its position.
        same[v] = first.try_emplace(key, static_cast<std::uint32_t>(v)).first->second;
    }
    std::vector<std::uint32_t> corners;
    corners.reserve(triangles.size() * 3);
    for (auto const& t : triangles) {
        for (std::uint32_t const v : t) {
            corners.push_back(same[v]);
        }
    }
    return corners;
}

} // namespace

// Welds by position, simplifies over a compact copy of the vertices that remain, and translates
// the result back, so the returned indices refer to the caller's own vertex lists.
std::vector<std::uint32_t> simplified(std::vector<std::array<std::uint32_t, 3>> const& triangles,
                                      std::vector<std::array<float, 3>> const& positions, double share, float error,
                                      float* reached)
{
    std::size_t const count = triangles.size() * 3;
    std::vector<std::uint32_t> out(count);
    if (count == 0) {
        return {};
    }
    // Rounded down to whole triangles before the factor 3, so the target is a multiple of three: 5
    // triangles at a share of 0.5 give 2 triangles, or 6 indices.
    auto const target = static_cast<std::size_t>(static_cast<double>(triangles.size()) * share) * 3;
    // Over the positions alone: vertices split for their normals or texture coordinates would otherwise be seams
    // that the simplifier keeps. Each corner then takes one of the vertices at its position.
    std::vector<std::uint32_t> welded = weldedCorners(triangles, positions);
    // Only the welded vertices, numbered anew: the simplifier takes vertices at one position for a seam even where
    // no triangle uses one of them.
    std::vector<std::uint32_t> remap(positions.size());
    std::size_t const kept = meshopt_optimizeVertexFetchRemap(remap.data(), welded.data(), count, positions.size());
    std::vector<std::array<float, 3>> compact(kept);
    std::vector<std::uint32_t> original(kept);
    for (std::size_t v = 0; v < positions.size(); ++v) {
        if (remap[v] != ~0u) {
            compact[remap[v]] = positions[v];
            // The inverse of the remap, needed at the end to get from compact numbers back to the
            // caller's.
            original[remap[v]] = static_cast<std::uint32_t>(v);
        }
    }
    meshopt_remapIndexBuffer(welded.data(), welded.data(), count, remap.data());
    float moved = 0;
    // The output must have room for all the input indices, so it is cut to the returned length
    // only afterwards. `moved` receives the error reached, relative to the mesh's size like the
    // limit.
    out.resize(meshopt_simplify(out.data(), welded.data(), count, compact.data()->data(), kept, sizeof(compact[0]),
                                target, error, 0, &moved));
    // Of 3,000 indices, up to 2,250 count as a success; with more, the second simplifier starts
    // again from the same welded input.
    if (out.size() * 4 > count * 3) {
        // Borders (pieces that only touch, T-junctions) hold the simplifier back; the sloppy one merges vertices
        // on a grid regardless of the topology, within the same error.
        out.resize(count);
        out.resize(meshopt_simplifySloppy(out.data(), welded.data(), count, compact.data()->data(), kept,
                                          sizeof(compact[0]), target, error, &moved));
        // The coarser result is accepted only if it is small enough, within the error and not
        // empty, since merging on a grid can collapse every triangle.
        if (out.size() * 4 > count * 3 || moved > error || out.empty()) {
            return {};
        }
    }
    for (std::uint32_t& v : out) {
        // Each corner takes the first vertex at its position, and with it that vertex's normal and
        // texture coordinates.
        v = original[v];
    }
    // Reached only when a result is returned; after the early returns with an empty list the
    // caller's value is unchanged.
    if (reached != nullptr) {
        *reached = moved;
    }
    return out;
}

} // namespace zet::demo
