#pragma once

#include "Generate/Draw/DrawInterfaceBase.h"

#include <optional>
#include <vector>

namespace zet::test {

/// A drawing back end that keeps a copy of everything it is asked to draw, in call order.
class RecordingBackEnd : public generate::draw::DrawInterfaceBase {
public:
    using Loops = std::vector<std::vector<math::_3d::Point>>;

    /// One call of `drawPolygon`.
    struct PolygonCall {
        Loops loops;
        std::optional<SurfaceDrawType> surfaceDrawType;
    };

    void drawPolygon(Loops const& loops, std::optional<SurfaceDrawType> surfaceDrawType) override
    {
        polygons.push_back({loops, surfaceDrawType});
    }
    void drawTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet) override
    {
        faceSets.push_back(faceSet);
    }

    /// Every `drawPolygon` call.
    std::vector<PolygonCall> polygons;
    /// Every `drawTriangulatedFaceSet` call.
    std::vector<generate::draw::TriangulatedFaceSetOpenGL> faceSets;
};

} // namespace zet::test
