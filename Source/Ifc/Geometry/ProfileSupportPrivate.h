#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <cstddef>
#include <optional>

namespace zet::ifc::geometry {

/// The IfcCartesianPoint `point` of two or three finite coordinates (z 0 for two); nothing, reported, otherwise.
[[nodiscard]] std::optional<Vector3> readPoint(GeometryReader& reader, Entity const& point);
/// The IfcCartesianPoint `point` as a point of the plane (z dropped); nothing, reported, when readPoint gives none.
[[nodiscard]] std::optional<Point2> readPoint2(GeometryReader& reader, Entity const& point);
/// The IfcDirection attribute i of `owner`, normalised; nothing (reported unless `optional`) when unset or unusable.
[[nodiscard]] std::optional<Vector3> readDirection(GeometryReader& reader, Entity const& owner, std::size_t i,
                                                   bool optional);
/// A positive finite length at attribute i of `owner`; nothing, reported, otherwise.
[[nodiscard]] std::optional<double> readPositiveLength(GeometryReader& reader, Entity const& owner, std::size_t i,
                                                       char const* what);
/// Maps every point of `profile` by `m` (its plane part) and orients its loops again (outer counter-clockwise, holes
/// clockwise), since a mirroring map turns them.
void transformProfile(Profile& profile, Transform const& m);
/// Moves `profile` by the IfcAxis2Placement2D at attribute i of `profileDef` (unset: left where it is) and orients
/// its loops again (outer counter-clockwise, holes clockwise), since a mirroring position turns them.
void placeProfile(GeometryReader& reader, Entity const& profileDef, std::size_t i, Profile& profile);
/// The 3D frame of the IfcAxis2Placement3D at attribute i of `owner`; the identity when unset.
[[nodiscard]] Transform readPosition3D(GeometryReader& reader, Entity const& owner, std::size_t i);

} // namespace zet::ifc::geometry
