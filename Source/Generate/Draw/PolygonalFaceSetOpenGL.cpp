#include "Generate/Draw/PolygonalFaceSetOpenGL.h"

#include "Generate/Draw/NormalTransformPrivate.h"

#include <algorithm>

namespace zet::generate::draw {

void PolygonalFaceSetOpenGL::transform(math::_3d::Matrix const& m)
{
    for (math::_3d::Point& vertex : vertices) {
        vertex = vertex * m;
    }
    if (!normals.empty()) {
        transformNormals(normals, m);
    }
    // A reflection turns every face inside out; reversing each loop turns it back. The holes keep their order.
    if (m.isMirror()) {
        for (PolygonFace& face : faces) {
            std::reverse(face.outerLoop.begin(), face.outerLoop.end());
            for (auto& innerLoop : face.innerLoops) {
                std::reverse(innerLoop.begin(), innerLoop.end());
            }
        }
    }
    // Runs last so that it sees the set as it now is.
    if (texCoordsTransformer) {
        texCoords = (*texCoordsTransformer)(*this, m);
    }
}

} // namespace zet::generate::draw
