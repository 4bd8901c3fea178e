#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

// The readers of the units of Geometry/, one per kind; GeometryReader.cpp lists them by IFC type name.
namespace zet::ifc::geometry {

/// IfcArbitraryClosedProfileDef(ProfileType, ProfileName, OuterCurve) bounded by any closed curve readClosedCurve
/// reads.
std::optional<Profile> readArbitraryClosedProfile(GeometryReader& reader, Entity const& profile);
/// IfcArbitraryProfileDefWithVoids(ProfileType, ProfileName, OuterCurve, InnerCurves): the inner curves are holes.
std::optional<Profile> readArbitraryProfileWithVoids(GeometryReader& reader, Entity const& profile);
/// IfcRectangleProfileDef(ProfileType, ProfileName, Position, XDim, YDim).
std::optional<Profile> readRectangleProfile(GeometryReader& reader, Entity const& profile);
/// IfcRoundedRectangleProfileDef(..., XDim, YDim, RoundingRadius).
std::optional<Profile> readRoundedRectangleProfile(GeometryReader& reader, Entity const& profile);
/// IfcRectangleHollowProfileDef(..., XDim, YDim, WallThickness, InnerFilletRadius, OuterFilletRadius).
std::optional<Profile> readRectangleHollowProfile(GeometryReader& reader, Entity const& profile);
/// IfcCircleProfileDef(..., Position, Radius).
std::optional<Profile> readCircleProfile(GeometryReader& reader, Entity const& profile);
/// IfcCircleHollowProfileDef(..., Position, Radius, WallThickness).
std::optional<Profile> readCircleHollowProfile(GeometryReader& reader, Entity const& profile);
/// IfcEllipseProfileDef(..., Position, SemiAxis1, SemiAxis2).
std::optional<Profile> readEllipseProfile(GeometryReader& reader, Entity const& profile);
/// IfcIShapeProfileDef(..., OverallWidth, OverallDepth, WebThickness, FlangeThickness, FilletRadius, ...).
std::optional<Profile> readIShapeProfile(GeometryReader& reader, Entity const& profile);
/// IfcAsymmetricIShapeProfileDef (IFC4 and IFC2X3 orders): flanges of their own widths, thicknesses and radii.
std::optional<Profile> readAsymmetricIShapeProfile(GeometryReader& reader, Entity const& profile);
/// IfcLShapeProfileDef(..., Depth, Width, Thickness, FilletRadius, EdgeRadius, LegSlope).
std::optional<Profile> readLShapeProfile(GeometryReader& reader, Entity const& profile);
/// IfcTShapeProfileDef(..., Depth, FlangeWidth, WebThickness, FlangeThickness, FilletRadius, ... slopes).
std::optional<Profile> readTShapeProfile(GeometryReader& reader, Entity const& profile);
/// IfcUShapeProfileDef(..., Depth, FlangeWidth, WebThickness, FlangeThickness, FilletRadius, EdgeRadius, FlangeSlope).
std::optional<Profile> readUShapeProfile(GeometryReader& reader, Entity const& profile);
/// IfcCShapeProfileDef(..., Depth, Width, WallThickness, Girth, InternalFilletRadius).
std::optional<Profile> readCShapeProfile(GeometryReader& reader, Entity const& profile);
/// IfcZShapeProfileDef(..., Depth, FlangeWidth, WebThickness, FlangeThickness, FilletRadius, EdgeRadius).
std::optional<Profile> readZShapeProfile(GeometryReader& reader, Entity const& profile);
/// IfcCompositeProfileDef(ProfileType, ProfileName, Profiles, Label): the areas of all its profiles.
std::optional<Profile> readCompositeProfile(GeometryReader& reader, Entity const& profile);
/// IfcDerivedProfileDef(ProfileType, ProfileName, ParentProfile, Operator, Label) and IfcMirroredProfileDef.
std::optional<Profile> readDerivedProfile(GeometryReader& reader, Entity const& profile);

/// IfcFacetedBrep / IfcAdvancedBrep(Outer): a closed shell of planar faces (Breps/FacetedBrep.cpp).
std::optional<Mesh> readFacetedBrep(GeometryReader& reader, Entity const& item);
/// IfcFacetedBrepWithVoids / IfcAdvancedBrepWithVoids(Outer, Voids): the voids as inward-facing shells.
std::optional<Mesh> readFacetedBrepWithVoids(GeometryReader& reader, Entity const& item);
/// IfcFaceBasedSurfaceModel(FbsmFaces): open surfaces (Breps/SurfaceModel.cpp).
std::optional<Mesh> readFaceBasedSurfaceModel(GeometryReader& reader, Entity const& item);
/// IfcShellBasedSurfaceModel(SbsmBoundary): open surfaces (Breps/SurfaceModel.cpp).
std::optional<Mesh> readShellBasedSurfaceModel(GeometryReader& reader, Entity const& item);

/// IfcFace, IfcFaceSurface or IfcAdvancedFace as an item of its own (structural analysis surfaces): an open surface,
/// double-sided (Breps/TopologyItems.cpp).
std::optional<Mesh> readFaceItem(GeometryReader& reader, Entity const& item);
/// IfcConnectedFaceSet (IfcClosedShell, IfcOpenShell) as an item of its own: an open surface of its faces.
std::optional<Mesh> readConnectedFaceSetItem(GeometryReader& reader, Entity const& item);

/// IfcBooleanResult / IfcBooleanClippingResult(Operator, FirstOperand, SecondOperand): the difference with, or the
/// intersection with, a half space (Clipping/BooleanResult.cpp); with any other second operand, combineWithSolid.
std::optional<Mesh> readBooleanResult(GeometryReader& reader, Entity const& item);
/// `first`, the first operand of the boolean result `item` as read, combined by `op` (DIFFERENCE, UNION or
/// INTERSECTION) with the solid `second` through the mesh boolean library (Boolean/SolidBoolean.cpp); `first` itself,
/// reported, when `second` cannot be read or the boolean cannot be done (see combine).
Mesh combineWithSolid(GeometryReader& reader, Entity const& item, std::string_view op, Mesh first,
                      Entity const& second);

/// IfcExtrudedAreaSolid(SweptArea, Position, ExtrudedDirection, Depth).
std::optional<Mesh> readExtrudedAreaSolid(GeometryReader& reader, Entity const& item);
/// IfcExtrudedAreaSolidTapered(SweptArea, Position, ExtrudedDirection, Depth, EndSweptArea), profiles alike in shape.
std::optional<Mesh> readExtrudedAreaSolidTapered(GeometryReader& reader, Entity const& item);
/// IfcRevolvedAreaSolid(SweptArea, Position, Axis, Angle): a full turn closes, a partial one has two caps.
std::optional<Mesh> readRevolvedAreaSolid(GeometryReader& reader, Entity const& item);
/// IfcRevolvedAreaSolidTapered(SweptArea, Position, Axis, Angle, EndSweptArea): the profile's corners move linearly
/// in the revolution's cylindrical coordinates from SweptArea's to EndSweptArea's; profiles alike in shape.
std::optional<Mesh> readRevolvedAreaSolidTapered(GeometryReader& reader, Entity const& item);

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
