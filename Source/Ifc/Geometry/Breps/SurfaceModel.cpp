/*
 * Gathers the shells of a surface model into one open mesh; the two entry points differ only in
 * how they name a shell in reports.
 */
#include "Ifc/Geometry/Breps/ShellPrivate.h"
#include "Ifc/Geometry/ReadersPrivate.h"

namespace zet::ifc::geometry {

namespace {

// Every shell of the set at attribute 0 of `item`, as open surfaces.
std::optional<Mesh> readShells(GeometryReader& reader, Entity const& item, char const* what)
{
    ExtractContext const& context = reader.context();
    ShellReader shells(reader);
    Mesh mesh;
    // The model stays open even if the edges of its pieces happen to pair up.
    mesh.closed = false;
    for (Value const& value : context.list(item, 0)) {
        Entity const* const shell = context.referencedBy(item, value, {}, what);
        // A shell that cannot be read is passed over and the others are still drawn; the model
        // fails only when no face is left.
        if (std::optional<Mesh> const part = shell != nullptr ? shells.read(*shell, ShellUse::surface) : std::nullopt) {
            mesh.append(*part);
        }
    }
    if (mesh.faceCount() == 0) {
        context.report(item, "the surface model has no face that can be drawn: left out");
        return std::nullopt;
    }
    return mesh;
}

} // namespace

std::optional<Mesh> readFaceBasedSurfaceModel(GeometryReader& reader, Entity const& item)
{
    // IfcFaceBasedSurfaceModel(FbsmFaces)
    return readShells(reader, item, "a face set of the model");
}

std::optional<Mesh> readShellBasedSurfaceModel(GeometryReader& reader, Entity const& item)
{
    // IfcShellBasedSurfaceModel(SbsmBoundary)
    return readShells(reader, item, "a shell of the model");
}

} // namespace zet::ifc::geometry
