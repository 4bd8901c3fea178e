#include "Ifc/Geometry/Breps/ShellPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

#include <span>

namespace zet::ifc::geometry {

// Faces as items of their own are what structural analysis models draw surfaces with (IfcTopologyRepresentation of
// a surface member). They go through the shell reader, so that every kind of face it reads is read here as well.

std::optional<Mesh> readFaceItem(GeometryReader& reader, Entity const& item)
{
    // IfcFace(Bounds); IfcFaceSurface / IfcAdvancedFace(Bounds, FaceSurface, SameSense)
    ShellReader faces(reader);
    Value const self{ValueKind::reference, 0, item.id};
    return faces.readSurface(item, std::span<Value const>(&self, 1));
}

std::optional<Mesh> readConnectedFaceSetItem(GeometryReader& reader, Entity const& item)
{
    // IfcConnectedFaceSet(CfsFaces), also IfcClosedShell and IfcOpenShell: an analysis surface has no inside
    ShellReader faces(reader);
    return faces.read(item, ShellUse::surface);
}

} // namespace zet::ifc::geometry
