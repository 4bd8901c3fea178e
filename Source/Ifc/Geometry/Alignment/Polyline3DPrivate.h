#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Geometry/Solids/SweepPrivate.h"

#include <optional>
#include <vector>

namespace zet::ifc::geometry {

/// A curve in space as corners, arcs cut by the discretisation: the kinds readCurve (CurvesPrivate.h) reads.
/// Repeated corners are dropped. Nothing, reported, for other kinds or broken input.
[[nodiscard]] std::optional<std::vector<Vector3>> readPolyline3D(GeometryReader& reader, Entity const& curve);

/// The part of `corners` between arc lengths `from` and `to` (clamped), cut at both ends.
[[nodiscard]] std::vector<Vector3> trimPolyline(std::vector<Vector3> const& corners, double from, double to);

/// Length of a polyline.
[[nodiscard]] double polylineLength(std::vector<Vector3> const& corners);

/// Rings along `corners` for a sweep: at each corner a frame square to the mean of the adjacent edges (the first and
/// last square to their edge), turned along by parallel transport so that the profile does not twist, and
/// stretched across a bend so that the sides keep the profile's width. `firstX` is the profile's x axis at the
/// start (made square to the first edge). The y axis is tangent × x, so that the profile faces along the sweep.
[[nodiscard]] std::vector<SweepRing> ringsAlong(std::vector<Vector3> const& corners, Vector3 const& firstX);

} // namespace zet::ifc::geometry
