#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

// The readers of the units of Geometry/, one per kind; GeometryReader.cpp lists them by IFC type name.
namespace zet::ifc::geometry {

/// IfcRectangleProfileDef(ProfileType, ProfileName, Position, XDim, YDim).
std::optional<Profile> readRectangleProfile(GeometryReader& reader, Entity const& profile);
/// IfcArbitraryClosedProfileDef(ProfileType, ProfileName, OuterCurve) bounded by an IfcPolyline.
std::optional<Profile> readArbitraryClosedProfile(GeometryReader& reader, Entity const& profile);

/// IfcExtrudedAreaSolid(SweptArea, Position, ExtrudedDirection, Depth).
std::optional<Mesh> readExtrudedAreaSolid(GeometryReader& reader, Entity const& item);

/// IfcSectionedSolidHorizontal(Directrix, CrossSections, CrossSectionPositions) along an alignment curve.
std::optional<Mesh> readSectionedSolidHorizontal(GeometryReader& reader, Entity const& item);
/// IfcDirectrixCurveSweptAreaSolid: the profile square to the directrix, x to its left, y up.
std::optional<Mesh> readDirectrixCurveSweptAreaSolid(GeometryReader& reader, Entity const& item);
/// IfcFixedReferenceSweptAreaSolid: the profile's x along FixedReference made square to the directrix.
std::optional<Mesh> readFixedReferenceSweptAreaSolid(GeometryReader& reader, Entity const& item);
/// IfcSurfaceCurveSweptAreaSolid: the profile's y along the reference surface's normal.
std::optional<Mesh> readSurfaceCurveSweptAreaSolid(GeometryReader& reader, Entity const& item);
/// IfcSweptDiskSolid (and IfcSweptDiskSolidPolygonal): a disk, with its inner radius as a hole, along a curve.
std::optional<Mesh> readSweptDiskSolid(GeometryReader& reader, Entity const& item);

} // namespace zet::ifc::geometry
