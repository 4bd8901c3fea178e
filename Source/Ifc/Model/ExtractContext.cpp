/*
 * Provides what the readers of a STEP file share: the file's type numbers looked up once, its
 * release, checked access to attributes and a list of diagnostics without repeats. Attribute
 * access goes through attribute, which checks the index, and the other readers build on it.
 * Unusable input gives a null pointer, an empty result or false. Of the readers, only referenced
 * and referencedBy report a problem themselves; after the others it is up to the caller to do so.
 */
#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Step/StepString.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace zet::ifc {

namespace {

// A type the file has no number for becomes absentType, so the members of IfcTypes are plain
// numbers that can be compared with an entity's type without a further check.
std::uint32_t typeOf(StepFile const& file, std::string_view name)
{
    return file.typeNumber(name).value_or(absentType);
}

} // namespace

// Looks each name up once, so that later tests compare numbers instead of strings. The numbers
// come from this file and mean nothing for another one. Each stands for exactly one class:
// conversionBasedUnit does not cover conversionBasedUnitWithOffset, so code that accepts both must
// name both.
IfcTypes::IfcTypes(StepFile const& file)
    : project(typeOf(file, "IFCPROJECT")), projectLibrary(typeOf(file, "IFCPROJECTLIBRARY")),
      unitAssignment(typeOf(file, "IFCUNITASSIGNMENT")), siUnit(typeOf(file, "IFCSIUNIT")),
      conversionBasedUnit(typeOf(file, "IFCCONVERSIONBASEDUNIT")),
      conversionBasedUnitWithOffset(typeOf(file, "IFCCONVERSIONBASEDUNITWITHOFFSET")),
      measureWithUnit(typeOf(file, "IFCMEASUREWITHUNIT")),
      productDefinitionShape(typeOf(file, "IFCPRODUCTDEFINITIONSHAPE")),
      shapeRepresentation(typeOf(file, "IFCSHAPEREPRESENTATION")), localPlacement(typeOf(file, "IFCLOCALPLACEMENT")),
      axis2Placement3D(typeOf(file, "IFCAXIS2PLACEMENT3D")), axis2Placement2D(typeOf(file, "IFCAXIS2PLACEMENT2D")),
      cartesianPoint(typeOf(file, "IFCCARTESIANPOINT")), direction(typeOf(file, "IFCDIRECTION")),
      mappedItem(typeOf(file, "IFCMAPPEDITEM")), representationMap(typeOf(file, "IFCREPRESENTATIONMAP")),
      transformationOperator3D(typeOf(file, "IFCCARTESIANTRANSFORMATIONOPERATOR3D")),
      transformationOperator3DnonUniform(typeOf(file, "IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM")),
      triangulatedFaceSet(typeOf(file, "IFCTRIANGULATEDFACESET")),
      triangulatedIrregularNetwork(typeOf(file, "IFCTRIANGULATEDIRREGULARNETWORK")),
      polygonalFaceSet(typeOf(file, "IFCPOLYGONALFACESET")),
      indexedPolygonalFace(typeOf(file, "IFCINDEXEDPOLYGONALFACE")),
      indexedPolygonalFaceWithVoids(typeOf(file, "IFCINDEXEDPOLYGONALFACEWITHVOIDS")),
      cartesianPointList3D(typeOf(file, "IFCCARTESIANPOINTLIST3D")),
      indexedTriangleTextureMap(typeOf(file, "IFCINDEXEDTRIANGLETEXTUREMAP")),
      textureVertexList(typeOf(file, "IFCTEXTUREVERTEXLIST")), imageTexture(typeOf(file, "IFCIMAGETEXTURE")),
      styledItem(typeOf(file, "IFCSTYLEDITEM")),
      presentationStyleAssignment(typeOf(file, "IFCPRESENTATIONSTYLEASSIGNMENT")),
      surfaceStyle(typeOf(file, "IFCSURFACESTYLE")), surfaceStyleShading(typeOf(file, "IFCSURFACESTYLESHADING")),
      surfaceStyleRendering(typeOf(file, "IFCSURFACESTYLERENDERING")), colourRgb(typeOf(file, "IFCCOLOURRGB")),
      indexedPolygonalTextureMap(typeOf(file, "IFCINDEXEDPOLYGONALTEXTUREMAP")),
      textureCoordinateIndices(typeOf(file, "IFCTEXTURECOORDINATEINDICES")),
      textureCoordinateIndicesWithVoids(typeOf(file, "IFCTEXTURECOORDINATEINDICESWITHVOIDS")),
      blobTexture(typeOf(file, "IFCBLOBTEXTURE")), pixelTexture(typeOf(file, "IFCPIXELTEXTURE")),
      indexedColourMap(typeOf(file, "IFCINDEXEDCOLOURMAP")), colourRgbList(typeOf(file, "IFCCOLOURRGBLIST")),
      relAssociatesMaterial(typeOf(file, "IFCRELASSOCIATESMATERIAL")),
      relDefinesByType(typeOf(file, "IFCRELDEFINESBYTYPE")), material(typeOf(file, "IFCMATERIAL")),
      materialDefinitionRepresentation(typeOf(file, "IFCMATERIALDEFINITIONREPRESENTATION")),
      styledRepresentation(typeOf(file, "IFCSTYLEDREPRESENTATION")), materialLayer(typeOf(file, "IFCMATERIALLAYER")),
      materialLayerWithOffsets(typeOf(file, "IFCMATERIALLAYERWITHOFFSETS")),
      materialLayerSet(typeOf(file, "IFCMATERIALLAYERSET")),
      materialLayerSetUsage(typeOf(file, "IFCMATERIALLAYERSETUSAGE")), materialList(typeOf(file, "IFCMATERIALLIST")),
      materialConstituent(typeOf(file, "IFCMATERIALCONSTITUENT")),
      materialConstituentSet(typeOf(file, "IFCMATERIALCONSTITUENTSET")),
      materialProfile(typeOf(file, "IFCMATERIALPROFILE")),
      materialProfileWithOffsets(typeOf(file, "IFCMATERIALPROFILEWITHOFFSETS")),
      materialProfileSet(typeOf(file, "IFCMATERIALPROFILESET")),
      materialProfileSetUsage(typeOf(file, "IFCMATERIALPROFILESETUSAGE")),
      materialProfileSetUsageTapering(typeOf(file, "IFCMATERIALPROFILESETUSAGETAPERING"))
{}

// Goes by the start of the schema name, in any case, so suffixes do not matter: IFC4X3_ADD2 gives
// ifc4x3 and IFC2X2_FINAL gives ifc2x3. Anything else, including IFC4X1 and an empty or unknown
// name, is read as IFC4.
Schema schemaOf(StepFile const& file)
{
    std::string name = file.schema();
    for (char& c : name) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (name.starts_with("IFC4X3")) {
        return Schema::ifc4x3;
    }
    if (name.starts_with("IFC2X") || name.starts_with("IFC1")) {
        return Schema::ifc2x3;
    }
    return Schema::ifc4;
}

// The release and the type numbers are settled here, once for the whole extraction. The scale
// metres is not set here, so finiteInMetres goes by the value it has at the time of the call.
ExtractContext::ExtractContext(StepFile const& file_, std::vector<Diagnostic>& diagnostics_)
    : file(file_), types(file_), diagnostics(diagnostics_), schema(schemaOf(file_))
{}

void ExtractContext::report(Entity const& entity, std::string message) const
{
    report(Diagnostic{entity.id, entity.line, std::move(message)});
}

void ExtractContext::report(std::string message) const
{
    report(Diagnostic{0, 0, std::move(message)});
}

// Mixes the message's hash with the entity id, so that the same message about different entities
// gets different keys as a rule. The multiplication wraps, which is well defined for unsigned
// numbers. Keys may still collide, so report compares the diagnostics themselves.
std::uint64_t ExtractContext::keyOf(Diagnostic const& diagnostic)
{
    return std::hash<std::string>{}(diagnostic.message) ^ (diagnostic.entityId * 0x9E3779B97F4A7C15ULL);
}

// Appends a diagnostic unless this context has already reported the same message for the same
// entity; the line is not compared. Diagnostics that were in the list before the context was made
// are not known to reported_ and do not count as repeats.
void ExtractContext::report(Diagnostic diagnostic) const
{
    std::uint64_t const key = keyOf(diagnostic);
    auto const [first, last] = reported_.equal_range(key);
    for (auto it = first; it != last; ++it) {
        // reported_ stores positions rather than pointers, because the vector may move its
        // elements as it grows. The list must therefore not be reordered or shortened while the
        // context is in use.
        Diagnostic const& earlier = diagnostics[it->second];
        if (earlier.entityId == diagnostic.entityId && earlier.message == diagnostic.message) {
            return;
        }
    }
    // Must come before push_back: the size at this point is the index the new diagnostic is about
    // to get.
    reported_.emplace(key, diagnostics.size());
    diagnostics.push_back(std::move(diagnostic));
}

// Counts from 0 and returns null when the instance has fewer parameters. With firstParameter 100
// and three parameters, i = 2 gives values[102] and i = 3 gives null; without the test it would
// read a value that is not the entity's.
Value const* ExtractContext::attribute(Entity const& entity, std::size_t i) const
{
    if (i >= entity.parameterCount) {
        return nullptr;
    }
    return &file.values[entity.firstParameter + i];
}

// Treats a parameter that is not there like one written as null or derived, so callers need not
// tell short instances apart.
bool ExtractContext::isUnset(Entity const& entity, std::size_t i) const
{
    Value const* const value = attribute(entity, i);
    return value == nullptr || value->kind == ValueKind::null || value->kind == ValueKind::derived;
}

// With optional set, only an unset attribute is passed over in silence. One that is set but wrong
// is still reported by referencedBy.
Entity const* ExtractContext::referenced(Entity const& entity, std::size_t i,
                                         std::initializer_list<std::uint32_t> accepted, std::string_view what,
                                         bool optional) const
{
    if (isUnset(entity, i)) {
        if (!optional) {
            report(entity, std::string(what) + " is missing");
        }
        return nullptr;
    }
    // The dereference relies on the test above: isUnset is true whenever attribute returns null.
    return referencedBy(entity, *attribute(entity, i), accepted, what);
}

// Checks in turn that the value is a reference, that its target exists and that the target has an
// accepted type. The first failure is reported against owner, the entity holding the reference,
// and ends in null.
Entity const* ExtractContext::referencedBy(Entity const& owner, Value const& value,
                                           std::initializer_list<std::uint32_t> accepted, std::string_view what) const
{
    if (value.kind != ValueKind::reference) {
        report(owner, std::string(what) + " is not an instance reference");
        return nullptr;
    }
    Entity const* const target = file.find(value.reference());
    if (target == nullptr) {
        report(owner, std::string(what) + " refers to #" + std::to_string(value.reference()) +
                          ", which the file does not hold");
        return nullptr;
    }
    // An empty list accepts any type. Otherwise the type must match exactly, so callers have to
    // list the subtypes they can handle.
    if (accepted.size() != 0 && std::find(accepted.begin(), accepted.end(), target->type) == accepted.end()) {
        report(owner, std::string(what) + " refers to #" + std::to_string(target->id) + ", " +
                          (target->complex ? std::string("a complex instance") : shownTypeName(*target)) +
                          ", which is not of an expected type");
        return nullptr;
    }
    return target;
}

// Accepts an integer where a real is expected, so 3 and 3.0 read alike. Infinite values are not
// sifted out here; readVector does that itself.
std::optional<double> ExtractContext::number(Value const& value) const
{
    Value const& plain = file.unwrapped(value);
    if (plain.kind == ValueKind::real) {
        return plain.real();
    }
    if (plain.kind == ValueKind::integer) {
        return static_cast<double>(plain.integer());
    }
    return std::nullopt;
}

// A missing attribute and an empty list both give an empty span; isUnset tells them apart where it
// matters. The span refers to the file's values and must not outlive them.
std::span<Value const> ExtractContext::list(Entity const& entity, std::size_t i) const
{
    Value const* const value = attribute(entity, i);
    return value == nullptr ? std::span<Value const>{} : file.elements(*value);
}

std::string_view ExtractContext::enumeration(Entity const& entity, std::size_t i) const
{
    Value const* const value = attribute(entity, i);
    // The kind is tested on the value as it stands, without unwrapping as number and text do.
    if (value == nullptr || value->kind != ValueKind::enumeration) {
        return {};
    }
    return file.rawText(*value);
}

std::string ExtractContext::text(Entity const& entity, std::size_t i) const
{
    Value const* const value = attribute(entity, i);
    return value == nullptr ? std::string{} : file.text(file.unwrapped(*value));
}

// Reads minSize to three numbers and fills the rest with 0: with minSize 2, the list (1., 2.)
// gives (1, 2, 0).
bool ExtractContext::readVector(Value const& value, std::size_t minSize, Vector3& out) const
{
    auto const elements = file.elements(value);
    // The upper limit protects v, which has three places and is filled by index below.
    if (value.kind != ValueKind::list || elements.size() < minSize || elements.size() > 3) {
        return false;
    }
    Vector3 v{0, 0, 0};
    for (std::size_t k = 0; k < elements.size(); ++k) {
        auto const n = number(elements[k]);
        if (!n || !std::isfinite(*n)) {
            return false;
        }
        v[k] = *n;
    }
    // Written only after every element has been read, so a failed call leaves the caller's vector
    // as it was.
    out = v;
    return true;
}

bool ExtractContext::readVector(Entity const& entity, std::size_t i, std::size_t minSize, Vector3& out) const
{
    Value const* const value = attribute(entity, i);
    return value != nullptr && readVector(*value, minSize, out);
}

// Meant for messages. The name passes through shortenedText, so the result should not be compared
// with type names.
std::string ExtractContext::shownTypeName(Entity const& entity) const
{
    return shortenedText(typeName(entity));
}

// Tests the scaled values, because a finite coordinate can overflow when multiplied: 1e308 with
// metres at 1000 becomes infinite. NaN fails the test as well.
bool ExtractContext::finiteInMetres(Vector3 const& coordinates) const
{
    return std::isfinite(coordinates[0] * metres) && std::isfinite(coordinates[1] * metres) &&
           std::isfinite(coordinates[2] * metres);
}

} // namespace zet::ifc
