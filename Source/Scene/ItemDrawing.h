#pragma once

#include "Ifc/Model/TessellatedModel.h"
#include "Scene/IfcMapping.h"
#include "Scene/ZetScene.h"

#include <Generate/Draw/ZetDraw.h>
#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zet::scene {

/// A face set made ready for drawing once, in its own coordinates, for every item that shows it.
struct PreparedMesh {
    /// What the back ends draw; null when the set gives nothing to draw.
    std::shared_ptr<Mesh const> mesh;
    /// The point of the set's coordinates (its file's length unit) that is the mesh's origin: the middle of its
    /// bounds, so that the 32-bit positions keep their detail however far the set lies from its own origin.
    math::_3d::Point origin;
    /// Per stage.
    StageTimes times;
    /// What the packing left out.
    MeshStats stats;
    /// What was repaired or left out on the way.
    std::vector<std::string> notes;
};

/// Maps one face set onto the library in its own coordinates and packs the result for the back ends:
/// - a triangulated set becomes a TriangulatedFaceSet and is converted with
///   TriangulatedFaceSetOpenGL::createFromFaceSet; without normals from the file it gets sharp-edged normals
///   by calculateNormals;
/// - a polygonal set becomes a PolygonalFaceSetOpenGL, gets sharp-edged normals (soft ones for the round sides
///   of a solid) by calculateNormals and is tessellated by `tesselator` (one per thread);
/// - a set with per-face colours (FaceSetGeometry::colourMap) goes through these steps once per colour, with the
///   faces of that colour, so that vertices are split exactly where faces of different colours meet, and comes
///   together again as one mesh with a colour per vertex (RGBA, alpha 1);
/// - then meshOf checks it, leaves out zero-area triangles and rounds it to floats around `origin`.
/// Texture coordinates are mapped from the set's first texture map unless `textured` is false. The normals are
/// those of the set's own coordinates: placed by a matrix, they follow by its inverse transpose (which the back
/// ends apply), and a mirroring matrix turns the winding along with them.
ZETSCENE_EXPORT PreparedMesh prepareMesh(ifc::FaceSetGeometry const& geometry, generate::draw::Tesselator& tesselator,
                         bool textured = true);

/// What one thread keeps from one face set to the next while it makes meshes ready: the tessellator, and the
/// polygonal set the mapping fills, with their storage, so that a small set costs few allocations. The storage of a
/// big set (over 65,536 vertices or 16,384 faces) is given back once its mesh is made.
struct MeshWorkspace {
    generate::draw::Tesselator tesselator;        ///< GLU's object, made on its first run
    generate::draw::PolygonalFaceSetOpenGL faces; ///< the mapped polygonal set, refilled for each
    PolygonalMapping mapping;                     ///< the mapping's look-up lists
};

/// As above, with what `workspace` keeps (one per thread): the result is the same.
ZETSCENE_EXPORT PreparedMesh prepareMesh(ifc::FaceSetGeometry const& geometry, MeshWorkspace& workspace,
                                         bool textured = true);

/// Frees the storage of every list of `geometry` (coordinates, normals, triangles, faces, PnIndex, texture and
/// colour maps) once its mesh is made, so that the memory goes back while the other sets are made ready. The set is
/// not to be read again: its face lists are left without even the leading 0 of their starts (faceCount() would
/// not be 0), since making that 0 again would allocate twice per set.
ZETSCENE_EXPORT void releaseFaceSetLists(ifc::FaceSetGeometry& geometry);

/// Mesh coordinates → world: the move from the mesh's origin back to `origin`, then `world` (the item's matrix).
ZETSCENE_EXPORT math::_3d::Matrix instanceMatrix(math::_3d::Point const& origin, math::_3d::Matrix const& world);

} // namespace zet::scene
