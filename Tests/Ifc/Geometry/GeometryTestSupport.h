#pragma once

#include "Ifc/Geometry/MeshPrivate.h"
#include "IfcFixture.h"

#include <cstdint>

namespace zet::ifc::test {

/// Segments per full turn that evenlyCut() gives every radius, so that drawn areas follow from formulas exactly.
inline constexpr std::uint64_t segmentsPerTurn = 64;

/// Extraction options that cut every circle into segmentsPerTurn pieces, whatever its radius.
inline ExtractOptions evenlyCut()
{
    ExtractOptions options;
    options.geometry.discretization = math::CurveDiscretization::fixed(segmentsPerTurn);
    return options;
}

/// Extraction options with the chord rule of a plain math::CurveDiscretization in the file's unit, finer than the
/// reader's default, for tests whose tolerances follow from that rule.
inline ExtractOptions finelyCut()
{
    ExtractOptions options;
    options.geometry.discretization = math::CurveDiscretization();
    return options;
}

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
