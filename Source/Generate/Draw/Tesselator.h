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
class ZETDRAW_EXPORT Tesselator {
public:
    /// One run: the contours in, the created points and the triangles out.
    struct Params {
        /// The outer boundary first, then the holes; read only.
        std::vector<std::vector<math::_3d::Point>> const& contours;
        /// Points that the run created, in order of creation; left as it was when none were created.
        std::optional<std::vector<math::_3d::Point>> newPoints{};
        /// The run appends its triangles here, as tessellation indices.
        std::vector<std::array<std::uint32_t, 3>> triangles{};
    };

    /// No GLU object yet.
    Tesselator();
    /// Deletes the GLU object.
    ~Tesselator();
    Tesselator(Tesselator const&) = delete;
    Tesselator& operator=(Tesselator const&) = delete;
    /// Takes over the other's GLU object.
    Tesselator(Tesselator&&) noexcept;
    /// Takes over the other's GLU object.
    Tesselator& operator=(Tesselator&&) noexcept;

    /// One run; false when GLU could not be had, reported an error or faulted.
    bool tesselate(Params& params);
    /// One run whose triangles and new points are appended to `faceSet`; reports and leaves it untouched on failure.
    bool tesselate(Params& params, TriangulatedFaceSetOpenGL& faceSet);
    /// The whole set as triangles; triangles and quadrilaterals without holes are split directly.
    /// Empty when any face fails.
    std::optional<TriangulatedFaceSetOpenGL> tesselate(PolygonalFaceSetOpenGL const& faceSet);

private:
    std::unique_ptr<OpenGLTesselator> tesselator_;
};

} // namespace zet::generate::draw
