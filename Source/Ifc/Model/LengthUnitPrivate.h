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

} // namespace zet::ifc
