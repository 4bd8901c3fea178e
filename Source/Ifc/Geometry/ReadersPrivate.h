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
/// IfcExtrudedAreaSolidTapered(SweptArea, Position, ExtrudedDirection, Depth, EndSweptArea), profiles alike in shape.
std::optional<Mesh> readExtrudedAreaSolidTapered(GeometryReader& reader, Entity const& item);
/// IfcRevolvedAreaSolid(SweptArea, Position, Axis, Angle): a full turn closes, a partial one has two caps.
std::optional<Mesh> readRevolvedAreaSolid(GeometryReader& reader, Entity const& item);

/// IfcCsgSolid(TreeRootExpression): the mesh of its root, a primitive or a boolean result.
std::optional<Mesh> readCsgSolid(GeometryReader& reader, Entity const& item);
/// IfcBlock(Position, XLength, YLength, ZLength).
std::optional<Mesh> readBlock(GeometryReader& reader, Entity const& item);
/// IfcRectangularPyramid(Position, XLength, YLength, Height).
std::optional<Mesh> readRectangularPyramid(GeometryReader& reader, Entity const& item);
/// IfcRightCircularCylinder(Position, Height, Radius).
std::optional<Mesh> readRightCircularCylinder(GeometryReader& reader, Entity const& item);
/// IfcRightCircularCone(Position, Height, BottomRadius).
std::optional<Mesh> readRightCircularCone(GeometryReader& reader, Entity const& item);
/// IfcSphere(Position, Radius).
std::optional<Mesh> readSphere(GeometryReader& reader, Entity const& item);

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
