#pragma once

#include "Ifc/Model/TessellatedModel.h"
#include "Ifc/Model/Transform.h"
#include "Ifc/Step/StepFile.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zet::ifc {

/// A type number no instance has: the number of a type name the file never uses.
inline constexpr std::uint32_t absentType = std::numeric_limits<std::uint32_t>::max();

/// The numbers of the IFC types the extraction reads, looked up once so that type tests are integer compares.
struct IfcTypes {
    std::uint32_t project;                            ///< IFCPROJECT
    std::uint32_t projectLibrary;                     ///< IFCPROJECTLIBRARY
    std::uint32_t unitAssignment;                     ///< IFCUNITASSIGNMENT
    std::uint32_t siUnit;                             ///< IFCSIUNIT
    std::uint32_t conversionBasedUnit;                ///< IFCCONVERSIONBASEDUNIT
    std::uint32_t conversionBasedUnitWithOffset;      ///< IFCCONVERSIONBASEDUNITWITHOFFSET
    std::uint32_t measureWithUnit;                    ///< IFCMEASUREWITHUNIT
    std::uint32_t productDefinitionShape;             ///< IFCPRODUCTDEFINITIONSHAPE
    std::uint32_t shapeRepresentation;                ///< IFCSHAPEREPRESENTATION
    std::uint32_t localPlacement;                     ///< IFCLOCALPLACEMENT
    std::uint32_t axis2Placement3D;                   ///< IFCAXIS2PLACEMENT3D
    std::uint32_t axis2Placement2D;                   ///< IFCAXIS2PLACEMENT2D
    std::uint32_t cartesianPoint;                     ///< IFCCARTESIANPOINT
    std::uint32_t direction;                          ///< IFCDIRECTION
    std::uint32_t mappedItem;                         ///< IFCMAPPEDITEM
    std::uint32_t representationMap;                  ///< IFCREPRESENTATIONMAP
    std::uint32_t transformationOperator3D;           ///< IFCCARTESIANTRANSFORMATIONOPERATOR3D
    std::uint32_t transformationOperator3DnonUniform; ///< IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM
    std::uint32_t triangulatedFaceSet;                ///< IFCTRIANGULATEDFACESET
    std::uint32_t triangulatedIrregularNetwork;       ///< IFCTRIANGULATEDIRREGULARNETWORK
    std::uint32_t polygonalFaceSet;                   ///< IFCPOLYGONALFACESET
    std::uint32_t indexedPolygonalFace;               ///< IFCINDEXEDPOLYGONALFACE
    std::uint32_t indexedPolygonalFaceWithVoids;      ///< IFCINDEXEDPOLYGONALFACEWITHVOIDS
    std::uint32_t cartesianPointList3D;               ///< IFCCARTESIANPOINTLIST3D
    std::uint32_t indexedTriangleTextureMap;          ///< IFCINDEXEDTRIANGLETEXTUREMAP
    std::uint32_t textureVertexList;                  ///< IFCTEXTUREVERTEXLIST
    std::uint32_t imageTexture;                       ///< IFCIMAGETEXTURE
    std::uint32_t styledItem;                         ///< IFCSTYLEDITEM
    std::uint32_t presentationStyleAssignment;        ///< IFCPRESENTATIONSTYLEASSIGNMENT
    std::uint32_t surfaceStyle;                       ///< IFCSURFACESTYLE
    std::uint32_t surfaceStyleShading;                ///< IFCSURFACESTYLESHADING
    std::uint32_t surfaceStyleRendering;              ///< IFCSURFACESTYLERENDERING
    std::uint32_t colourRgb;                          ///< IFCCOLOURRGB
    std::uint32_t indexedPolygonalTextureMap;         ///< IFCINDEXEDPOLYGONALTEXTUREMAP
    std::uint32_t textureCoordinateIndices;           ///< IFCTEXTURECOORDINATEINDICES
    std::uint32_t textureCoordinateIndicesWithVoids;  ///< IFCTEXTURECOORDINATEINDICESWITHVOIDS
    std::uint32_t blobTexture;                        ///< IFCBLOBTEXTURE
    std::uint32_t pixelTexture;                       ///< IFCPIXELTEXTURE
    std::uint32_t indexedColourMap;                   ///< IFCINDEXEDCOLOURMAP
    std::uint32_t colourRgbList;                      ///< IFCCOLOURRGBLIST
    std::uint32_t relAssociatesMaterial;              ///< IFCRELASSOCIATESMATERIAL
    std::uint32_t relDefinesByType;                   ///< IFCRELDEFINESBYTYPE
    std::uint32_t material;                           ///< IFCMATERIAL
    std::uint32_t materialDefinitionRepresentation;   ///< IFCMATERIALDEFINITIONREPRESENTATION
    std::uint32_t styledRepresentation;               ///< IFCSTYLEDREPRESENTATION
    std::uint32_t materialLayer;                      ///< IFCMATERIALLAYER
    std::uint32_t materialLayerWithOffsets;           ///< IFCMATERIALLAYERWITHOFFSETS
    std::uint32_t materialLayerSet;                   ///< IFCMATERIALLAYERSET
    std::uint32_t materialLayerSetUsage;              ///< IFCMATERIALLAYERSETUSAGE
    std::uint32_t materialList;                       ///< IFCMATERIALLIST
    std::uint32_t materialConstituent;                ///< IFCMATERIALCONSTITUENT
    std::uint32_t materialConstituentSet;             ///< IFCMATERIALCONSTITUENTSET
    std::uint32_t materialProfile;                    ///< IFCMATERIALPROFILE
    std::uint32_t materialProfileWithOffsets;         ///< IFCMATERIALPROFILEWITHOFFSETS
    std::uint32_t materialProfileSet;                 ///< IFCMATERIALPROFILESET
    std::uint32_t materialProfileSetUsage;            ///< IFCMATERIALPROFILESETUSAGE
    std::uint32_t materialProfileSetUsageTapering;    ///< IFCMATERIALPROFILESETUSAGETAPERING

    /// Looks the names up in `file`.
    explicit IfcTypes(StepFile const& file);
};

/// The IFC release a file follows, from FILE_SCHEMA: where attribute orders differ, readers choose by it.
enum class Schema : std::uint8_t {
    ifc2x3, ///< IFC2X3 (also IFC2X2 and older)
    ifc4,   ///< IFC4 and its addenda
    ifc4x3  ///< IFC4X3 and its addenda
};

/// The schema FILE_SCHEMA names (IFC4 when it names none that is known).
[[nodiscard]] Schema schemaOf(StepFile const& file);

/// What every reader of the extraction shares: the file, the type numbers and the diagnostics, with checked access to
/// attributes. Nothing read from the file is trusted: a missing attribute, a dangling reference or a wrong type is
/// reported and answered with "absent".
class ExtractContext {
public:
    /// The parsed file.
    StepFile const& file;
    /// The type numbers of `file`.
    IfcTypes types;
    /// Where reports go.
    std::vector<Diagnostic>& diagnostics;
    /// The file's schema.
    Schema schema;
    /// Length of the file's length unit in metres; 1 until the extraction has read the project's unit. Readers keep
    /// out coordinates that are finite as written but not once scaled by it.
    double metres = 1.0;

    /// Reads against `file`, reporting into `diagnostics_`.
    ExtractContext(StepFile const& file_, std::vector<Diagnostic>& diagnostics_);

    /// Adds a diagnostic about `entity`, unless the same message about the same instance is listed already: a
    /// fault of a shared instance is told once, however many products reach it.
    void report(Entity const& entity, std::string message) const;
    /// Adds a diagnostic that concerns no instance, with the same rule.
    void report(std::string message) const;
    /// Adds `diagnostic` with the same rule (for merging the lists of several extractions).
    void report(Diagnostic diagnostic) const;
    /// The key under which report() looks for an earlier equal diagnostic (its message and instance).
    [[nodiscard]] static std::uint64_t keyOf(Diagnostic const& diagnostic);

    /// Position of `entity` in file.entities, a dense key for per-instance tables.
    [[nodiscard]] std::uint32_t position(Entity const& entity) const
    {
        return static_cast<std::uint32_t>(&entity - file.entities.data());
    }
    /// Attribute i of `entity`, or null when it has fewer attributes.
    [[nodiscard]] Value const* attribute(Entity const& entity, std::size_t i) const;
    /// True when attribute i is missing, `$` or `*`.
    [[nodiscard]] bool isUnset(Entity const& entity, std::size_t i) const;
    /// The instance attribute i refers to. Unset gives null, reported unless `optional`; a value that is no reference,
    /// a dangling reference or a target whose type is not among `accepted` (empty: any) gives null and a report.
    [[nodiscard]] Entity const* referenced(Entity const& entity, std::size_t i,
                                           std::initializer_list<std::uint32_t> accepted, std::string_view what,
                                           bool optional) const;
    /// The same check for a reference held in a list (`value` an element, described by `what`).
    [[nodiscard]] Entity const* referencedBy(Entity const& owner, Value const& value,
                                             std::initializer_list<std::uint32_t> accepted,
                                             std::string_view what) const;
    /// A 1-based index as the file writes it; 0 for anything that is no positive integer.
    [[nodiscard]] static std::uint64_t oneBasedIndex(Value const& value)
    {
        return value.kind == ValueKind::integer && value.integer() >= 1 ? static_cast<std::uint64_t>(value.integer())
                                                                        : 0;
    }
    /// A number: an integer or real, possibly typed (IFCLENGTHMEASURE(2.)); nothing for other values.
    [[nodiscard]] std::optional<double> number(Value const& value) const;
    /// The elements of attribute i when it is a list; empty otherwise.
    [[nodiscard]] std::span<Value const> list(Entity const& entity, std::size_t i) const;
    /// The name of an enumeration attribute, empty otherwise.
    [[nodiscard]] std::string_view enumeration(Entity const& entity, std::size_t i) const;
    /// Attribute i decoded when it is a string, empty otherwise.
    [[nodiscard]] std::string text(Entity const& entity, std::size_t i) const;
    /// Reads a list of `minSize` to 3 finite numbers into a point (missing coordinates 0); false when it is not one.
    [[nodiscard]] bool readVector(Value const& value, std::size_t minSize, Vector3& out) const;
    /// readVector of attribute i of `entity`; false as well when the entity has fewer attributes (`IFCDIRECTION()`).
    [[nodiscard]] bool readVector(Entity const& entity, std::size_t i, std::size_t minSize, Vector3& out) const;
    /// The upper-case type name of `entity`.
    [[nodiscard]] std::string_view typeName(Entity const& entity) const { return file.typeName(entity); }
    /// The type name as messages quote it: cut when long, since one instance may be named in many messages.
    [[nodiscard]] std::string shownTypeName(Entity const& entity) const;
    /// True when the coordinates are finite numbers once scaled to metres (by `metres`).
    [[nodiscard]] bool finiteInMetres(Vector3 const& coordinates) const;

private:
    /// Positions in `diagnostics` by keyOf, to find an equal one.
    mutable std::unordered_multimap<std::uint64_t, std::size_t> reported_;
};

} // namespace zet::ifc
