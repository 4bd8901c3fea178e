#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"

#include <string>

namespace zet::ifc {

/// A length unit: how long it is in metres and how the file names it.
struct LengthUnit {
    double metres = 1.0;        ///< its length in metres
    std::string name = "METRE"; ///< e.g. "MILLIMETRE", "inch"
};

/// The LENGTHUNIT of IfcProject.UnitsInContext (IfcSIUnit with its prefix, or IfcConversionBasedUnit through its
/// IfcMeasureWithUnit); metres, reported, when the file states none that can be used.
[[nodiscard]] LengthUnit projectLengthUnit(ExtractContext const& context);

/// Radians per unit of the PLANEANGLEUNIT of IfcProject.UnitsInContext (an IfcSIUnit RADIAN, or an
/// IfcConversionBasedUnit such as DEGREE through its IfcMeasureWithUnit); 1 when the file states none, which is not
/// reported (IFC2X3 as well as IFC4 leave it to the file), and 1, reported, when the stated unit cannot be used.
[[nodiscard]] double projectPlaneAngleUnit(ExtractContext const& context);

} // namespace zet::ifc
