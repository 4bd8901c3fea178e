#pragma once

#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/PositionTablePrivate.h"
#include "Ifc/Model/Transform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zet::ifc {

/// Turns placements and transformation operators into transforms, each instance once: many products share a parent
/// placement and many mapped items one operator, and a fault is reported once, not per use.
class PlacementResolver {
public:
    /// Reads from `context`.
    explicit PlacementResolver(ExtractContext const& context);

    /// World transform of an IfcObjectPlacement: its IfcLocalPlacement chain composed up to the root (PlacementRelTo
    /// unset). Null gives the identity; other placement types and cycles are reported and cut to the identity.
    [[nodiscard]] Transform objectPlacement(Entity const* placement);
    /// IfcAxis2Placement3D (Location, Axis, RefDirection) or IfcAxis2Placement2D (Location, RefDirection) as a frame.
    [[nodiscard]] Transform axisPlacement(Entity const& placement);
    /// Placements other than IfcLocalPlacement (IfcLinearPlacement, IfcGridPlacement) are resolved to their world
    /// transform by `resolve`, which answers nothing for a kind it does not read (reported here, identity used).
    void setOtherPlacements(std::function<std::optional<Transform>(Entity const&)> resolve)
    {
        otherPlacements_ = std::move(resolve);
    }
    /// IfcCartesianTransformationOperator3D (Axis1, Axis2, LocalOrigin, Scale, Axis3) or its non-uniform form
    /// (+ Scale2, Scale3): the axes as IFC's base-axis rule builds them, each scaled; may mirror.
    [[nodiscard]] Transform transformationOperator(Entity const& operatorEntity);

private:
    ExtractContext const& context_;
    PositionTable<Transform> worldPlacements_;
    PositionTable<Transform> frames_;
    /// objectPlacement's chain, kept to spare an allocation per product.
    std::vector<Entity const*> chain_;
    std::function<std::optional<Transform>(Entity const&)> otherPlacements_;

    std::optional<Vector3> direction(Entity const& owner, std::size_t i, char const* what);
    Vector3 location(Entity const& owner, std::size_t i, char const* what);
    Transform relativePlacement(Entity const& localPlacement);
};

} // namespace zet::ifc
