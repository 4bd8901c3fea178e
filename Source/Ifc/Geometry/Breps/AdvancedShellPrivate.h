#pragma once

#include "Ifc/Geometry/Breps/ShellPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"
#include "Ifc/Geometry/Surfaces/FaceTessellationPrivate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace zet::ifc::geometry {

/// The chord rule of `reader` as a tolerance for curved surfaces.
[[nodiscard]] SurfaceTolerance surfaceTolerance(GeometryReader const& reader);

/// Reads shells whose faces lie on curved surfaces or are bounded by curved edges (IfcAdvancedFace, IfcFaceSurface,
/// IfcFace; IfcEdgeLoop of IfcOrientedEdge over IfcEdgeCurve of any curve readCurve reads, IfcLine, and the 3D curve
/// of an IfcSurfaceCurve; IfcPolyLoop) into meshes. Each edge is cut into pieces once and both its faces use the
/// same points, so that a closed shell closes; planar faces become polygons, curved ones triangles with their
/// surface's normals (tessellateFace). One reader per item, never shared between threads.
class AdvancedShellReader {
public:
    /// Reads through `reader`.
    explicit AdvancedShellReader(GeometryReader& reader);

    /// Curved triangles one item's faces may be refined to in all (each face at most SurfaceTolerance::maxTriangles):
    /// past it, the faces left are drawn coarser than the chord rule, with one report.
    static constexpr std::size_t maxCurvedTriangles = std::size_t{1} << 22;

    /// The faces of `shell` (IfcClosedShell, IfcOpenShell, IfcConnectedFaceSet) as a mesh; for ShellUse::solid
    /// closed when its edges pair up (mended within `precision`, see mendShell, when they nearly do) and then turned
    /// to enclose a positive volume. Faces that cannot be read are left out, counted and reported once per shell;
    /// nothing, reported, when no face is left.
    [[nodiscard]] std::optional<Mesh> read(Entity const& shell, ShellUse use);
    /// The faces `faces` (references listed by `owner`, a shell or a face itself) as read; closed, mended and turned
    /// outward as above when `solid`, else an open surface with faces as the file winds them.
    [[nodiscard]] std::optional<Mesh> readFaces(Entity const& owner, std::span<Value const> faces, bool solid);

private:
    struct EdgeRun {
        std::uint32_t start; // in edgePoints_
        std::uint32_t count;
    };

    bool gatherLoop(Entity const& bound, Entity const& loop);
    bool appendEdge(Entity const& loop, Value const& value);
    std::optional<EdgeRun> edgeOf(Entity const& edge);
    bool discretise(Entity const& edge, Entity const& curve, bool sameSense, std::uint32_t start, std::uint32_t end);
    std::optional<std::uint32_t> vertexOf(Entity const& edge, std::size_t i);
    std::optional<std::uint32_t> pointOf(Entity const& point);
    void readFace(Entity const& face);
    void addPlanarFace(Surface const& surface, bool sameSense);

    GeometryReader& reader_;
    ExtractContext const& context_;
    SurfaceTolerance tolerance_;
    Mesh mesh_;
    PointIndex pointIndex_;
    std::unordered_map<std::uint32_t, std::uint32_t> points_;
    std::unordered_map<std::uint32_t, EdgeRun> edges_;
    std::vector<std::uint32_t> edgePoints_;
    FaceBoundary boundary_;
    FaceScratch scratch_;
    std::string fault_;
    // Curved triangles made for the item so far, and faces drawn coarser than the chord rule for want of more.
    std::size_t curvedTriangles_ = 0;
    std::size_t coarser_ = 0;
    Entity const* firstCoarser_ = nullptr;
    std::size_t leftOut_ = 0;
    Entity const* firstLeftOut_ = nullptr;
    std::string firstFault_;
};

} // namespace zet::ifc::geometry
