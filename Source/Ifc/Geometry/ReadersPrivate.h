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

/// IfcBooleanResult(Operator, FirstOperand, SecondOperand) of two solids, through the mesh boolean library.
std::optional<Mesh> readBooleanResult(GeometryReader& reader, Entity const& item);

} // namespace zet::ifc::geometry
