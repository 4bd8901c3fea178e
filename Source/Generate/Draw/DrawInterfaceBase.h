#pragma once

#include "Core/Math/3D/Point3D.h"
#include "Generate/Draw/PolygonalFaceSetOpenGL.h"
#include "Generate/Draw/TriangulatedFaceSet.h"
#include "Generate/Draw/TriangulatedFaceSetOpenGL.h"
#include "Generate/Draw/ZetDrawExport.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zet::generate::draw {

/// The drawing back end that the host implements; the library feeds it face sets.
///
/// The three feeding members call the host's functions synchronously, once per set or polygon, and let
/// whatever those throw pass to their caller; they keep nothing of a set after the call. Apart from that they
/// throw only std::bad_alloc.
class ZETDRAW_EXPORT DrawInterfaceBase {
public:
    /// How a polygon's surface is to be drawn; passed through to `drawPolygon` untouched.
    enum class SurfaceDrawType : std::int32_t {
        Filled = 0,           ///< the surface only
        Outline = 1,          ///< the boundary loops only
        FilledWithOutline = 2 ///< both
    };

    virtual ~DrawInterfaceBase();

    /// Host: draws one polygon; `loops` holds the outer boundary first, then the holes, and lives only for
    /// the call. From `drawPolygonalFaceSetAsPolygons` any loop may have fewer than three points or none at
    /// all (its out-of-range indices were left out, or the face had none); from
    /// `drawTriangulatedFaceSetAsPolygons` it is one loop of three points. Points come as the set holds them,
    /// NaN and infinities included. `surfaceDrawType` is the caller's, possibly absent.
    virtual void drawPolygon(std::vector<std::vector<math::_3d::Point>> const& loops,
                             std::optional<SurfaceDrawType> surfaceDrawType) = 0;
    /// Host: draws a renderer-ready triangle set, which the caller discards afterwards. From
    /// `triangulatedFaceSet` every index is in range and every present list has one entry per vertex, except
    /// after the pass-through of `createFromFaceSet` (a set without triangles), whose lists are the host's as
    /// it gave them.
    virtual void drawTriangulatedFaceSet(TriangulatedFaceSetOpenGL const& faceSet) = 0;

    /// Converts an indexed set with `TriangulatedFaceSetOpenGL::createFromFaceSet` (bad triangles are dropped
    /// and reported there) and calls `drawTriangulatedFaceSet` exactly once with the result, an empty one
    /// included. Throws what `drawTriangulatedFaceSet` throws, and std::bad_alloc.
    virtual void triangulatedFaceSet(TriangulatedFaceSet&& faceSet);
    /// Calls `drawPolygon` once per triangle whose three indices are below the vertex count, with the one
    /// loop of its corners; a triangle with an index out of range is left out without a report. Throws what
    /// `drawPolygon` throws, and std::bad_alloc.
    void drawTriangulatedFaceSetAsPolygons(TriangulatedFaceSetOpenGL&& faceSet,
                                           std::optional<SurfaceDrawType> surfaceDrawType);
    /// Calls `drawPolygon` once per face, with its outer loop and then each hole as loops of points; an index
    /// at or beyond the vertex count is left out of its loop without a report, so loops may come out short or
    /// empty. Throws what `drawPolygon` throws, and std::bad_alloc.
    void drawPolygonalFaceSetAsPolygons(PolygonalFaceSetOpenGL&& faceSet,
                                        std::optional<SurfaceDrawType> surfaceDrawType);

protected:
    DrawInterfaceBase() = default;
    DrawInterfaceBase(DrawInterfaceBase const&) = default;
    DrawInterfaceBase& operator=(DrawInterfaceBase const&) = default;
};

} // namespace zet::generate::draw
