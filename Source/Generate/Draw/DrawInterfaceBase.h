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
class ZETDRAW_EXPORT DrawInterfaceBase {
public:
    /// How a polygon's surface is to be drawn; passed through to `drawPolygon` untouched.
    enum class SurfaceDrawType : std::int32_t {
        Filled = 0,           ///< the surface only
        Outline = 1,          ///< the boundary loops only
        FilledWithOutline = 2 ///< both
    };

    virtual ~DrawInterfaceBase();

    /// Host: draws one polygon; `loops` holds the outer boundary first, then the holes.
    virtual void drawPolygon(std::vector<std::vector<math::_3d::Point>> const& loops,
                             std::optional<SurfaceDrawType> surfaceDrawType) = 0;
    /// Host: draws a renderer-ready triangle set, which the caller discards afterwards.
    virtual void drawTriangulatedFaceSet(TriangulatedFaceSetOpenGL const& faceSet) = 0;

    /// Converts an indexed set with `TriangulatedFaceSetOpenGL::createFromFaceSet` and draws it once.
    virtual void triangulatedFaceSet(TriangulatedFaceSet&& faceSet);
    /// Draws every triangle whose indices are all in range as a one-loop polygon.
    void drawTriangulatedFaceSetAsPolygons(TriangulatedFaceSetOpenGL&& faceSet,
                                           std::optional<SurfaceDrawType> surfaceDrawType);
    /// Draws every face as a polygon, leaving out indices that are out of range.
    void drawPolygonalFaceSetAsPolygons(PolygonalFaceSetOpenGL&& faceSet,
                                        std::optional<SurfaceDrawType> surfaceDrawType);

protected:
    DrawInterfaceBase() = default;
    DrawInterfaceBase(DrawInterfaceBase const&) = default;
    DrawInterfaceBase& operator=(DrawInterfaceBase const&) = default;
};

} // namespace zet::generate::draw
