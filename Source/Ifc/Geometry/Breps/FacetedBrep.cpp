#include "Ifc/Geometry/Breps/ShellPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

std::optional<Mesh> readFacetedBrep(GeometryReader& reader, Entity const& item)
{
    // IfcFacetedBrep / IfcAdvancedBrep(Outer)
    Entity const* const outer = reader.context().referenced(item, 0, {}, "Outer", false);
    if (outer == nullptr) {
        return std::nullopt;
    }
    return ShellReader(reader).read(*outer, ShellUse::solid);
}

std::optional<Mesh> readFacetedBrepWithVoids(GeometryReader& reader, Entity const& item)
{
    // IfcFacetedBrepWithVoids / IfcAdvancedBrepWithVoids(Outer, Voids)
    ExtractContext const& context = reader.context();
    Entity const* const outer = context.referenced(item, 0, {}, "Outer", false);
    if (outer == nullptr) {
        return std::nullopt;
    }
    ShellReader shells(reader);
    std::optional<Mesh> mesh = shells.read(*outer, ShellUse::solid);
    if (!mesh) {
        return std::nullopt;
    }
    for (Value const& value : context.list(item, 1)) {
        Entity const* const shell = context.referencedBy(item, value, {}, "a void");
        std::optional<Mesh> cavity = shell != nullptr ? shells.read(*shell, ShellUse::solid) : std::nullopt;
        if (!cavity) {
            // A solid drawn without its void would show material that is not there in a section; its outside is
            // still right, so it is drawn, but no longer as a closed solid.
            mesh->closed = false;
            continue;
        }
        // The read turned the void outward as a solid of its own; as the boundary of a cavity it faces inward.
        reverseLoops(*cavity);
        mesh->append(*cavity);
    }
    return mesh;
}

} // namespace zet::ifc::geometry
