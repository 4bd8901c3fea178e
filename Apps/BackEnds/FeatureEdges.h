#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zet::demo {

/// The sharp edges of a triangle mesh whose corners at one point share one index (welded): each edge, as its two
/// vertex indices (the lesser first, in ascending order of the pair), where the mesh is open (one triangle), where
/// more than two triangles meet, or where the normals of its two triangles differ by more than `angle` radians
/// (default 30 degrees), so that the flat seams between the triangles of one face are left out; so are the edges of a
/// T-junction (one triangle's edge meeting the shorter edges of others along the same line, as cut faces have), which
/// look like borders but are none. Triangles with an
/// index at or beyond `positions.size()`, or of zero area, are passed over.
std::vector<std::array<std::uint32_t, 2>> featureEdges(std::span<std::array<float, 3> const> positions,
                                                       std::span<std::array<std::uint32_t, 3> const> triangles,
                                                       double angle = 0.5235987755982988);

} // namespace zet::demo
