#pragma once

// ZetScene: an IFC file as a scene a renderer, a host or a script can draw, on ZetIfc (reading) and ZetDraw
// (normals, tessellation). One call, `openScene`, reads the file (from a path or from bytes in memory), extracts its
// geometry, makes every face set ready once (normals, tessellation, packing into 32-bit floats around the set's own
// middle) on several threads, and gives:
//
//   - meshes: flat arrays, positions/normals as float[3] per vertex, texture coordinates float[2], colours
//     float[4], triangles as uint32[3], each array contiguous (a NumPy array or a JavaScript typed array can view
//     it without a copy: see `Mesh`);
//   - instances: product, mesh, material and a matrix (mesh coordinates → world metres, origin shift included);
//   - materials (glTF's metallic-roughness model) and decoded textures;
//   - products with their identity (express id, GlobalId, class, Name, ObjectType) and their place in the spatial
//     structure (project, site, building, storey, space; aggregates);
//   - the origin shift, the georeference (IfcMapConversion, IfcProjectedCRS), property sets and quantities when
//     asked for, the reader's diagnostics, counts and times.
//
// The result is the same for any number of threads. Faults of the model never throw: they are listed in
// `Scene::diagnostics` or in a mesh's notes. What ends a conversion (a file that cannot be read, malformed STEP,
// cancellation, the memory budget, running out of memory) is answered in `SceneResult`, never thrown, except
// that the callbacks' own exceptions pass through.

#include "Scene/Mesh.h"
#include "Scene/ZetSceneExport.h"

#include "Ifc/Model/TessellatedModel.h"
#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"

#include <Core/Math/3D/Matrix3D.h>
#include <Core/Math/3D/Point3D.h>
#include <Core/Math/3D/Vector3D.h>
#include <Generate/Draw/ZetDraw.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zet::scene {

// ---------------------------------------------------------------------------------------------------------------
// Stages, progress, options
// ---------------------------------------------------------------------------------------------------------------

/// The stages of a conversion, in the order they run.
enum class Stage : std::uint8_t {
    reading,    ///< the file mapped into memory (told once; not for a buffer)
    parsing,    ///< STEP text into instances
    extracting, ///< instances into face sets, placements, styles; spatial structure, georeference, properties
    preparing,  ///< each face set made ready once: mapped, normals, tessellated, packed
    placing     ///< each item an instance of its mesh
};

/// Number of stages.
inline constexpr std::size_t sceneStageCount = 5;

/// "reading", "parsing", "extracting", "preparing", "placing".
ZETSCENE_EXPORT char const* stageName(Stage stage);

/// Told now and then how far a stage has come: `done` of `total` steps (bytes for reading and parsing, instances
/// for extracting, face sets for preparing, items for placing). Called on the thread that called openScene, never
/// on two threads at once. Answering false cancels: the conversion ends as soon as it can and answers
/// SceneStatus::cancelled, with nothing half-made left (every thread joined, every buffer freed).
using SceneProgress = std::function<bool(Stage stage, std::uint64_t done, std::uint64_t total)>;

/// What to convert and how.
struct SceneOptions {
    /// Threads for the independent work (the reader's cuts, preparing face sets, placing items); 0: one per
    /// hardware thread. The scene is the same for any number. Also given to the reader when `extract.threads` is 0.
    unsigned threads = 0;
    /// What the reader extracts, passed through as it stands: the classes left out and any class filters, the type
    /// objects option, the work budgets (maxItems, maxInstancesVisited, maxTrianglesExpanded, maxImageBytes), the
    /// curve discretisation, the cutting of openings. Its `progress` is replaced by the scene's own (see
    /// `progress`). For a path, `textureDirectory` defaults to the file's folder; for a buffer, absent means that
    /// image files are not read.
    ifc::ExtractOptions extract;
    /// How STEP text is parsed (nesting limit, stretch size, handing back parsed pages); its `progress` is replaced
    /// likewise, and its `threads`, when left at 1, by `threads`.
    ifc::ParseOptions parse;
    /// Told of each stage's progress, and may cancel; may be empty.
    SceneProgress progress;
    /// Most bytes the conversion may hold at once, as counted by the scene: the file's bytes, the parsed instances,
    /// the extracted lists and the prepared meshes. Going over ends it with SceneStatus::overMemoryBudget and a
    /// message naming the stage and the amounts, instead of the system ending the process. 0: no budget (running
    /// out of memory is still answered, as SceneStatus::outOfMemory).
    std::uint64_t memoryBudgetBytes = 0;
    /// Also read the property sets and quantities of the scene's products (IfcRelDefinesByProperties, and their
    /// types' through IfcRelDefinesByType), into Scene::propertySets and Product::propertySets.
    bool properties = false;
};

// ---------------------------------------------------------------------------------------------------------------
// What a scene holds
// ---------------------------------------------------------------------------------------------------------------

/// An 8-bit colour.
struct Rgb {
    std::uint8_t r = 0; ///< red
    std::uint8_t g = 0; ///< green
    std::uint8_t b = 0; ///< blue

    /// Exact equality.
    constexpr bool operator==(Rgb const&) const = default;
};

/// An 8-bit image, rows from the top, `channels` bytes per pixel (3: RGB, 4: RGBA).
struct Image {
    int width = 0;                    ///< pixels per row
    int height = 0;                   ///< rows
    int channels = 3;                 ///< bytes per pixel
    std::vector<std::uint8_t> pixels; ///< width * height * channels bytes

    /// The colour at column x, row y (from the top); both must be inside the image.
    [[nodiscard]] Rgb at(int x, int y) const
    {
        std::size_t const i =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
            static_cast<std::size_t>(channels);
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
};

/// Decodes the contents of a PNG or JPEG file (stb_image) into an RGBA image, rows from the top; absent, with a
/// message in `error`, when they are no such image or it has more than `maxPixels` pixels (the size is read first,
/// so that a hostile header cannot make the decoder take what it claims).
ZETSCENE_EXPORT std::optional<Image> decodeImage(std::span<std::uint8_t const> bytes, std::string& error,
                                                 std::uint64_t maxPixels = std::uint64_t{1} << 26);

/// A decoded texture image, shared by every material that shows it. Texture coordinates address it as OpenGL and
/// IFC do: (0, 0) is the lower left corner of the image, t runs up.
struct Texture {
    std::string name;                  ///< the image file's name, or "IfcBlobTexture #12" / "IfcPixelTexture #12"
    Image image;                       ///< RGBA (4 channels), rows from the top
    std::vector<std::uint8_t> encoded; ///< the PNG or JPEG file as the model gives it; empty for raw pixels
    std::string mimeType;              ///< "image/png" or "image/jpeg", the type of `encoded`; empty without
    bool repeatS = true;               ///< repeat along s; false clamps to the edge
    bool repeatT = true;               ///< repeat along t; false clamps to the edge
};

/// A material in glTF's metallic-roughness model, as an IFC surface style maps onto it (see metallicRoughness).
struct Material {
    std::array<float, 3> color{0.5f, 0.5f, 0.5f}; ///< base colour, each component in [0, 1]
    float opacity = 1.0f;                         ///< 1 is opaque
    float metallic = 0.0f;                        ///< 0 dielectric, 1 metal
    float roughness = 0.85f;                      ///< 0 mirror-smooth, 1 fully rough
    /// Both sides of each triangle are surface, as for open shells (sets not declared closed); false: only the
    /// front side, as for closed solids.
    bool doubleSided = false;
    /// The image on meshes with texture coordinates; it replaces the base colour (the opacity stays). Null: none.
    /// The same pointer as in Scene::textures.
    std::shared_ptr<Texture const> texture;
    std::string name; ///< the style's name, "IfcSurfaceStyle #12" when it has none, "unstyled" without a style
};

/// The material of a library material, its surface-style values mapped onto glTF's metallic-roughness model the
/// way IFC viewers commonly do:
/// - base colour: the diffuse colour when the material has one, else the surface colour; opacity as given (1 when
///   absent, 0.5 for glass without one); both clamped to [0, 1], a NaN becoming the default;
/// - METAL: metallic 1; MIRROR: metallic 1, roughness 0.05; GLASS: roughness 0.05; MATT and FLAT: roughness 1;
/// - otherwise metallic 0 and the roughness of the specular highlight, read as a Phong exponent n: sqrt(2 / (n + 2))
///   (METAL takes it too), or without one 0.4 (PLASTIC), 0.5 (PHONG, BLINN, STRAUSS, PHYSICAL), 0.85 (not defined).
/// The name is the material's; single-sided, no texture.
ZETSCENE_EXPORT Material metallicRoughness(generate::draw::Material const& material);

/// The steps a face set goes through on its way to a mesh, for the times of `MeshInfo`.
enum class MeshStage : std::size_t {
    map,        ///< IFC lists into the library's face set
    convert,    ///< TriangulatedFaceSetOpenGL::createFromFaceSet, for triangulated sets
    normals,    ///< calculateNormals, for sets without normals
    tessellate, ///< Tesselator::tesselate, for polygonal sets
    pack,       ///< meshOf: checks, zero-area triangles left out, 32-bit floats
    draw        ///< handed on (the host's own stage; the scene never adds to it)
};

/// Number of mesh stages.
inline constexpr std::size_t meshStageCount = 6;

/// The short name of a mesh stage: "map", "convert", "normals", "tessellate", "pack", "draw".
ZETSCENE_EXPORT char const* meshStageName(MeshStage stage);

/// Wall-clock time per mesh stage, summed over what was added.
struct ZETSCENE_EXPORT StageTimes {
    std::array<double, meshStageCount> milliseconds{}; ///< per stage
    std::array<bool, meshStageCount> ran{};            ///< whether the stage ran at all

    /// Adds one run of `stage`.
    void add(MeshStage stage, double ms);
    /// Adds every stage of `other`.
    StageTimes& operator+=(StageTimes const& other);
};

/// One face set of the file made ready once, in its own coordinates, for every item that shows it.
struct MeshInfo {
    /// The triangles; null when the set gives nothing to draw (every triangle left out, or no faces).
    std::shared_ptr<Mesh const> mesh;
    /// "IFCEXTRUDEDAREASOLID #12", or "IfcTriangulatedFaceSet #12" / "IfcPolygonalFaceSet #12": what it was made of.
    std::string source;
    /// The point of the set's own coordinates (the file's length unit) that is the mesh's origin: the middle of its
    /// bounds, so that the 32-bit positions keep their detail however far the set lies from its own origin. The
    /// instances' matrices include the move back.
    math::_3d::Point origin;
    /// Whether its texture coordinates were kept: false when its texture could not be shown (it shows its colour).
    bool textured = true;
    /// Per stage.
    StageTimes times;
    /// What the packing left out.
    MeshStats stats;
    /// What was repaired or left out on the way, and the library's reports ("report: ...").
    std::vector<std::string> notes;
};

/// Whether an instance is drawn.
enum class InstanceStatus : std::uint8_t {
    drawn,         ///< placed: its mesh is drawn with its matrix
    nothingToDraw, ///< its face set gave no triangles
    notPlaceable   ///< its matrix is singular or not finite
};

/// One use of a mesh by a product: one geometry item of the file.
struct Instance {
    std::uint32_t product = 0;  ///< index in Scene::products
    std::uint32_t mesh = 0;     ///< index in Scene::meshes
    std::uint32_t material = 0; ///< index in Scene::materials
    /// Mesh coordinates → world coordinates in metres, origin shift included: rows of the 3×3 part and the
    /// translation, as math::_3d::Matrix keeps them. See columnMajor for glTF's and NumPy's 4×4 layout.
    math::_3d::Matrix world;
    /// Drawn, or why not.
    InstanceStatus status = InstanceStatus::drawn;
};

/// `m` as a 4×4 matrix, column after column (glTF's node matrix; `.reshape(4, 4).T` in NumPy gives rows).
ZETSCENE_EXPORT std::array<double, 16> columnMajor(math::_3d::Matrix const& m);

/// An object of the file: a product with geometry, or an object of the spatial structure or an aggregate that
/// products hang under.
struct Product {
    /// Express id: the number of its instance in the file (#1234).
    std::uint64_t expressId = 0;
    /// Its entity's name as the file spells it, upper case: "IFCWALL".
    std::string ifcClass;
    /// GlobalId as the file gives it (22 characters in IFC's base 64); empty when the file has none.
    std::string globalId;
    /// Name, decoded; empty when absent.
    std::string name;
    /// ObjectType, decoded; empty when absent or for type objects, which have none.
    std::string objectType;
    /// The object it hangs under: its whole in an IfcRelAggregates, else the spatial element that contains it
    /// (IfcRelContainedInSpatialStructure), else the project; index in Scene::products. Absent for the project
    /// and, when the file has no project, for objects without either relation.
    std::optional<std::uint32_t> parent;
    /// A type object (IfcTypeProduct) drawn at its mapping origin: no placed product uses its maps.
    bool isType = false;
    /// Its instances are instances[firstInstance, firstInstance + instanceCount); none for an object of the
    /// structure without geometry of its own.
    std::uint32_t firstInstance = 0;
    std::uint32_t instanceCount = 0; ///< see firstInstance
    /// Its property sets and quantities (indices in Scene::propertySets), when SceneOptions::properties asked.
    std::vector<std::uint32_t> propertySets;
};

/// One value of a property: absent ($ or IfcLogical UNKNOWN), a boolean, an integer, a number or a text
/// (labels, identifiers, texts, enumerations).
using PropertyValue = std::variant<std::monostate, bool, std::int64_t, double, std::string>;

/// One property or quantity.
struct Property {
    /// What it holds.
    enum class Kind : std::uint8_t {
        single,     ///< IfcPropertySingleValue: one value (NominalValue)
        enumerated, ///< IfcPropertyEnumeratedValue: the values chosen (EnumerationValues)
        list,       ///< IfcPropertyListValue: a list (ListValues)
        quantity,   ///< a quantity of an IfcElementQuantity (IfcQuantityLength, Area, Volume, Count, Weight, Time)
        /// IfcPropertyBoundedValue: values are the lower bound, the upper bound and, where the file has one (IFC4),
        /// the set point; an absent bound is std::monostate
        bounded,
        /// IfcPropertyTableValue: values are the defining values, `definedValues` the values they define, pair by
        /// pair
        table,
        /// IfcPropertyReferenceValue: `valueType` is the class of what it references ("IFCMATERIAL",
        /// "IFCPERSON", "IFCCLASSIFICATIONREFERENCE", ...), `referenceId` its instance, values its name or
        /// identification as a text (none when it has neither)
        reference,
        /// IfcComplexProperty: `valueType` is its UsageName, `parts` the properties it holds
        complex
    };
    Kind kind = Kind::single; ///< see Kind
    std::string name;         ///< Name, decoded
    /// The value type as the file names it: "IFCLABEL", "IFCBOOLEAN", ... (the first typed value's; a table's from
    /// its defining values); for a quantity its entity, "IFCQUANTITYLENGTH"; see Kind for the others.
    std::string valueType;
    /// One value for single values and quantities; any number for enumerated and list values; see Kind for the
    /// others.
    std::vector<PropertyValue> values;
    std::vector<PropertyValue> definedValues; ///< a table's DefinedValues; empty for other kinds
    std::uint64_t referenceId = 0;            ///< a reference's instance; 0 for other kinds or a reference to none
    /// A complex property's properties, in file order (nested complex properties 8 deep at most; deeper ones and
    /// kinds not read are left out); empty for other kinds.
    std::vector<Property> parts;
};

/// An IfcPropertySet or IfcElementQuantity, shared by every product it is related to: by IfcRelDefinesByProperties,
/// or through the product's type (IfcRelDefinesByType, the type's HasPropertySets). Where a product has a set of
/// its own by the name of one of its type's, the two are one set: the type's properties with the product's in place
/// of those of the same name, then the product's others; it carries the product's set's instance, GlobalId and name
/// (`typeSetId` the type's), shared by the products with the same two sets.
struct PropertySet {
    std::uint64_t expressId = 0;      ///< its instance
    std::string globalId;             ///< its GlobalId
    std::string name;                 ///< Name, e.g. "Pset_WallCommon"
    bool quantities = false;          ///< an IfcElementQuantity
    std::vector<Property> properties; ///< in file order; kinds not read are left out
    std::uint64_t typeSetId = 0;      ///< the type's set merged into it; 0 when none is
};

/// Where the model stands on a map (IfcMapConversion to an IfcProjectedCRS): a point (x, y, z) of the model's
/// world, in the project's length unit, lies at eastings + scale * (a x - b y), northings + scale * (b x + a y),
/// orthogonal height + scale * z, with a = xAxisAbscissa, b = xAxisOrdinate normalised.
struct Georeference {
    std::uint64_t mapConversionId = 0; ///< the IfcMapConversion
    double eastings = 0;               ///< Eastings, in the map's unit
    double northings = 0;              ///< Northings
    double orthogonalHeight = 0;       ///< OrthogonalHeight
    double xAxisAbscissa = 1;          ///< XAxisAbscissa: 1 when absent
    double xAxisOrdinate = 0;          ///< XAxisOrdinate: 0 when absent
    double scale = 1;                  ///< Scale: 1 when absent
    std::uint64_t crsId = 0;           ///< the IfcProjectedCRS; 0 when the target is no such instance
    std::string crsName;               ///< its Name, e.g. "EPSG:25832"
    std::string crsDescription;        ///< Description
    std::string geodeticDatum;         ///< GeodeticDatum
    std::string verticalDatum;         ///< VerticalDatum
    std::string mapProjection;         ///< MapProjection
    std::string mapZone;               ///< MapZone
    std::string mapUnit;               ///< the name of MapUnit's IfcSIUnit ("METRE"), or of a conversion-based unit
    /// Read from the property sets ePset_MapConversion and ePset_ProjectedCRS (IFC2X3 has no IfcMapConversion;
    /// buildingSMART's convention puts its attributes there, on the site): mapConversionId and crsId are then
    /// those sets, and mapUnit the text the set gives.
    bool fromPropertySets = false;
};

/// How many of what.
struct SceneCounts {
    std::uint64_t bytes = 0;                 ///< of the file
    std::size_t productsWithGeometry = 0;    ///< products with at least one item
    std::size_t items = 0;                   ///< instances, drawn or not
    std::size_t faceSets = 0;                ///< face sets the reader gave
    std::size_t drawnInstances = 0;          ///< instances drawn
    std::size_t triangles = 0;               ///< of every drawn instance
    std::size_t vertices = 0;                ///< likewise
    std::size_t degenerateTriangles = 0;     ///< of zero area, left out of the meshes
    std::array<std::size_t, 6> styleSources{}; ///< items per ifc::StyleSource
    std::size_t colourMaps = 0;              ///< face sets with colours per face
    std::size_t textures = 0;                ///< textures the file's maps apply
};

/// Wall-clock milliseconds of each stage.
struct SceneTimes {
    double read = 0;    ///< reading (0 for a buffer)
    double parse = 0;   ///< parsing
    double extract = 0; ///< extracting
    double prepare = 0; ///< preparing every mesh
    double place = 0;   ///< placing every item
};

/// An IFC file as a scene: what to draw, where, how it looks, and what it is.
struct Scene {
    std::string schema;                       ///< FILE_SCHEMA's first name, e.g. "IFC4"
    double lengthUnitInMetres = 1.0;          ///< the project's length unit
    std::string lengthUnitName = "METRE";     ///< as the file names it
    /// The move from the file's world (in metres) to the scene's, added to every matrix: whole metres, zero for a
    /// model whose middle lies within largestUnshiftedOffset of the origin. A point of the scene minus this is
    /// where it lies in the file (times 1 / lengthUnitInMetres in the file's unit).
    math::_3d::Vector originShift;
    /// When the file has an IfcMapConversion (or, failing that, an ePset_MapConversion property set)
    std::optional<Georeference> georeference;
    std::vector<MeshInfo> meshes;             ///< each face set the items show, once, in order of first use
    std::vector<Material> materials;          ///< each appearance items use, once, in order of first use
    std::vector<std::shared_ptr<Texture const>> textures; ///< each texture shown, decoded once
    std::vector<Product> products;            ///< products with geometry in file order, then the structure above them
    std::vector<Instance> instances;          ///< every item of every product, product after product
    std::vector<PropertySet> propertySets;    ///< when SceneOptions::properties asked
    std::vector<ifc::Diagnostic> diagnostics; ///< what the file holds that could not be used as it stands
    /// Items not drawn, as (upper-case type, count), sorted by type.
    std::vector<std::pair<std::string, std::uint64_t>> skippedItemTypes;
    /// Products with a representation that the class filters (SceneOptions::extract's excludedClasses,
    /// includedClasses) left out, as (upper-case type, count), sorted by type.
    std::vector<std::pair<std::string, std::uint64_t>> leftOutByClass;
    SceneCounts counts; ///< how many of what
    SceneTimes times;   ///< how long

    /// The chain of objects above product `index`, the outermost (the project) first, not the product itself.
    [[nodiscard]] ZETSCENE_EXPORT std::vector<std::uint32_t> containers(std::uint32_t index) const;
    /// The instances of product `index`.
    [[nodiscard]] std::span<Instance const> instancesOf(std::uint32_t index) const
    {
        return std::span<Instance const>(instances).subspan(products[index].firstInstance,
                                                            products[index].instanceCount);
    }
};

/// How a conversion ended.
enum class SceneStatus : std::uint8_t {
    ok,               ///< the scene is there
    unreadable,       ///< the file could not be read (missing, not a file, a read error)
    malformed,        ///< not well-formed STEP text (see SceneResult::stepError)
    cancelled,        ///< the progress callback answered false
    overMemoryBudget, ///< SceneOptions::memoryBudgetBytes would be exceeded
    outOfMemory       ///< an allocation failed
};

/// What openScene answers.
struct SceneResult {
    SceneStatus status = SceneStatus::ok; ///< how it ended
    std::optional<Scene> scene;           ///< present exactly when status is ok
    /// Why it failed, one line ("cancelled while preparing", "out of memory while preparing face set 3 of 40",
    /// "no such file", "line 12, entity #5: ..."); empty when ok.
    std::string message;
    /// For malformed input: where and what (line, entity, reason).
    std::optional<ifc::StepError> stepError;
    /// For malformed input: the type of the entity stepError names, as the text spells it ("IFCWALL"), when the
    /// text shows it; empty otherwise.
    std::string stepErrorEntityType;
    /// The stage it ended in (for ok: placing).
    Stage stage = Stage::reading;
};

/// A model whose placements centre farther than this (metres) from the origin is moved to it, by whole metres:
/// far out, 32-bit floats lose the detail of a building.
inline constexpr double largestUnshiftedOffset = 1000.0;

/// Reads, parses and converts the IFC file at `path` (IFC2X3, IFC4, IFC4X3). Never throws for faults of the file
/// or for running out of memory: see SceneResult. Image textures are read relative to the file's folder unless
/// options.extract.textureDirectory names another. ZetDraw's assertion reports made while the meshes are prepared
/// go into the meshes' notes: for that time the process-wide handler of zet::assert::Assert is replaced (and then
/// restored), so two conversions running at once in one process may each miss reports of the other's time (never
/// geometry); run them in processes of their own where every report counts.
[[nodiscard]] ZETSCENE_EXPORT SceneResult openScene(std::filesystem::path const& path,
                                                    SceneOptions const& options = {});

/// As openScene for the bytes of a file in memory (a browser or a script hands them over); they are copied once,
/// since the parsed file keeps its texts in its own buffer. Image files are read only when
/// options.extract.textureDirectory names a folder. The scene is the one openScene gives for a file of these bytes.
[[nodiscard]] ZETSCENE_EXPORT SceneResult openSceneFromMemory(std::span<char const> bytes,
                                                              SceneOptions const& options = {});

} // namespace zet::scene
