#include "Ifc/Geometry/ProfileSupportPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"
#include "Ifc/Geometry/Solids/SweepPrivate.h"

#include <array>
#include <cmath>
#include <vector>

namespace zet::ifc::geometry {

namespace {

// Bottom and top caps and the sides of one loop set extruded by `d`; the loops wind as ProfileArea says, so with d
// pointing to the profile's +z side the sides face outward and the bottom is reversed.
void extrudeArea(ProfileArea const& area, Vector3 const& d, bool flipped, Mesh& mesh)
{
    std::vector<Loop2 const*> loops{&area.outer};
    for (Loop2 const& hole : area.holes) {
        loops.push_back(&hole);
    }
    std::vector<std::uint32_t> bottomStart;
    std::vector<std::uint32_t> loopIndices;
    for (Loop2 const* loop : loops) {
        bottomStart.push_back(static_cast<std::uint32_t>(mesh.points.size()));
        for (Point2 const& p : loop->points) {
            mesh.addPoint({p[0], p[1], 0});
        }
        for (Point2 const& p : loop->points) {
            mesh.addPoint({p[0] + d[0], p[1] + d[1], d[2]});
        }
    }
    // Caps: the top as the profile winds, the bottom reversed.
    for (bool const top : {false, true}) {
        mesh.beginFace();
        for (std::size_t l = 0; l < loops.size(); ++l) {
            std::size_t const n = loops[l]->points.size();
            loopIndices.clear();
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t const k = top != flipped ? i : n - 1 - i;
                loopIndices.push_back(bottomStart[l] + static_cast<std::uint32_t>(k + (top ? n : 0)));
            }
            mesh.addLoop(loopIndices);
        }
    }
    for (std::size_t l = 0; l < loops.size(); ++l) {
        auto const n = static_cast<std::uint32_t>(loops[l]->points.size());
        std::uint32_t const b = bottomStart[l];
        for (std::uint32_t i = 0; i < n; ++i) {
            std::uint32_t const j = (i + 1) % n;
            bool const smooth = loops[l]->curved[i] != 0;
            if (flipped) {
                mesh.addFace({b + i, b + n + i, b + n + j, b + j}, smooth);
            } else {
                mesh.addFace({b + i, b + j, b + n + j, b + n + i}, smooth);
            }
        }
    }
}

// The extrusion vector of an IfcExtrudedAreaSolid or its tapered form (SweptArea, Position, ExtrudedDirection, Depth,
// ...); nothing, reported, when the attributes give none.
std::optional<Vector3> extrusionOf(GeometryReader& reader, Entity const& item)
{
    auto const direction = readDirection(reader, item, 2, false);
    auto const depth = readPositiveLength(reader, item, 3, "Depth");
    if (!direction || !depth) {
        return std::nullopt;
    }
    if (!(std::abs((*direction)[2]) > 1e-9)) {
        reader.context().report(item, "the extrusion direction lies in the profile's plane: the solid is left out");
        return std::nullopt;
    }
    return Vector3{(*direction)[0] * *depth, (*direction)[1] * *depth, (*direction)[2] * *depth};
}

} // namespace

std::optional<Mesh> readExtrudedAreaSolid(GeometryReader& reader, Entity const& item)
{
    // IfcExtrudedAreaSolid(SweptArea, Position, ExtrudedDirection, Depth)
    ExtractContext const& context = reader.context();
    Entity const* const sweptArea = context.referenced(item, 0, {}, "SweptArea", false);
    std::optional<Vector3> const d = extrusionOf(reader, item);
    if (sweptArea == nullptr || !d) {
        return std::nullopt;
    }
    std::optional<Profile> const profile = reader.profile(*sweptArea);
    if (!profile || profile->areas.empty()) {
        return std::nullopt;
    }
    // Sized once: c corners in l loops give 2c points, 6c indices, 2l + c loops and 2 + c faces per area.
    std::size_t corners = 0;
    std::size_t loops = 0;
    for (ProfileArea const& area : profile->areas) {
        corners += area.outer.points.size();
        loops += 1 + area.holes.size();
        for (Loop2 const& hole : area.holes) {
            corners += hole.points.size();
        }
    }
    Mesh mesh;
    mesh.points.reserve(2 * corners);
    mesh.indices.reserve(6 * corners);
    mesh.loopStarts.reserve(1 + 2 * loops + corners);
    mesh.faceStarts.reserve(1 + 2 * profile->areas.size() + corners);
    mesh.faceSmooth.reserve(2 * profile->areas.size() + corners);
    for (ProfileArea const& area : profile->areas) {
        extrudeArea(area, *d, (*d)[2] < 0, mesh);
    }
    mesh.transform(readPosition3D(reader, item, 1));
    return mesh;
}

std::optional<Mesh> readExtrudedAreaSolidTapered(GeometryReader& reader, Entity const& item)
{
    // IfcExtrudedAreaSolidTapered(SweptArea, Position, ExtrudedDirection, Depth, EndSweptArea): the start profile at
    // the bottom, the end profile at the top, ruled between corresponding corners.
    ExtractContext const& context = reader.context();
    Entity const* const startArea = context.referenced(item, 0, {}, "SweptArea", false);
    Entity const* const endArea = context.referenced(item, 4, {}, "EndSweptArea", false);
    std::optional<Vector3> const d = extrusionOf(reader, item);
    if (startArea == nullptr || endArea == nullptr || !d) {
        return std::nullopt;
    }
    std::optional<Profile> const start = reader.profile(*startArea);
    std::optional<Profile> const end = start ? reader.profile(*endArea) : std::nullopt;
    if (!start || !end || start->areas.empty()) {
        return std::nullopt;
    }
    std::array<SweepRing, 2> const rings{SweepRing{}, SweepRing{*d, {1, 0, 0}, {0, 1, 0}}};
    std::array<Profile const*, 2> const profiles{&*start, &*end};
    std::optional<Mesh> mesh = sweepProfiles(rings, profiles);
    if (!mesh) {
        context.report(item, "the end profile's loops and corners do not match the start profile's: the solid is "
                             "left out");
        return std::nullopt;
    }
    mesh->transform(readPosition3D(reader, item, 1));
    return mesh;
}

} // namespace zet::ifc::geometry
