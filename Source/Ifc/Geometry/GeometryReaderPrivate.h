#pragma once

#include "Ifc/Geometry/Alignment/AlignmentCurvePrivate.h"
#include "Ifc/Geometry/Breps/MendPrivate.h"
#include "Ifc/Geometry/MeshPrivate.h"
#include "Ifc/Geometry/ProfilePrivate.h"
#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/PlacementPrivate.h"
#include "Ifc/Model/TessellatedModelReader.h"

#include <Core/Math/CurveDiscretization.h>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include "Ifc/Model/PositionTablePrivate.h"
#include <unordered_map>
#include <utility>
#include <vector>

namespace zet::ifc::geometry {

class GeometryReader;

/// Reads one kind of representation item (a solid, a brep, a surface model, a boolean result) into a mesh in the
/// item's own coordinates; nothing, reported, when it cannot.
using ItemReader = std::optional<Mesh> (*)(GeometryReader& reader, Entity const& item);
/// Reads one kind of profile definition, its Position applied; nothing, reported, when it cannot.
using ProfileReader = std::optional<Profile> (*)(GeometryReader& reader, Entity const& profile);

/// How finely curves are cut, and how deep items nest.
using GeometryOptions = ExtractOptions::Geometry;

/// Turns the representation items that are not face sets into polygonal face-set records, each item once: the
/// dispatcher of the units of Geometry/, one per kind of item or profile, and what they share (the extraction
/// context, placements, the discretisation, the file's plane-angle unit).
class GeometryReader {
public:
    /// Reads from `context`, placing with `placements`, appending to `geometries`.
    GeometryReader(ExtractContext const& context, PlacementResolver& placements,
                   std::vector<FaceSetGeometry>& geometries, GeometryOptions const& options = {});

    /// True when `item` is of a kind this reader turns into geometry.
    [[nodiscard]] bool handles(Entity const& item) const;
    /// Indices in the geometries of the records of `item`, read on first use; empty when it gives nothing or a mesh
    /// whose coordinates overflow to non-finite values (the reasons are reported, and a diagnostic on the item
    /// itself says it is not drawn).
    [[nodiscard]] std::span<std::uint32_t const> geometriesOf(Entity const& item);
    /// The mesh of any item this reader handles, in its own coordinates (for the operands of booleans and CSG trees),
    /// or of a tessellated face set through the source given to setFaceSets (its equal points merged, closed when
    /// its edges then pair up, whatever its Closed says); nothing, reported, for other kinds, faults, or nesting
    /// deeper than GeometryOptions::maxDepth.
    [[nodiscard]] std::optional<Mesh> mesh(Entity const& item);
    /// The profile of an IfcProfileDef; nothing, reported, for a kind not read or a fault.
    [[nodiscard]] std::optional<Profile> profile(Entity const& profileDef);

    /// Gives the reader the face sets the caller reads (IfcTriangulatedFaceSet, IfcPolygonalFaceSet), as meshes in
    /// their own coordinates, so that they can be operands of booleans.
    void setFaceSets(std::function<std::optional<Mesh>(Entity const&)> faceSets) { faceSets_ = std::move(faceSets); }
    /// Alignment curves (and other curves measured along), each read once.
    [[nodiscard]] AlignmentCurves& curves() { return curves_; }
    /// The world transform of an IfcLinearPlacement or IfcGridPlacement; nothing for other kinds. Faults are
    /// reported; a placement on a curve that cannot be evaluated falls back on its CartesianPosition or the curve's
    /// start, reported, never silently on the origin.
    [[nodiscard]] std::optional<Transform> placementOf(Entity const& placement);

    /// Tells the reader that a shell being read was mended to close (finishShell).
    void noteMended(MendReport const& mended) { mended_ += mended; }
    /// What was mended to close the shells of `item` when geometriesOf first read it (all counts 0 when nothing
    /// was), so that each product showing it can say so once.
    [[nodiscard]] MendReport mendedOf(Entity const& item) const;
    /// What was mended by every read since the last call (geometriesOf and mesh alike), then forgotten.
    [[nodiscard]] MendReport takeMended() { return std::exchange(mended_, MendReport{}); }
    /// The extraction context.
    [[nodiscard]] ExtractContext const& context() const { return context_; }
    /// Placements and transformation operators.
    [[nodiscard]] PlacementResolver& placements() { return placements_; }
    /// The options.
    [[nodiscard]] GeometryOptions const& options() const { return options_; }
    /// Tells the reader the file's length unit (metres per unit), which the chord rule is converted to.
    void setLengthUnit(double metres);
    /// Segments per full circle of a radius in the file's length unit: GeometryOptions::discretization when set,
    /// else the chord rule of GeometryOptions in the file's unit.
    [[nodiscard]] math::CurveDiscretization const& discretization() const { return discretization_; }
    /// The model's precision in the file's length unit: the Precision of its first IfcGeometricRepresentationContext
    /// that gives one (1e-5 when none does, as IFC says), at most a centimetre; read on first use. Points of a brep
    /// closer than this are one when it is mended.
    [[nodiscard]] double precision();
    /// Radians per unit of plane angle of the file (1 for radians, pi / 180 for degrees).
    [[nodiscard]] double planeAngleUnit() const { return planeAngleUnit_; }
    /// True when `entity` is of the upper-case type `name`.
    [[nodiscard]] bool isType(Entity const& entity, std::string_view name) const
    {
        return context_.typeName(entity) == name;
    }

private:
    ExtractContext const& context_;
    PlacementResolver& placements_;
    std::vector<FaceSetGeometry>& geometries_;
    GeometryOptions options_;
    math::CurveDiscretization discretization_;
    double planeAngleUnit_ = 1.0;
    std::optional<double> precision_;
    std::function<std::optional<Mesh>(Entity const&)> faceSets_;
    std::unordered_map<std::uint32_t, ItemReader> itemReaders_;
    std::unordered_map<std::uint32_t, ProfileReader> profileReaders_;
    /// The span given out is the list's own buffer, which stays where it is as the table grows.
    PositionTable<std::vector<std::uint32_t>> records_;
    MendReport mended_;
    std::unordered_map<std::uint32_t, MendReport> itemMended_;
    std::uint32_t depth_ = 0;
    AlignmentCurves curves_;
    /// Per representation item: the placement of the product that shows it (alignments hold their curves so).
    std::unordered_map<std::uint32_t, Entity const*> itemOwners_;
    bool ownersRead_ = false;
    /// Per IfcGridAxis: the IfcGrid that lists it.
    std::unordered_map<std::uint32_t, Entity const*> gridOfAxis_;
    std::vector<std::uint32_t> placing_;

    Entity const* ownerPlacementOf(Entity const& item);
    std::optional<Transform> linearPlacement(Entity const& placement);
    std::optional<Transform> gridPlacement(Entity const& placement);
};

} // namespace zet::ifc::geometry
