#pragma once

#include "Generate/Draw/ZetDrawExport.h"

#include <cstdint>

namespace zet::generate::draw {

/// The IFC texts of shape representation types and identifiers, for the enumerations the host keeps.
/// The lookups accept any value of the underlying integer and never throw; the texts are static.
class ZETDRAW_EXPORT Representation {
public:
    /// Representation types; the value of each is fixed, 0 stands for none.
    enum class Type : std::int32_t {
        Unknown = 0,               ///< no type; its text is empty
        Point = 1,                 ///< "Point"
        PointCloud = 2,            ///< "PointCloud"
        Curve = 3,                 ///< "Curve"
        Curve2D = 4,               ///< "Curve2D"
        Curve3D = 5,               ///< "Curve3D"
        Surface = 6,               ///< "Surface"
        Surface2D = 7,             ///< "Surface2D"
        Surface3D = 8,             ///< "Surface3D"
        FillArea = 9,              ///< "FillArea"
        Text = 10,                 ///< "Text"
        AdvancedSurface = 11,      ///< "AdvancedSurface"
        GeometricSet = 12,         ///< "GeometricSet"
        GeometricCurveSet = 13,    ///< "GeometricCurveSet"
        Annotation2D = 14,         ///< "Annotation2D"
        SurfaceModel = 15,         ///< "SurfaceModel"
        Tessellation = 16,         ///< "Tessellation"
        SolidModel = 17,           ///< "SolidModel"
        SweptSolid = 18,           ///< "SweptSolid"
        AdvancedSweptSolid = 19,   ///< "AdvancedSweptSolid"
        Brep = 20,                 ///< "Brep"
        AdvancedBrep = 21,         ///< "AdvancedBrep"
        CSG = 22,                  ///< "CSG"
        Clipping = 23,             ///< "Clipping"
        BoundingBox = 24,          ///< "BoundingBox"
        SectionedSpine = 25,       ///< "SectionedSpine"
        LightSource = 26,          ///< "LightSource"
        MappedRepresentation = 27, ///< "MappedRepresentation"
        SurfaceOrSolidModel = 28,  ///< "SurfaceOrSolidModel"
    };

    /// Representation identifiers: the IFC ones and a few of our own (prefixed ZET_); 0 stands for none.
    enum class Identifier : std::int32_t {
        Unknown = 0,               ///< no identifier; its text is empty
        Box = 1,                   ///< "Box"
        Annotation = 2,            ///< "Annotation"
        Axis = 3,                  ///< "Axis"
        FootPrint = 4,             ///< "FootPrint"
        Profile = 5,               ///< "Profile"
        Surface = 6,               ///< "Surface"
        Body = 7,                  ///< "Body"
        BodyFallBack = 8,          ///< "BodyFallBack"
        Clearance = 9,             ///< "Clearance"
        Lighting = 10,             ///< "Lighting"
        ZET_Origo = 11,            ///< "ZET_Origo"
        ZET_Marker = 12,           ///< "ZET_Marker"
        ZET_MarkerOrigo = 13,      ///< "ZET_MarkerOrigo"
        ZET_ProductText = 14,      ///< "ZET_ProductText"
        ZET_ProductTextOrigo = 15, ///< "ZET_ProductTextOrigo"
    };

    /// The IFC text of a representation type; "" for 0 and for every value outside the enumeration.
    static char const* sType(Type type);
    /// The text of a representation identifier; "" for 0 and for every value outside the enumeration.
    static char const* sIdentifier(Identifier identifier);
};

} // namespace zet::generate::draw
