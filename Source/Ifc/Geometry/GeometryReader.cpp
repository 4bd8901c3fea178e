#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace zet::ifc::geometry {

namespace {

// Every kind of item read, by IFC type name. A subtype that reads as its supertype is listed with its reader.
constexpr std::array<std::pair<std::string_view, ItemReader>, 7> itemKinds{{
    {"IFCEXTRUDEDAREASOLID", readExtrudedAreaSolid},
    {"IFCSECTIONEDSOLIDHORIZONTAL", readSectionedSolidHorizontal},
    {"IFCDIRECTRIXCURVESWEPTAREASOLID", readDirectrixCurveSweptAreaSolid},
    {"IFCFIXEDREFERENCESWEPTAREASOLID", readFixedReferenceSweptAreaSolid},
    {"IFCSURFACECURVESWEPTAREASOLID", readSurfaceCurveSweptAreaSolid},
    {"IFCSWEPTDISKSOLID", readSweptDiskSolid},
    {"IFCSWEPTDISKSOLIDPOLYGONAL", readSweptDiskSolid},
}};

// Every kind of profile read, by IFC type name.
constexpr std::array<std::pair<std::string_view, ProfileReader>, 2> profileKinds{{
    {"IFCRECTANGLEPROFILEDEF", readRectangleProfile},
    {"IFCARBITRARYCLOSEDPROFILEDEF", readArbitraryClosedProfile},
}};

} // namespace

GeometryReader::GeometryReader(ExtractContext const& context, PlacementResolver& placements,
                               std::vector<FaceSetGeometry>& geometries, GeometryOptions const& options)
    : context_(context), placements_(placements), geometries_(geometries), options_(options),
      curves_(context, placements, planeAngleUnit_)
{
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
    // The unit is known once the readers above are set up; the curves measure angles in it.
    curves_.setPlaneAngleUnit(planeAngleUnit_);
}

bool GeometryReader::handles(Entity const& item) const
{
    return !item.complex && itemReaders_.contains(item.type);
}

std::span<std::uint32_t const> GeometryReader::geometriesOf(Entity const& item)
{
    auto const key = context_.position(item);
    if (auto const it = records_.find(key); it != records_.end()) {
        return it->second;
    }
    std::vector<std::uint32_t> records;
    if (std::optional<Mesh> const m = mesh(item); m && m->faceCount() != 0) {
        // Finite parameters can still build points beyond the doubles (a huge depth, a huge offset).
        auto const finite = [&](Vector3 const& p) { return context_.finiteInMetres(p); };
        if (std::all_of(m->points.begin(), m->points.end(), finite)) {
            records = appendRecords(*m, item.id, context_.typeName(item), geometries_);
        } else {
            context_.report(item, "the item's points are not all finite numbers once scaled to metres: left out");
        }
    }
    return records_.emplace(key, std::move(records)).first->second;
}

std::optional<Mesh> GeometryReader::mesh(Entity const& item)
{
    auto const it = item.complex ? itemReaders_.end() : itemReaders_.find(item.type);
    if (it == itemReaders_.end()) {
        context_.report(item, "a representation item of type " + context_.shownTypeName(item) +
                                  " cannot be read here: left out");
        return std::nullopt;
    }
    if (depth_ >= options_.maxDepth) {
        context_.report(item, "items are nested deeper than " + std::to_string(options_.maxDepth) + ": left out");
        return std::nullopt;
    }
    ++depth_;
    std::optional<Mesh> result = it->second(*this, item);
    --depth_;
    return result;
}

std::optional<Profile> GeometryReader::profile(Entity const& profileDef)
{
    auto const it = profileDef.complex ? profileReaders_.end() : profileReaders_.find(profileDef.type);
    if (it == profileReaders_.end()) {
        context_.report(profileDef, "a profile of type " + context_.shownTypeName(profileDef) + " cannot be read here");
        return std::nullopt;
    }
    if (depth_ >= options_.maxDepth) {
        context_.report(profileDef, "profiles are nested deeper than " + std::to_string(options_.maxDepth));
        return std::nullopt;
    }
    ++depth_;
    std::optional<Profile> result = it->second(*this, profileDef);
    --depth_;
    return result;
}

} // namespace zet::ifc::geometry
