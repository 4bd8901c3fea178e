#pragma once

#include "Ifc/Geometry/MeshPrivate.h"
#include "IfcFixture.h"

#include <cstdint>

namespace zet::ifc::test {

/// The records of every item of every product, placed, as one mesh in file units: the faces of each record with its
/// item's transform applied, so that volumes and extents can be measured on the whole.
inline geometry::Mesh placedMesh(TessellatedModel const& model)
{
    geometry::Mesh all;
    all.closed = true;
    for (Product const& product : model.products) {
        for (GeometryItem const& item : product.items) {
            FaceSetGeometry const& g = model.geometries[item.geometry];
            geometry::Mesh part;
            part.closed = g.closed.value_or(false);
            for (Vector3 const& c : g.coordinates) {
                part.addPoint(c);
            }
            std::vector<std::uint32_t> loop;
            for (std::size_t f = 0; f < g.faces.faceCount(); ++f) {
                part.beginFace();
                for (std::size_t k = 0; k < g.faces.loopCount(f); ++k) {
                    loop.clear();
                    for (std::uint64_t const p : g.faces.loop(f, k)) {
                        loop.push_back(static_cast<std::uint32_t>(p - 1));
                    }
                    part.addLoop(loop);
                }
            }
            all.append(part, item.transform);
        }
    }
    return all;
}

} // namespace zet::ifc::test
