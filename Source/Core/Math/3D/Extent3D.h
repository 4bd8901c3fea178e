#pragma once

#include "Core/Math/3D/Bounding3D.h"
#include "Core/Math/ZetMathExport.h"

namespace zet::math::_3d {

/// The space taken by something, as axis-aligned bounds; empty when default-constructed.
struct ZETMATH_EXPORT Extent {
    /// The bounds.
    Bounding bounding;

    /// The empty extent.
    Extent() = default;
    /// The extent of the given bounds.
    Extent(Bounding const& b) : bounding(b) {}

    /// Widens this extent to cover `other`; the united corners go through the checking constructor, so a
    /// reversed extent stays reversed and is reported there. Empty extents unite without a report.
    void uniteWith(Extent const& other);
};

} // namespace zet::math::_3d
