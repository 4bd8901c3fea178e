#pragma once

#include "Core/Math/3D/Point3D.h"
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zet::generate::draw {

struct OpenGLTesselator;

/// Triangulates planar polygons with holes through the GLU tessellator. One GLU object per instance,
/// made on the first run; an instance serves one thread at a time.
///
/// No exception passes through GLU's C frames: one raised inside a callback (memory running out, or a report
/// handler that throws) is caught there and fails the run. Outside GLU the members throw only std::bad_alloc,
/// and what a report handler throws (see `zet::assert::Assert::setHandler`).
class ZETDRAW_EXPORT Tesselator {
public:
    /// One run: the contours in, the created points and the triangles out.
    ///
    /// Tessellation indices number the points of a run: the points of `contours` count 0, 1, 2, ... through
    /// the contours in order (the outer boundary first) and each contour in its own order, the points inside
    /// a straight run included although GLU never sees them; the points the run creates where edges meet or
    /// cross count on from the number of contour points, in order of creation (their positions are in
    /// `newPoints`).
    struct Params {
        /// The outer boundary first, then the holes; read only. Any count of contours and points, empty ones
        /// included, goes to GLU as it is.
        std::vector<std::vector<math::_3d::Point>> const& contours;
        /// Points that the run created, in order of creation, failed runs included; left as it was when none
        /// were created, so a Params used again still holds an earlier run's points.
        std::optional<std::vector<math::_3d::Point>> newPoints{};
        /// The run appends its triangles here, as tessellation indices, after what the list already holds. A
        /// failed run may have appended some all the same (GLU goes on after an error): discard them then.
        std::vector<std::array<std::uint32_t, 3>> triangles{};
    };

    /// No GLU object yet.
    Tesselator();
    /// Deletes the GLU object.
    ~Tesselator();
    Tesselator(Tesselator const&) = delete;
    Tesselator& operator=(Tesselator const&) = delete;
    /// Takes over the other's GLU object; the other makes a new one on its next run.
    Tesselator(Tesselator&&) noexcept;
    /// Takes over the other's GLU object; the other makes a new one on its next run.
    Tesselator& operator=(Tesselator&&) noexcept;

    /// One run over `params.contours`. False when:
    /// - no GLU object could be made (no report; the next run tries again);
    /// - a contour holds a NaN coordinate: nothing is handed to GLU, which could crash on it; no report, and
    ///   `triangles` and `newPoints` stay untouched;
    /// - GLU reports an error, for one a coordinate beyond ±1e150 (infinities included): reported as
    ///   "ZetOpenGLVisitor::vError: OpenGL tesselation error: " and GLU's text, from
    ///   `zet::generate::draw::OpenGLTesselator::error`;
    /// - a callback could not complete (an exception caught inside it): the rest of the run is ignored.
    /// After a false return `params` may still hold what the run made before it failed (triangles appended,
    /// `newPoints` set), except after a NaN contour or a missing GLU object, which leave it untouched: discard
    /// both on false.
    /// Degenerate, self-crossing or huge (up to ±1e150) contours go through and give whatever GLU makes of
    /// them; every index of a triangle is below the contour points plus the created points.
    bool tesselate(Params& params);
    /// One run as above; on success appends all of `params.triangles` (those it held before the run too)
    /// unchanged to `faceSet.triangles` and the created points to `faceSet.vertexData.vertices`, as positions
    /// only. The triangles are tessellation indices, so the set comes out consistent only when its vertices
    /// were exactly the contour points in order and it held no normals or texture coordinates: that is the
    /// caller's part. A failed run reports "Failed to tesselate polygon" (from
    /// `zet::generate::draw::Tesselator::tesselate`) besides its own report, answers false and leaves
    /// `faceSet` untouched.
    bool tesselate(Params& params, TriangulatedFaceSetOpenGL& faceSet);
    /// The whole set as triangles, in the set's own vertex indices. Faces of three indices and quadrilaterals
    /// without holes are split directly (a quadrilateral along a-c, or b-d when its halves along a-c face
    /// opposite ways); every other face (more than four indices, or any hole, even an empty one) goes through
    /// GLU, and the points GLU creates are appended after the existing vertices.
    ///
    /// The result starts from a copy of the set's vertices, and of its normals and texture coordinates when
    /// there is one per vertex (a list of another length is reported by `VertexData::setVertexData` and left
    /// out; an empty one silently); `sharpEdges` false and `referenceAxes` at their defaults, whatever the
    /// set holds. A created point gets the normalised sum of the normals at its face's outer-loop indices
    /// when the result has normals, and the texture coordinate (0, 0) when it has texture coordinates, which
    /// is reported once per such face ("Texture coordinates not generated for new points (0, 0) will be
    /// used"). Every present list of the result has one entry per vertex and every index is in range.
    ///
    /// Bad faces: one without holes of fewer than three indices is skipped silently; one with an index at or
    /// beyond the vertex count (a triangle included) is skipped and reported once per face ("Face refers to a
    /// vertex that does not exist; face skipped"); triangles and quadrilaterals with NaN or infinite corners
    /// are split by the rule as they are (NaN comparisons fail: a quadrilateral takes a-c).
    ///
    /// Empty when a face through GLU fails (a NaN, infinite or too large coordinate, an error GLU reports, no
    /// GLU object): "Failed to tesselate polygon" is reported, besides GLU's own report where it made one, and
    /// the triangles of the other faces are lost with it.
    std::optional<TriangulatedFaceSetOpenGL> tesselate(PolygonalFaceSetOpenGL const& faceSet);

private:
    std::unique_ptr<OpenGLTesselator> tesselator_;
};

} // namespace zet::generate::draw
