#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zet::ifc::geometry {

/// How the faces of a shell are used.
enum class ShellUse : std::uint8_t {
    solid,  ///< the outer boundary or a void of a brep: closed when its edges pair up, then turned outward
    surface ///< a piece of a surface model: never closed, faces as the file winds them
};

/// Reads shells (IfcClosedShell, IfcOpenShell, IfcConnectedFaceSet: CfsFaces) of planar faces (IfcFace, and
/// IfcFaceSurface / IfcAdvancedFace on an IfcPlane) bounded by IfcPolyLoop or by IfcEdgeLoop of straight edges into
/// meshes; faces of which one lies on a curved surface or has an edge on a curve are handed together to
/// AdvancedShellReader. The points of a shell are merged (the same instance, or equal coordinates) into one list, so
/// that faces share their corners and closedness can be told from the edges. Scratch buffers are kept between shells: one
/// reader per item, never shared between threads.
class ShellReader {
public:
    /// Reads through `reader`.
    explicit ShellReader(GeometryReader& reader);

    /// The faces of `shell` as a mesh: each face's outer loop (its IfcFaceOuterBound, else its bound of largest area)
    /// first, as its Orientation says, and its holes winding against it. For ShellUse::solid the mesh is closed when
    /// `shell` is an IfcClosedShell whose every edge is used once in each direction, and then turned so that it
    /// encloses a positive volume (mended, see mendShell, when its edges nearly pair up); otherwise it is open. Loops
    /// with fewer than three distinct points are left out and reported; nothing, reported, when no face is left
    /// or `shell` is of another type.
    [[nodiscard]] std::optional<Mesh> read(Entity const& shell, ShellUse use);
    /// The faces that `faces` refer to (IfcFace, IfcFaceSurface, IfcAdvancedFace), listed by `owner` (a face itself,
    /// a face set, a representation), read as a piece of a surface model: never closed, faces as the file winds them,
    /// the same faults left out and reported; nothing, reported, when no face is left.
    [[nodiscard]] std::optional<Mesh> readSurface(Entity const& owner, std::span<Value const> faces);

private:
    // The numbers of the types read, looked up once.
    struct Types {
        std::uint32_t closedShell, openShell, connectedFaceSet, face, faceSurface, advancedFace, faceOuterBound,
            faceBound, polyLoop, edgeLoop, orientedEdge, edgeCurve, edge, vertexPoint, line, polyline, plane;
    };
    // What one loop of the shell holds while it is gathered.
    struct LoopRecord {
        std::uint32_t bound; // position of the IfcFaceBound
        bool outer;          // an IfcFaceOuterBound
        bool forward;        // Orientation
        bool usable;         // every point could be read
    };
    // A fault of a kind, counted over a shell and reported once with its first instance.
    struct Tally {
        std::size_t count = 0;
        Entity const* first = nullptr;
        void add(Entity const& entity) { first = count++ == 0 ? &entity : first; }
    };

    std::optional<Mesh> readFaces(Entity const& shell, std::span<Value const> faces, bool solid);
    bool isShell(Entity const& entity) const;
    void gatherFace(Entity const& shell, Value const& value);
    bool gatherPolyLoop(Entity const& loop);
    bool gatherEdge(Entity const& loop, Value const& value);
    std::optional<std::uint32_t> vertexPoint(Entity const& edge, std::size_t i);
    std::uint32_t addPoint(std::uint32_t position, Mesh& mesh);
    void mergePoints(Mesh& mesh);
    bool mergeCoordinates(Mesh& mesh);
    void buildFaces(Mesh& mesh);

    GeometryReader& reader_;
    ExtractContext const& context_;
    Types types_;
    Tally degenerate_;
    Tally curved_;
    // Per loop corner: the position of its IfcCartesianPoint in the file.
    std::vector<std::uint32_t> corners_;
    std::vector<std::uint32_t> loopStarts_;
    std::vector<LoopRecord> loops_;
    std::vector<std::uint32_t> faceStarts_;
    // Point positions to mesh indices, over the span of positions used (dense) or the sorted positions (sparse).
    std::vector<std::uint32_t> remap_;
    std::vector<std::uint32_t> sortedPositions_;
    // The distinct instances in order of first use: their positions, then their mesh indices.
    std::vector<std::uint32_t> instances_;
    std::vector<std::uint32_t> edgePoints_;
    // One face's loops as mesh indices, with their normals and records.
    std::vector<std::uint32_t> faceIndices_;
    std::vector<std::uint32_t> faceLoopStarts_;
    std::vector<Vector3> faceNormals_;
    std::vector<std::uint32_t> faceLoops_;
};

} // namespace zet::ifc::geometry
