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
            all.append(geometry::meshOf(model.geometries[item.geometry]), item.transform);
        }
    }
    return all;
}

} // namespace zet::ifc::test
