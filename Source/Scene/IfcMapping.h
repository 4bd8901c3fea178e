#pragma once

#include "Ifc/Model/TessellatedModel.h"
#include "Scene/ZetSceneExport.h"

#include <Generate/Draw/ZetDraw.h>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zet::scene {

/// Representation coordinates in the file's length unit → world coordinates in metres: the item's `transform`
/// (mapped items and placements), then the scale by `lengthUnitInMetres`, then the move by `shift` (metres).
/// A mirroring transform stays one, so the library's mirror rule applies to it.
ZETSCENE_EXPORT math::_3d::Matrix worldMatrix(ifc::Transform const& transform, double lengthUnitInMetres,
                              math::_3d::Vector const& shift = {});

/// Which faces of a set to map, and whether with its texture coordinates.
struct FaceSelection {
    /// Map the first texture map's coordinates; false: none, so that the faces show their colour.
    bool textured = true;
    /// Empty: every face. Otherwise one group per face of the set (its triangles, or its polygonal faces, in the
    /// record's order), and only the faces of group `group` are mapped; a list of another length selects none.
    std::span<std::uint32_t const> groups;
    /// The group to map.
    std::uint32_t group = 0;
};

/// The lists of a triangulated IFC face set in the library's indexed form, still in file coordinates:
/// - positions are the Coordinates as they are; IFC's 1-based numbers become 0-based;
/// - without a texture map the point numbers are CoordIndex − 1, `vertexIndexMap` is PnIndex − 1 (empty without
///   PnIndex), the normals are the file's, one per point number, and `texCoordIndexMap` stays empty;
/// - with a texture map that has TexCoordIndex, every distinct pair (CoordIndex entry, TexCoordIndex entry) gets
///   its own point number, numbered in order of first use over the triangles' corners: `vertexIndexMap` gives its
///   position (through PnIndex), `texCoordIndexMap` its texture coordinate, and its normal is the one of its IFC
///   point number, so that normal q belongs to point number q;
/// - with a texture map without TexCoordIndex the texture coordinates follow the point numbers and no map is set.
/// Only the first texture map is used, and none when `selection` says so; only the selected triangles are mapped.
/// Corners out of range of the lists are not trusted: their triangles are left out, and so are lists of the wrong
/// length; each such repair is described in `notes`.
ZETSCENE_EXPORT generate::draw::TriangulatedFaceSet toTriangulatedFaceSet(ifc::FaceSetGeometry const& geometry,
                                                          std::vector<std::string>& notes,
                                                          FaceSelection const& selection = {});

/// The selected faces of a polygonal IFC face set as a renderer-ready polygonal set, in file coordinates: the
/// positions the loops use, in order of first use, loops through PnIndex and 0-based, holes as inner loops, no normals
/// and `sharpEdges` true (building elements are mostly flat faces meeting at creases; false for the round sides of a
/// solid, `smooth`). With a texture map (the first; loopTexCoords) every distinct pair of position and texture
/// coordinate is a vertex of its own and `texCoords` holds one coordinate per vertex. Each outer loop starts at a
/// corner that turns the way the whole loop does, since the normal of a face is taken from its first three
/// corners; the loop itself is unchanged otherwise. Faces with indices out of range are left out and counted in
/// `notes`.
ZETSCENE_EXPORT generate::draw::PolygonalFaceSetOpenGL toPolygonalFaceSet(ifc::FaceSetGeometry const& geometry,
                                                          std::vector<std::string>& notes,
                                                          FaceSelection const& selection = {});

/// What toPolygonalFaceSet keeps from one face set to the next when one thread maps many: its look-up lists, and
/// faces that a set needed no more, with their loops' storage.
struct PolygonalMapping {
    std::vector<std::uint32_t> first;                      ///< per row of Coordinates, its first vertex
    std::vector<std::uint32_t> next;                       ///< per vertex, the next of the same row
    std::vector<std::uint64_t> texOf;                      ///< per vertex, its texture coordinate number
    std::vector<math::_3d::Point> corners;                 ///< the corners of one loop
    std::vector<generate::draw::PolygonFace> spareFaces;   ///< faces to fill again
};

/// As above, into `set`: every list of it is replaced (its faces refilled in place, those left over kept in `work`),
/// so that a set and a `work` used again for face after face keep their storage and the mapping allocates next to
/// nothing once warm. The result is the same as the one above gives.
ZETSCENE_EXPORT void toPolygonalFaceSet(ifc::FaceSetGeometry const& geometry, std::vector<std::string>& notes,
                                        FaceSelection const& selection, generate::draw::PolygonalFaceSetOpenGL& set,
                                        PolygonalMapping& work);

/// Names from the file are quoted whole up to this many bytes (real ones are far shorter) and cut beyond, as
/// ifc::shortenedText cuts: a file may hold a name of any length, and outputs copy names.
inline constexpr std::size_t shownNameBytes = 200;

/// The material of an item: the style's surface colour, opacity 1 − transparency, its rendering's diffuse colour
/// (when given as a colour), specular colour (a factor times the surface colour), specular highlight as a Phong
/// exponent (an IfcSpecularRoughness r as the exponent 2 / r² − 2 of the same spread, at most 1e6), reflectance
/// method, and the style's name (cut to shownNameBytes); an item without style (or a style without colour) gets the
/// light grey `unstyledColor`.
ZETSCENE_EXPORT generate::draw::Material materialOf(ifc::SurfaceStyle const* style);

/// Surface colour of items whose style gives none.
inline constexpr generate::draw::Color unstyledColor{0.80f, 0.80f, 0.78f};

} // namespace zet::scene
