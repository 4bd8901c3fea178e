#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"

// The readers of the units of Geometry/, one per kind; GeometryReader.cpp lists them by IFC type name.
namespace zet::ifc::geometry {

/// IfcRectangleProfileDef(ProfileType, ProfileName, Position, XDim, YDim).
std::optional<Profile> readRectangleProfile(GeometryReader& reader, Entity const& profile);
/// IfcArbitraryClosedProfileDef(ProfileType, ProfileName, OuterCurve) bounded by an IfcPolyline.
std::optional<Profile> readArbitraryClosedProfile(GeometryReader& reader, Entity const& profile);

/// IfcFacetedBrep / IfcAdvancedBrep(Outer): a closed shell of planar faces (Breps/FacetedBrep.cpp).
std::optional<Mesh> readFacetedBrep(GeometryReader& reader, Entity const& item);
/// IfcFacetedBrepWithVoids / IfcAdvancedBrepWithVoids(Outer, Voids): the voids as inward-facing shells.
std::optional<Mesh> readFacetedBrepWithVoids(GeometryReader& reader, Entity const& item);
/// IfcFaceBasedSurfaceModel(FbsmFaces): open surfaces (Breps/SurfaceModel.cpp).
std::optional<Mesh> readFaceBasedSurfaceModel(GeometryReader& reader, Entity const& item);
/// IfcShellBasedSurfaceModel(SbsmBoundary): open surfaces (Breps/SurfaceModel.cpp).
std::optional<Mesh> readShellBasedSurfaceModel(GeometryReader& reader, Entity const& item);

/// IfcExtrudedAreaSolid(SweptArea, Position, ExtrudedDirection, Depth).
std::optional<Mesh> readExtrudedAreaSolid(GeometryReader& reader, Entity const& item);

} // namespace zet::ifc::geometry
