#pragma once

#include "Ifc/Model/TessellatedModel.h"
#include "Ifc/Model/Transform.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace zet::ifc::geometry {

/// A polygon mesh as the geometry readers build it, in the item's own coordinates and the file's length unit:
/// points, and faces made of loops of 0-based point indices, the first loop of a face its outer boundary
/// (counter-clockwise seen from outside the solid), the others its holes. Flat arrays, as PolygonalFaces keeps them:
/// loop k holds indices[loopStarts[k] .. loopStarts[k + 1]), face f holds loops faceStarts[f] .. faceStarts[f + 1] - 1.
struct Mesh {
    /// Positions.
    std::vector<Vector3> points;
    /// Every loop's point indices.
    std::vector<std::uint32_t> indices;
    /// Start of each loop in `indices`, with the total appended.
    std::vector<std::uint32_t> loopStarts{0};
    /// Start of each face in the loops, with the loop count appended.
    std::vector<std::uint32_t> faceStarts{0};
    /// Per face: 1 when it belongs to a round side (normals averaged over the faces sharing its points), 0 when flat.
    std::vector<std::uint8_t> faceSmooth;
    /// Per entry of `indices`: the unit normal of the curved surface a face was read from at that corner (faces of
    /// advanced breps, which are triangles); zero for faces without. Empty when no face has any. Kept by append,
    /// transform and reverseLoops; a reader that changes `indices` otherwise drops them, and appendRecords ignores
    /// them unless they are as many as `indices` (such faces are then drawn as round sides, normals averaged).
    std::vector<Vector3> normals;
    /// True when the faces bound a solid (every edge used twice, outward winding); open shells and surfaces: false.
    bool closed = true;

    /// Number of faces.
    [[nodiscard]] std::size_t faceCount() const { return faceStarts.size() - 1; }
    /// Number of loops of face f.
    [[nodiscard]] std::size_t loopCount(std::size_t f) const { return faceStarts[f + 1] - faceStarts[f]; }
    /// Loop k of face f.
    [[nodiscard]] std::span<std::uint32_t const> loop(std::size_t f, std::size_t k) const
    {
        std::uint32_t const l = faceStarts[f] + static_cast<std::uint32_t>(k);
        return {indices.data() + loopStarts[l], loopStarts[l + 1] - loopStarts[l]};
    }

    /// Appends a point and answers its index.
    std::uint32_t addPoint(Vector3 const& p)
    {
        points.push_back(p);
        return static_cast<std::uint32_t>(points.size() - 1);
    }
    /// Starts a face; its loops follow with addLoop.
    void beginFace(bool smooth = false)
    {
        faceSmooth.push_back(smooth ? 1 : 0);
        faceStarts.push_back(faceStarts.back());
    }
    /// Appends a loop to the face begun last.
    void addLoop(std::span<std::uint32_t const> loopIndices)
    {
        indices.insert(indices.end(), loopIndices.begin(), loopIndices.end());
        loopStarts.push_back(static_cast<std::uint32_t>(indices.size()));
        ++faceStarts.back();
    }
    /// A face of one loop.
    void addFace(std::initializer_list<std::uint32_t> loopIndices, bool smooth = false)
    {
        beginFace(smooth);
        addLoop(std::span<std::uint32_t const>(loopIndices.begin(), loopIndices.size()));
    }
    /// Appends every face of `other`, its points moved by `m`; the result is closed when both were.
    void append(Mesh const& other, Transform const& m = identityTransform);
    /// Maps every point by `m`; a mirroring `m` reverses every loop, so that faces keep facing outward.
    void transform(Transform const& m);
};

/// The unit normal `n` of a surface mapped by `m` (by the inverse transpose of its linear part), still facing out
/// of a solid that `m` mirrors; zero when `m` is singular or `n` zero.
[[nodiscard]] Vector3 transformNormal(Vector3 const& n, Transform const& m);

/// Signed volume enclosed by a closed mesh (positive when its faces wind outward), by the divergence theorem over a
/// fan of each loop; holes count negatively as they wind the other way.
[[nodiscard]] double signedVolume(Mesh const& mesh);

/// Appends `mesh` to `geometries` as face-set records in the file's length unit: a polygonal one of its flat faces and
/// one of its round sides (when it has either), and a triangulated one with normals of its triangles that carry their
/// surface's normals (Mesh::normals), a point repeated where its faces' normals differ (so edges between curved
/// faces stay sharp); each with 1-based indices, faceIds `entityId`, `closed` as the mesh says and `sourceType`.
/// Answers the indices of the records appended.
std::vector<std::uint32_t> appendRecords(Mesh const& mesh, std::uint64_t entityId, std::string_view sourceType,
                                         std::vector<FaceSetGeometry>& geometries);

/// The faces of a face-set record as a mesh in the record's coordinates (its inverse of appendRecords, and the way
/// into booleans for tessellated items): point numbers through pnIndex when present, every face smooth when the
/// record is, closed when the record says so. Assumes a record as the readers make it (indices checked).
[[nodiscard]] Mesh meshOf(FaceSetGeometry const& record);

} // namespace zet::ifc::geometry
