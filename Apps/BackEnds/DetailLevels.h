#pragma once

#include "SceneTypes.h"

#include <cstddef>
#include <vector>

namespace zet::demo {

/// A coarser version of a mesh and how far its surface lies from the mesh's.
struct DetailLevel {
    Mesh mesh;         ///< fewer triangles over the vertices they use (with their normals, coordinates, colours)
    float error = 0.0; ///< the farthest the surface moved, as a share of the largest side of the mesh's bounds
};

/// Coarser and coarser versions of `mesh` for drawing it small, each about a quarter of the triangles of the one
/// before (meshoptimizer's simplifier, through `simplified`), ending where the simplifier gives up, at fewer than
/// `fewestTriangles`, or where the surface would move by more than half the mesh's size. Each level keeps the
/// bounds of `mesh` (so that culling and framing do not change with the level). None for a mesh of fewer than
/// 4 x `fewestTriangles` triangles.
std::vector<DetailLevel> detailLevels(Mesh const& mesh, std::size_t fewestTriangles);

/// The coarsest of `errors` (ascending, as detailLevels gives them, level 1 first) whose error, for a mesh whose
/// largest side is drawn `pixels` long, is at most `tolerance` pixels: 0 for the mesh itself.
std::size_t detailLevelFor(std::vector<float> const& errors, double pixels, double tolerance);

} // namespace zet::demo
