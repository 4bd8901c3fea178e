// Built instead of MeshBoolean.cpp when ZetIfc is configured without a mesh boolean library
// (ZETDRAW_WITH_CGAL=OFF): every boolean answers that it cannot be done, so that its operands are drawn uncut.
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"

namespace zet::ifc::geometry {

namespace {

constexpr char const* unavailable = "ZetIfc was built without a mesh boolean library";

} // namespace

bool booleansAvailable()
{
    return false;
}

BooleanOutcome combine(BooleanOperation /*operation*/, Mesh const& /*first*/, Mesh const& /*second*/)
{
    return {std::nullopt, 0, unavailable};
}

SubtractOutcome subtract(Mesh const& /*body*/, std::span<Mesh const* const> /*tools*/)
{
    return {std::nullopt, unavailable, {}};
}

SubtractOutcome subtractExactly(Mesh const& /*body*/, std::span<Mesh const* const> /*tools*/)
{
    return {std::nullopt, unavailable, {}};
}

} // namespace zet::ifc::geometry
