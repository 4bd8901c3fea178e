#pragma once

#include "Ifc/ZetIfcExport.h"

#include "Ifc/Model/Transform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zet::ifc {

/// Which IFC face set a geometry was read from.
enum class GeometryKind : std::uint8_t {
    triangulatedFaceSet, ///< IfcTriangulatedFaceSet (and its IFC4X3 subtype IfcTriangulatedIrregularNetwork)
    polygonalFaceSet     ///< IfcPolygonalFaceSet
};

/// The faces of a polygonal set in three flat arrays: loop k holds indices[loopStarts[k] .. loopStarts[k + 1]),
/// face f holds loops faceStarts[f] .. faceStarts[f + 1] - 1, the first of them its outer boundary, the rest holes.
struct PolygonalFaces {
    /// Every loop's point numbers, 1-based as in the file.
    std::vector<std::uint64_t> indices;
    /// Start of each loop in `indices`, with the total count appended.
    std::vector<std::uint64_t> loopStarts{0};
    /// Start of each face in the loops, with the loop count appended.
    std::vector<std::uint64_t> faceStarts{0};
    /// Id of the IfcIndexedPolygonalFace each face was read from.
    std::vector<std::uint64_t> faceIds;

    /// Number of faces.
    [[nodiscard]] std::size_t faceCount() const { return faceStarts.size() - 1; }
    /// Number of loops of face f (one outer plus its holes).
    [[nodiscard]] std::size_t loopCount(std::size_t f) const
    {
        return static_cast<std::size_t>(faceStarts[f + 1] - faceStarts[f]);
    }
    /// Loop k of face f (k = 0 is the outer boundary).
    [[nodiscard]] std::span<std::uint64_t const> loop(std::size_t f, std::size_t k) const
    {
        auto const l = static_cast<std::size_t>(faceStarts[f]) + k;
        return {indices.data() + loopStarts[l], static_cast<std::size_t>(loopStarts[l + 1] - loopStarts[l])};
    }
};

/// A texture an IfcIndexedTriangleTextureMap applies (one of its Maps).
struct TextureReference {
    /// Id of the IfcSurfaceTexture.
    std::uint64_t entityId = 0;
    /// Its upper-case type, e.g. "IFCIMAGETEXTURE".
    std::string type;
    /// URLReference of an IfcImageTexture, decoded; empty for other textures.
    std::string url;
};

/// An IfcIndexedTriangleTextureMap with the texture coordinates of its IfcTextureVertexList.
struct TriangleTextureMap {
    /// Id of the IfcIndexedTriangleTextureMap.
    std::uint64_t entityId = 0;
    /// The textures it applies.
    std::vector<TextureReference> textures;
    /// TexCoordsList: (s, t) pairs.
    std::vector<std::array<double, 2>> texCoords;
    /// TexCoordIndex: per triangle of the set (same order as its coordIndex), the 1-based texture coordinate of each
    /// corner. Empty when the file omits it: point number p then uses texCoords[p - 1].
    std::vector<std::array<std::uint64_t, 3>> texCoordIndex;
};

/// One tessellated face set as read, in the file's length unit, shared by every instance that uses it. Every index
/// is 1-based as in the file and checked: triangles and faces whose indices are out of range were left out.
struct FaceSetGeometry {
    /// Which face set.
    GeometryKind kind = GeometryKind::triangulatedFaceSet;
    /// Id of the face set instance.
    std::uint64_t entityId = 0;
    /// Closed, when the file states it. For sets made from a solid: true, also for each of the parts (flat faces,
    /// round sides) that together close it.
    std::optional<bool> closed;
    /// CoordList of the IfcCartesianPointList3D.
    std::vector<Vector3> coordinates;
    /// Normals (triangulated sets only): empty, or one per point number.
    std::vector<Vector3> normals;
    /// CoordIndex (triangulated sets only): corners as point numbers.
    std::vector<std::array<std::uint64_t, 3>> triangles;
    /// Faces (polygonal sets only).
    PolygonalFaces faces;
    /// PnIndex: empty, or point number p has the position coordinates[pnIndex[p - 1] - 1]. Entries that selected no
    /// usable point read 1 here, and no kept triangle or face uses their point numbers.
    std::vector<std::uint64_t> pnIndex;
    /// The texture maps applied to the set (triangulated sets only).
    std::vector<TriangleTextureMap> textureMaps;
    /// True for the round sides of a solid (read from a solid, not a face set): its faces meet smoothly, so normals
    /// are averaged over the faces that share a point. False for face sets and the flat faces of solids.
    bool smooth = false;
    /// Upper-case type of the representation item the set was made from when it is not a face set (a solid, a brep,
    /// a surface model, a boolean result), e.g. "IFCEXTRUDEDAREASOLID"; empty for face sets.
    std::string sourceType;

    /// How many point numbers the indices may use: the size of pnIndex when present, else of coordinates.
    [[nodiscard]] std::size_t pointCount() const { return pnIndex.empty() ? coordinates.size() : pnIndex.size(); }
};

/// An RGB colour, each component in [0, 1].
struct Colour {
    double red = 0;   ///< red
    double green = 0; ///< green
    double blue = 0;  ///< blue
};

/// The surface appearance of an item, from IfcSurfaceStyleShading or IfcSurfaceStyleRendering.
struct SurfaceStyle {
    /// Id of the IfcSurfaceStyle.
    std::uint64_t entityId = 0;
    /// Name of the IfcSurfaceStyle, decoded.
    std::string name;
    /// SurfaceColour.
    std::optional<Colour> surfaceColour;
    /// Transparency: 0 opaque, 1 fully transparent.
    std::optional<double> transparency;
};

/// One use of a face set by a product: which geometry, where, in what style.
struct GeometryItem {
    /// Index in TessellatedModel::geometries.
    std::uint32_t geometry = 0;
    /// Index in TessellatedModel::styles, when the item (or a mapped item around it) is styled.
    std::optional<std::uint32_t> style;
    /// Representation coordinates → world coordinates, in the file's length unit: mapping origins and targets of
    /// the mapped items around the item, then the product's placement chain.
    Transform transform = identityTransform;
};

/// A product with tessellated geometry.
struct Product {
    /// Id of the product instance.
    std::uint64_t entityId = 0;
    /// Its upper-case type, e.g. "IFCWALL".
    std::string type;
    /// GlobalId, decoded.
    std::string globalId;
    /// Name, decoded; empty when absent.
    std::string name;
    /// True for a type object (IfcTypeProduct) whose representation maps no placed product uses: its items are
    /// given at their mapping origin, since nothing places them in the world.
    bool isType = false;
    /// The face sets it shows.
    std::vector<GeometryItem> items;
};

/// Something in the file that could not be used as it stands, with where it is.
struct ZETIFC_EXPORT Diagnostic {
    /// The instance concerned (0 when none).
    std::uint64_t entityId = 0;
    /// The line it starts on (0 when none).
    std::uint32_t line = 0;
    /// What was wrong and what was done about it.
    std::string message;

    /// "line L, entity #N: message".
    [[nodiscard]] std::string toString() const;
};

/// The tessellated geometry of a file, ready to be mapped onto a drawing library.
struct TessellatedModel {
    /// FILE_SCHEMA's first name, e.g. "IFC4".
    std::string schema;
    /// Length of the project's length unit in metres (0.001 for millimetres, 0.0254 for inches); 1 when unstated.
    double lengthUnitInMetres = 1.0;
    /// Name of the length unit as the file gives it, e.g. "MILLIMETRE" or "inch".
    std::string lengthUnitName = "METRE";
    /// Products in file order.
    std::vector<Product> products;
    /// Face sets, each once however many items use it.
    std::vector<FaceSetGeometry> geometries;
    /// Surface styles, each once.
    std::vector<SurfaceStyle> styles;
    /// What was skipped or repaired.
    std::vector<Diagnostic> diagnostics;
    /// Representation items that products use and that are not drawn, as (upper-case type, count): kinds not read,
    /// and items of kinds read that failed (their diagnostics name them). Counted per use, sorted by type.
    std::vector<std::pair<std::string, std::uint64_t>> skippedItemTypes;
};

} // namespace zet::ifc
