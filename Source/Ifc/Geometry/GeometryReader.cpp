/*
 * Looks up the reader function for a representation item or a profile by its type and keeps what
 * the readers give. The constructor turns the type names of the two tables into the type numbers
 * of the file at hand. geometriesOf then calls mesh, checks the points, has appendRecords store
 * them and remembers the record indices under the item's position. The readers get the
 * GeometryReader itself, so they can come back to mesh and profile for operands and nested
 * profiles; both share one depth counter. Call setLengthUnit before the first read, since records
 * already kept are not cut again.
 */
#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Ifc/Model/LengthUnitPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

namespace zet::ifc::geometry {

namespace {

// Every kind of item read, by IFC type name. A subtype that reads as its supertype is listed with its reader. Sized
// by its lines, so that adding a kind is adding a line.
constexpr auto itemKinds = std::to_array<std::pair<std::string_view, ItemReader>>({
    {"IFCADVANCEDBREP", readFacetedBrep},
    {"IFCADVANCEDBREPWITHVOIDS", readFacetedBrepWithVoids},
    {"IFCFACEBASEDSURFACEMODEL", readFaceBasedSurfaceModel},
    {"IFCFACETEDBREP", readFacetedBrep},
    {"IFCFACETEDBREPWITHVOIDS", readFacetedBrepWithVoids},
    {"IFCSHELLBASEDSURFACEMODEL", readShellBasedSurfaceModel},
    {"IFCFACE", readFaceItem},
    {"IFCFACESURFACE", readFaceItem},
    {"IFCADVANCEDFACE", readFaceItem},
    {"IFCCONNECTEDFACESET", readConnectedFaceSetItem},
    {"IFCCLOSEDSHELL", readConnectedFaceSetItem},
    {"IFCOPENSHELL", readConnectedFaceSetItem},
    {"IFCBOOLEANCLIPPINGRESULT", readBooleanResult},
    {"IFCBOOLEANRESULT", readBooleanResult},
    {"IFCEXTRUDEDAREASOLID", readExtrudedAreaSolid},
    {"IFCEXTRUDEDAREASOLIDTAPERED", readExtrudedAreaSolidTapered},
    {"IFCREVOLVEDAREASOLID", readRevolvedAreaSolid},
    {"IFCREVOLVEDAREASOLIDTAPERED", readRevolvedAreaSolidTapered},
    {"IFCCSGSOLID", readCsgSolid},
    {"IFCBLOCK", readBlock},
    {"IFCRECTANGULARPYRAMID", readRectangularPyramid},
    {"IFCRIGHTCIRCULARCYLINDER", readRightCircularCylinder},
    {"IFCRIGHTCIRCULARCONE", readRightCircularCone},
    {"IFCSPHERE", readSphere},
    {"IFCSECTIONEDSOLIDHORIZONTAL", readSectionedSolidHorizontal},
    {"IFCDIRECTRIXCURVESWEPTAREASOLID", readDirectrixCurveSweptAreaSolid},
    {"IFCFIXEDREFERENCESWEPTAREASOLID", readFixedReferenceSweptAreaSolid},
    {"IFCSURFACECURVESWEPTAREASOLID", readSurfaceCurveSweptAreaSolid},
    {"IFCSWEPTDISKSOLID", readSweptDiskSolid},
    {"IFCSWEPTDISKSOLIDPOLYGONAL", readSweptDiskSolid},
});

// Every kind of profile read, by IFC type name.
constexpr std::array<std::pair<std::string_view, ProfileReader>, 18> profileKinds{{
    {"IFCARBITRARYCLOSEDPROFILEDEF", readArbitraryClosedProfile},
    {"IFCARBITRARYPROFILEDEFWITHVOIDS", readArbitraryProfileWithVoids},
    {"IFCRECTANGLEPROFILEDEF", readRectangleProfile},
    {"IFCROUNDEDRECTANGLEPROFILEDEF", readRoundedRectangleProfile},
    {"IFCRECTANGLEHOLLOWPROFILEDEF", readRectangleHollowProfile},
    {"IFCCIRCLEPROFILEDEF", readCircleProfile},
    {"IFCCIRCLEHOLLOWPROFILEDEF", readCircleHollowProfile},
    {"IFCELLIPSEPROFILEDEF", readEllipseProfile},
    {"IFCISHAPEPROFILEDEF", readIShapeProfile},
    {"IFCASYMMETRICISHAPEPROFILEDEF", readAsymmetricIShapeProfile},
    {"IFCLSHAPEPROFILEDEF", readLShapeProfile},
    {"IFCTSHAPEPROFILEDEF", readTShapeProfile},
    {"IFCUSHAPEPROFILEDEF", readUShapeProfile},
    {"IFCCSHAPEPROFILEDEF", readCShapeProfile},
    {"IFCZSHAPEPROFILEDEF", readZShapeProfile},
    {"IFCCOMPOSITEPROFILEDEF", readCompositeProfile},
    {"IFCDERIVEDPROFILEDEF", readDerivedProfile},
    {"IFCMIRROREDPROFILEDEF", readDerivedProfile},
}};

} // namespace

// The chord deviation is first taken as if the file's unit were the metre, until setLengthUnit
// converts it. The plane-angle unit is passed on to curves_, which works because planeAngleUnit_
// is declared before curves_ in the class: members are initialised in that order, whatever the
// order written here.
GeometryReader::GeometryReader(ExtractContext const& context, PlacementResolver& placements,
                               std::vector<FaceSetGeometry>& geometries, GeometryOptions const& options)
    : context_(context), placements_(placements), geometries_(geometries), options_(options),
      discretization_(options.discretization ? *options.discretization
                                             : math::CurveDiscretization(options.maxChordDeviationMetres,
                                                                         options.minSegments, options.maxSegments)),
      planeAngleUnit_(projectPlaneAngleUnit(context)), curves_(context, placements, planeAngleUnit_)
{
    // The names are looked up once per file, so that each later dispatch is a search by number. A
    // name for which the file has no type number gets no entry.
    for (auto const& [name, read] : itemKinds) {
        if (auto const type = context.file.typeNumber(name)) {
            itemReaders_.emplace(*type, read);
        }
    }
    for (auto const& [name, read] : profileKinds) {
        if (auto const type = context.file.typeNumber(name)) {
            profileReaders_.emplace(*type, read);
        }
    }
}

// The allowed deviation is a length in metres, so dividing by metres per unit gives it in file
// units: 0.002 m in a file in millimetres (0.001) becomes 2 units. A discretization set in the
// options wins over the chord rule. A zero, negative, infinite or NaN unit leaves the present rule
// as it is.
void GeometryReader::setLengthUnit(double metres)
{
    if (!options_.discretization && metres > 0 && std::isfinite(metres)) {
        discretization_ = math::CurveDiscretization(options_.maxChordDeviationMetres / metres, options_.minSegments,
                                                    options_.maxSegments);
    }
}

double GeometryReader::precision()
{
    // Worked out once and kept, so a later change of the context's metres would not show in the
    // result.
    if (!precision_) {
        // IfcGeometricRepresentationContext(ContextIdentifier, ContextType, CoordinateSpaceDimension, Precision, ...)
        double found = 1e-5;
        if (auto const type = context_.file.typeNumber("IFCGEOMETRICREPRESENTATIONCONTEXT")) {
            for (Entity const& entity : context_.file.entities) {
                // Attributes count from 0, so 3 is Precision, the fourth. Complex instances are
                // passed over, and a missing, non-positive or non-finite value moves the search on
                // to the next context.
                Value const* const value = entity.type == *type && !entity.complex ? context_.attribute(entity, 3)
                                                                                   : nullptr;
                std::optional<double> const precision = value != nullptr ? context_.number(*value) : std::nullopt;
                if (precision && *precision > 0 && std::isfinite(*precision)) {
                    found = *precision;
                    break;
                }
            }
        }
        // A centimetre in file units: 0.01 / 0.001 = 10 in a file in millimetres. A file there
        // that gives 50 is held to 10, so that a coarse Precision cannot merge points far apart.
        double const centimetre = context_.metres > 0 ? 0.01 / context_.metres : 0.01;
        precision_ = std::min(found, centimetre);
    }
    return *precision_;
}

bool GeometryReader::handles(Entity const& item) const
{
    // Face sets that mesh reads through faceSets_ are not in this table, so the answer for them is
    // false although mesh can give them.
    return !item.complex && itemReaders_.contains(item.type);
}

std::span<std::uint32_t const> GeometryReader::geometriesOf(Entity const& item)
{
    auto const key = context_.position(item);
    // An item that gave nothing is kept too, with an empty list, so that it is neither read nor
    // reported a second time.
    if (std::vector<std::uint32_t> const* const cached = records_.find(key)) {
        return *cached;
    }
    std::vector<std::uint32_t> records;
    // The running count is set aside while this item is read, so that mended_ then holds the mends
    // of this item alone, those of operands read through mesh included. Adding `before` back
    // afterwards keeps the total right for takeMended.
    MendReport const before = std::exchange(mended_, MendReport{});
    std::optional<Mesh> m = mesh(item);
    if (mended_.shells != 0) {
        itemMended_.emplace(key, mended_);
    }
    mended_ += before;
    // Finite numbers of the file can still overflow on the way (a huge depth, a huge radius placed far away), or
    // once scaled to metres.
    if (m && !std::all_of(m->points.begin(), m->points.end(),
                          [&](Vector3 const& p) { return context_.finiteInMetres(p); })) {
        context_.report(item, "the item's points are not finite numbers once scaled to metres: left out");
        m.reset();
    }
    // A failed read, points that overflowed and a mesh without faces all end in the same report on
    // the item.
    if (m && m->faceCount() != 0) {
        records = appendRecords(*m, item.id, context_.typeName(item), geometries_);
    } else {
        // The reasons were reported where they arose, perhaps on an instance deep inside; this names the item.
        context_.report(item, "the " + context_.shownTypeName(item) + " gives no geometry: not drawn");
    }
    // Looked up again after the insert because the span must refer to the list held by the table;
    // the local one has been moved from and ends with this call.
    records_.insert(key, std::move(records));
    return *records_.find(key);
}

MendReport GeometryReader::mendedOf(Entity const& item) const
{
    // Only items with mended shells have an entry, so an item not yet read gives zero counts as
    // well.
    auto const it = itemMended_.find(context_.position(item));
    return it != itemMended_.end() ? it->second : MendReport{};
}

std::optional<Mesh> GeometryReader::mesh(Entity const& item)
{
    // A complex instance is treated as having no reader, whatever its type number says.
    auto const it = item.complex ? itemReaders_.end() : itemReaders_.find(item.type);
    // Tried only when the table has no reader for the type. Without a source from setFaceSets, a
    // face set falls through to the report below.
    if (it == itemReaders_.end() && faceSets_ && !item.complex &&
        (item.type == context_.types.triangulatedFaceSet || item.type == context_.types.polygonalFaceSet)) {
        std::optional<Mesh> set = faceSets_(item);
        if (set) {
            // Closed as its edges say: a set the file calls closed may not be, and the booleans need it to be.
            mergeEqualPoints(*set);
            set->closed = edgesPairUp(*set);
        }
        return set;
    }
    if (it == itemReaders_.end()) {
        context_.report(item, "a representation item of type " + context_.shownTypeName(item) +
                                  " cannot be read here: left out");
        return std::nullopt;
    }
    // The limit also ends items that refer back to themselves, which would otherwise recurse
    // without end. With a maxDepth of 2, an item and its operand are read and an operand of that
    // operand is refused.
    if (depth_ >= options_.maxDepth) {
        context_.report(item, "items are nested deeper than " + std::to_string(options_.maxDepth) + ": left out");
        return std::nullopt;
    }
    // The returns above come before the count goes up, so each increase is matched by the decrease
    // after the reader returns.
    ++depth_;
    std::optional<Mesh> result = it->second(*this, item);
    --depth_;
    return result;
}

// Works as mesh does, with its own table but without a cache: each call reads the profile again.
std::optional<Profile> GeometryReader::profile(Entity const& profileDef)
{
    auto const it = profileDef.complex ? profileReaders_.end() : profileReaders_.find(profileDef.type);
    if (it == profileReaders_.end()) {
        context_.report(profileDef, "a profile of type " + context_.shownTypeName(profileDef) + " cannot be read here");
        return std::nullopt;
    }
    // The same counter as in mesh, so a profile inside an item starts at the depth the item has
    // reached.
    if (depth_ >= options_.maxDepth) {
        context_.report(profileDef, "profiles are nested deeper than " + std::to_string(options_.maxDepth));
        return std::nullopt;
    }
    ++depth_;
    std::optional<Profile> result = it->second(*this, profileDef);
    --depth_;
    // Checked here, after the reader, so that one test covers every kind of profile in the table.
    if (result && !holdsItsShape(*result)) {
        // Dimensions far apart (a wall thickness of 1 in a length of 1E10) merge corners within the coordinates'
        // precision, leaving a loop of fewer than three points or of no area.
        context_.report(profileDef, "its dimensions are too far apart to be told apart at the coordinates' "
                                    "precision: a loop collapses; the profile is left out");
        return std::nullopt;
    }
    return result;
}

} // namespace zet::ifc::geometry
