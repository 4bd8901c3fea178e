#pragma once

#include "Ifc/Model/Transform.h"
#include "Ifc/ZetIfcExport.h"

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

    /// Equal in every field (numbers compared exactly).
    bool operator==(PolygonalFaces const&) const = default;
};

/// An RGB colour, each component in [0, 1].
struct Colour {
    double red = 0;   ///< red
    double green = 0; ///< green
    double blue = 0;  ///< blue

    /// Equal in every field (numbers compared exactly).
    bool operator==(Colour const&) const = default;
};

/// How a texture gives its image.
enum class TextureSource : std::uint8_t {
    file,  ///< IfcImageTexture: a file named by URLReference
    blob,  ///< IfcBlobTexture: the encoded file in RasterCode
    pixels ///< IfcPixelTexture: raw pixels
};

/// What Texture::data holds.
enum class ImageFormat : std::uint8_t {
    none, ///< no data: the image could not be had (see the diagnostics)
    png,  ///< a PNG file's bytes
    jpeg, ///< a JPEG file's bytes
    raw   ///< width x height pixels of `components` bytes, rows from the bottom, as IfcPixelTexture gives them
};

/// A surface texture (IfcImageTexture, IfcBlobTexture or IfcPixelTexture) with its image as the file gives it;
/// decoding is the caller's. Texture coordinates address it with (0, 0) at the lower left corner of the image.
struct Texture {
    /// Id of the IfcSurfaceTexture.
    std::uint64_t entityId = 0;
    /// Which kind of texture.
    TextureSource source = TextureSource::file;
    /// RepeatS: repeat the image along s; false clamps s to [0, 1].
    bool repeatS = true;
    /// RepeatT: repeat the image along t; false clamps t to [0, 1].
    bool repeatT = true;
    /// Mode (IFC4) or TextureType (IFC2X3), e.g. "DIFFUSE"; empty when absent.
    std::string mode;
    /// URLReference of an image texture, decoded; empty for the others.
    std::string url;
    /// The local file an image texture's URL names, resolved against ExtractOptions::textureDirectory; empty when the
    /// URL was rejected or no directory was given.
    std::string path;
    /// What `data` holds; `none` when the image is not available.
    ImageFormat format = ImageFormat::none;
    /// The image: the encoded bytes of a PNG or JPEG file (blob textures; image textures once their file was read), or
    /// the raw pixels of a pixel texture.
    std::vector<std::uint8_t> data;
    /// Pixels per row of a pixel texture; 0 for the others.
    std::uint32_t width = 0;
    /// Rows of a pixel texture; 0 for the others.
    std::uint32_t height = 0;
    /// Bytes per pixel of a pixel texture, 1 to 4 (intensity, intensity and alpha, RGB, RGBA); 0 for the others.
    std::uint32_t components = 0;

    /// Equal in every field (numbers compared exactly).
    bool operator==(Texture const&) const = default;
};

/// An IfcIndexedTriangleTextureMap or IfcIndexedPolygonalTextureMap with the texture coordinates of its
/// IfcTextureVertexList.
struct TextureMap {
    /// Id of the texture map.
    std::uint64_t entityId = 0;
    /// The textures it applies (Maps), as indices in TessellatedModel::textures; those that could not be read are not
    /// listed.
    std::vector<std::uint32_t> textures;
    /// TexCoordsList: (s, t) pairs.
    std::vector<std::array<double, 2>> texCoords;
    /// TexCoordIndex of a triangle map: per triangle of the set (same order as its `triangles`), the 1-based texture
    /// coordinate of each corner. Empty when the file omits it: point number p then uses texCoords[p - 1]. Empty for
    /// polygonal maps.
    std::vector<std::array<std::uint64_t, 3>> texCoordIndex;
    /// The texture coordinates of a polygonal map: loopTexCoords[i] is the 1-based texture coordinate of the corner
    /// faces.indices[i] (outer loops from TexCoordIndex, holes from InnerTexCoordIndices). Empty for triangle maps.
    std::vector<std::uint64_t> loopTexCoords;

    /// Equal in every field (numbers compared exactly).
    bool operator==(TextureMap const&) const = default;
};

/// The former name of TextureMap, from when only triangle maps were read.
using TriangleTextureMap = TextureMap;

/// Per-face colours of a set, from an IfcIndexedColourMap.
struct ColourMap {
    /// Id of the IfcIndexedColourMap.
    std::uint64_t entityId = 0;
    /// Colours of its IfcColourRgbList, clamped to [0, 1].
    std::vector<Colour> colours;
    /// Opacity for all faces (1 opaque, 0 invisible), in [0, 1]; absent when the file gives none (opaque).
    std::optional<double> opacity;
    /// Per triangle (triangulated sets) or face (polygonal sets) of the set, in the order of the set's lists, the
    /// 0-based index of its colour in `colours`; every entry is in range.
    std::vector<std::uint32_t> faceColours;

    /// Equal in every field (numbers compared exactly).
    bool operator==(ColourMap const&) const = default;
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
    /// The texture maps applied to the set: IfcIndexedTriangleTextureMap for triangulated sets,
    /// IfcIndexedPolygonalTextureMap for polygonal ones.
    std::vector<TextureMap> textureMaps;
    /// The colours of its faces, when an IfcIndexedColourMap gives them (the first one, if several do).
    std::optional<ColourMap> colourMap;
    /// True for the round sides of a solid (read from a solid, not a face set): its faces meet smoothly, so normals
    /// are averaged over the faces that share a point. False for face sets and the flat faces of solids.
    bool smooth = false;
    /// Upper-case type of the representation item the set was made from when it is not a face set (a solid, a brep,
    /// a surface model, a boolean result), e.g. "IFCEXTRUDEDAREASOLID"; empty for face sets.
    std::string sourceType;

    /// How many point numbers the indices may use: the size of pnIndex when present, else of coordinates.
    [[nodiscard]] std::size_t pointCount() const { return pnIndex.empty() ? coordinates.size() : pnIndex.size(); }

    /// Equal in every field (numbers compared exactly).
    bool operator==(FaceSetGeometry const&) const = default;
};

/// How a rendering's surface reflects light (IfcReflectanceMethodEnum).
enum class ReflectanceMethod : std::uint8_t {
    notDefined, ///< NOTDEFINED, or no rendering
    blinn,      ///< BLINN
    flat,       ///< FLAT: constant colour
    glass,      ///< GLASS
    matt,       ///< MATT
    metal,      ///< METAL
    mirror,     ///< MIRROR
    phong,      ///< PHONG
    plastic,    ///< PLASTIC
    strauss,    ///< STRAUSS
    physical    ///< PHYSICAL
};

/// The surface appearance of an item, from IfcSurfaceStyleShading or IfcSurfaceStyleRendering, or from the table of
/// colours per IFC class (entityId 0) when the file gives none. Colours and ratios are in [0, 1].
struct SurfaceStyle {
    /// Id of the IfcSurfaceStyle; 0 for a colour of the class table.
    std::uint64_t entityId = 0;
    /// Name of the IfcSurfaceStyle, decoded; for the class table "IfcWall (class colour)" and the like.
    std::string name;
    /// SurfaceColour.
    std::optional<Colour> surfaceColour;
    /// Transparency: 0 opaque, 1 fully transparent.
    std::optional<double> transparency;
    /// DiffuseColour of a rendering, when given as a colour.
    std::optional<Colour> diffuseColour;
    /// DiffuseColour of a rendering, when given as a factor of the surface colour.
    std::optional<double> diffuseFactor;
    /// SpecularColour of a rendering, when given as a colour.
    std::optional<Colour> specularColour;
    /// SpecularColour of a rendering, when given as a factor of the surface colour.
    std::optional<double> specularFactor;
    /// SpecularHighlight of a rendering given as IfcSpecularExponent (Phong exponent, 0 or more).
    std::optional<double> specularExponent;
    /// SpecularHighlight of a rendering given as IfcSpecularRoughness (0 smooth to 1 rough).
    std::optional<double> specularRoughness;
    /// ReflectanceMethod of a rendering.
    ReflectanceMethod reflectance = ReflectanceMethod::notDefined;

    /// Equal in every field (numbers compared exactly).
    bool operator==(SurfaceStyle const&) const = default;
};

/// Where an item's style came from, in the order they are tried.
enum class StyleSource : std::uint8_t {
    none,       ///< nothing gave one (only when ExtractOptions::classColours is off)
    item,       ///< an IfcStyledItem of the face set or solid itself
    mappedItem, ///< an IfcStyledItem of a mapped item around it
    material,   ///< the product's material (IfcRelAssociatesMaterial), through its IfcMaterialDefinitionRepresentation
    typeMaterial, ///< the material of the product's type (IfcRelDefinesByType)
    classColour   ///< the table of colours per IFC class
};

/// One use of a face set by a product: which geometry, where, in what style.
struct GeometryItem {
    /// Index in TessellatedModel::geometries.
    std::uint32_t geometry = 0;
    /// Index in TessellatedModel::styles; absent only when `styleSource` is `none`.
    std::optional<std::uint32_t> style;
    /// Representation coordinates → world coordinates, in the file's length unit: mapping origins and targets of
    /// the mapped items around the item, then the product's placement chain.
    Transform transform = identityTransform;
    /// Where the style came from.
    StyleSource styleSource = StyleSource::none;

    /// Equal in every field (numbers compared exactly).
    bool operator==(GeometryItem const&) const = default;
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
    /// ObjectType, decoded; empty when absent and for type objects, which have none.
    std::string objectType;
    /// True for a type object (IfcTypeProduct) whose representation maps no placed product uses, given only when
    /// ExtractOptions::includeUnusedTypeMaps asks for them: its items are at their mapping origin, since nothing places
    /// them in the world.
    bool isType = false;
    /// The face sets it shows.
    std::vector<GeometryItem> items;

    /// Equal in every field (numbers compared exactly).
    bool operator==(Product const&) const = default;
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

    /// Equal in every field (numbers compared exactly).
    bool operator==(Diagnostic const&) const = default;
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
    /// Textures the texture maps apply, each once.
    std::vector<Texture> textures;
    /// What was skipped or repaired.
    std::vector<Diagnostic> diagnostics;
    /// Products with a representation that the class filters (ExtractOptions::excludedClasses, includedClasses) left
    /// out, as (upper-case type, count), sorted by type. Openings among them still cut what they void.
    std::vector<std::pair<std::string, std::uint64_t>> leftOutByClass;
    /// Representation items that products use and that are not drawn, as (upper-case type, count): kinds not read,
    /// and items of kinds read that failed (their diagnostics name them). Counted per use, sorted by type.
    std::vector<std::pair<std::string, std::uint64_t>> skippedItemTypes;

    /// Equal in every field (numbers compared exactly).
    bool operator==(TessellatedModel const&) const = default;
};

} // namespace zet::ifc
