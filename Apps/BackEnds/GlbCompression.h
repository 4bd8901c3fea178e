#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zet::demo {

/// Where a mesh's 16-bit positions stand: a vertex is at low + step * (its integer coordinates).
struct QuantizationFrame {
    std::array<double, 3> low{};
    double step = 1;
    bool operator==(QuantizationFrame const&) const = default;
};

/// The frame of the box from `low` to `high` whose steps are the same along every axis (so that a node's
/// translation, rotation and scale stay one with it), when 16 bits per coordinate place every point of the box
/// within `tolerance` (half a step); nullopt when they cannot, or for a box that is not finite.
std::optional<QuantizationFrame> quantizationFrame(std::array<float, 3> const& low, std::array<float, 3> const& high,
                                                   double tolerance);

/// Positions in `frame`, rounded to the nearest step and padded to four components (glTF wants vertex attributes
/// 4-byte aligned). Positions outside the frame's box are clamped into it.
std::vector<std::array<std::uint16_t, 4>> quantizedPositions(std::vector<std::array<float, 3>> const& positions,
                                                             QuantizationFrame const& frame);

/// Unit normals as signed normalized 8-bit components, padded to four.
std::vector<std::array<std::int8_t, 4>> quantizedNormals(std::vector<std::array<float, 3>> const& normals);

/// Values from 0 to 1 as unsigned normalized 16-bit integers; nullopt when a value lies outside (such texture
/// coordinates stay floats).
std::optional<std::vector<std::array<std::uint16_t, 2>>> quantizedUnit(std::vector<std::array<float, 2>> const& values);

/// RGBA colours from 0 to 1 as unsigned normalized 8-bit components.
std::vector<std::array<std::uint8_t, 4>> quantizedColors(std::vector<std::array<float, 4>> const& colors);

/// A list encoded for EXT_meshopt_compression: the bytes and what the extension says of them.
struct EncodedView {
    std::vector<std::uint8_t> bytes;
    std::uint32_t count = 0;         ///< elements (vertices or indices)
    std::uint32_t stride = 0;        ///< bytes per element once decoded
    char const* mode = "ATTRIBUTES"; ///< ATTRIBUTES, TRIANGLES or INDICES
};

/// `count` elements of `stride` bytes (a multiple of 4, at most 256) through meshoptimizer's vertex codec.
EncodedView encodeAttributes(void const* data, std::size_t count, std::size_t stride);

/// Triangles through the index codec (which may turn a triangle's corners round, never its winding).
EncodedView encodeTriangles(std::vector<std::array<std::uint32_t, 3>> const& triangles, std::size_t vertexCount);

/// Any list of indices (lines) through the index sequence codec.
EncodedView encodeIndexSequence(std::vector<std::uint32_t> const& indices, std::size_t vertexCount);

/// An order of a mesh's triangles and vertices that the codecs (and a GPU's vertex cache) do best with: the
/// triangles as indices into the vertices in their new order, and each old vertex's new number (vertices that no
/// triangle uses are left out: ~0u).
struct VertexOrder {
    std::vector<std::uint32_t> indices;
    std::vector<std::uint32_t> remap;
    std::size_t vertices = 0; ///< the vertices kept
};

/// The order for `triangles` over `vertexCount` vertices (meshoptimizer's vertex cache and fetch optimizers).
VertexOrder optimizedOrder(std::vector<std::array<std::uint32_t, 3>> const& triangles, std::size_t vertexCount);

/// One list of a mesh's vertices as bytes, `size` bytes (a multiple of 4) per vertex, in the form it is written.
struct VertexStream {
    void const* data = nullptr;
    std::size_t size = 0;
};

/// As optimizedOrder, after vertices whose `same` lists all hold the same bytes became one (vertices split for a
/// normal or a texture coordinate that the file no longer holds, or whose quantized forms meet): `remap` maps the
/// old vertices onto the kept ones, several onto one where they are welded. Triangles whose corners then meet stay,
/// of zero area.
VertexOrder weldedOrder(std::vector<std::array<std::uint32_t, 3>> const& triangles, std::size_t vertexCount,
                        std::vector<VertexStream> const& same);

/// True when every corner's normal is its triangle's own (within about a degree of the normal of its winding), as
/// glTF readers make them for a mesh without normals: a faceted mesh needs none written. False for a mesh without
/// normals or without triangles.
bool facetedNormals(std::vector<std::array<float, 3>> const& positions,
                    std::vector<std::array<float, 3>> const& normals,
                    std::vector<std::array<std::uint32_t, 3>> const& triangles);

/// `list` (one element per old vertex) in `order`; of old vertices welded into one, the last one's element.
template <class T> std::vector<T> reordered(std::vector<T> const& list, VertexOrder const& order)
{
    std::vector<T> out(order.vertices);
    for (std::size_t i = 0; i < list.size() && i < order.remap.size(); ++i) {
        if (order.remap[i] != ~0u) {
            out[order.remap[i]] = list[i];
        }
    }
    return out;
}

/// Triangles given as a flat list of indices through the index codec.
EncodedView encodeTriangles(std::vector<std::uint32_t> const& indices, std::size_t vertexCount);

/// Fewer triangles over the same vertices: meshoptimizer's simplifier (over the welded positions, its sloppy one
/// where borders hold that back) aiming at `share` of the triangles while the surface moves by at most `error` of
/// the mesh's size. Empty when it keeps more than three quarters of them (a lower level of detail would not pay).
/// `reached`, when given, hears how far the surface did move, in the same measure (a share of the largest side of
/// the positions' bounds).
std::vector<std::uint32_t> simplified(std::vector<std::array<std::uint32_t, 3>> const& triangles,
                                      std::vector<std::array<float, 3>> const& positions, double share, float error,
                                      float* reached = nullptr);

template <class T> EncodedView encodeAttributes(std::vector<T> const& list)
{
    return encodeAttributes(list.data(), list.size(), sizeof(T));
}

} // namespace zet::demo
