/*
 * Works out where an element stands when its placement is tied to a curve or to two crossing grid
 * axes instead of plain coordinates. placementOf picks the case by entity type and guards against
 * loops; linearPlacement reads a frame off the curve at a distance, and gridPlacement intersects
 * two axis lines in plan. Both build a local transform and compose it with a base, the placement
 * of whatever the curve or axes are drawn in. Two lookups filled on demand, itemOwners_ and
 * gridOfAxis_, help to find that base by entity position.
 */
#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zet::ifc::geometry {

namespace {

// Turns frame components (along the tangent, to the left, up) into the coordinates the frame is
// given in. With tangent (0, 1, 0) and left (-1, 0, 0), the local vector (0, 2, 0) becomes (-2, 0,
// 0).
Vector3 combine(CurveFrame const& f, Vector3 const& local)
{
    Vector3 r{};
    for (int a = 0; a < 3; ++a) {
        r[a] = local[0] * f.tangent[a] + local[1] * f.left[a] + local[2] * f.up[a];
    }
    return r;
}

Vector3 cross(Vector3 const& a, Vector3 const& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

std::optional<Vector3> unit(Vector3 const& v)
{
    double const l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The negated comparison also turns away NaN, which a plain l <= 1e-12 would let through. The
    // second test stops an infinite length, such as one from squares that overflow.
    if (!(l > 1e-12) || !std::isfinite(l)) {
        return std::nullopt;
    }
    return Vector3{v[0] / l, v[1] / l, v[2] / l};
}

} // namespace

// Gives the placement of the first product in file order that shows the item. Null means either
// that no product shows it or that the product's placement does not resolve; linearPlacement then
// keeps the identity as base.
Entity const* GeometryReader::ownerPlacementOf(Entity const& item)
{
    // A flag, not an empty map, marks the scan as done, so a file where nothing matches is not
    // scanned again for each curve.
    if (!ownersRead_) {
        // Which product shows which item: products' shapes list representations, which list items.
        ownersRead_ = true;
        StepFile const& file = context_.file;
        for (Entity const& product : file.entities) {
            // Attributes 5 and 6 are dereferenced below, so the entity needs at least seven
            // parameters.
            if (product.complex || product.parameterCount < 7) {
                continue;
            }
            Entity const* const shape = file.resolve(*context_.attribute(product, 6));
            if (shape == nullptr || shape->type != context_.types.productDefinitionShape) {
                continue;
            }
            Entity const* const placement = file.resolve(*context_.attribute(product, 5));
            for (Value const& r : context_.list(*shape, 2)) {
                Entity const* const representation = file.resolve(r);
                if (representation == nullptr || representation->type != context_.types.shapeRepresentation) {
                    continue;
                }
                for (Value const& i : context_.list(*representation, 3)) {
                    // try_emplace keeps the first owner found; a later product that lists the same
                    // item does not replace it.
                    if (Entity const* const shown = file.resolve(i)) {
                        itemOwners_.try_emplace(context_.position(*shown), placement);
                    }
                }
            }
        }
    }
    auto const it = itemOwners_.find(context_.position(item));
    return it == itemOwners_.end() ? nullptr : it->second;
}

// An empty result means that the entity is neither of the two kinds handled here. For those two a
// transform always comes back, the identity where none can be worked out.
std::optional<Transform> GeometryReader::placementOf(Entity const& placement)
{
    std::string_view const type = context_.typeName(placement);
    if (type != "IFCLINEARPLACEMENT" && type != "IFCGRIDPLACEMENT") {
        return std::nullopt;
    }
    auto const key = context_.position(placement);
    // placing_ is the stack of placements now being worked out. Meeting a key that is still on it
    // means the chain of references has come back round, and going on would recurse without end.
    if (std::find(placing_.begin(), placing_.end(), key) != placing_.end()) {
        context_.report(placement, "the placement depends on itself: the identity is used");
        return identityTransform;
    }
    placing_.push_back(key);
    std::optional<Transform> const result =
        type == "IFCLINEARPLACEMENT" ? linearPlacement(placement) : gridPlacement(placement);
    // Taken off only once the result is known, so that a later request for the same placement is
    // not mistaken for a loop.
    placing_.pop_back();
    return result.value_or(identityTransform);
}

std::optional<Transform> GeometryReader::linearPlacement(Entity const& placement)
{
    // IfcLinearPlacement(PlacementRelTo, RelativePlacement, CartesianPosition); the relative placement an
    // IfcAxis2PlacementLinear(Location, Axis, RefDirection) whose Location is an IfcPointByDistanceExpression
    // (DistanceAlong, OffsetLateral, OffsetVertical, OffsetLongitudinal, BasisCurve).
    Entity const* const relTo = context_.referenced(placement, 0, {}, "PlacementRelTo", true);
    Entity const* const relative = context_.referenced(placement, 1, {}, "RelativePlacement", false);
    Entity const* const cartesian = context_.referenced(placement, 2, {}, "CartesianPosition", true);
    Entity const* const location =
        relative != nullptr ? context_.referenced(*relative, 0, {}, "Location", false) : nullptr;
    Entity const* const basis =
        location != nullptr ? context_.referenced(*location, 4, {}, "BasisCurve", false) : nullptr;
    AlignmentCurve const* const curve = basis != nullptr ? curves_.curve(*basis) : nullptr;

    // Curve coordinates are those of the product that shows the curve (the alignment), unless the placement
    // names its own reference.
    Transform base = identityTransform;
    // A PlacementRelTo wins over the curve's owner; with neither, the base stays the identity.
    if (relTo != nullptr) {
        base = placements_.objectPlacement(relTo);
    } else if (basis != nullptr) {
        if (Entity const* const owner = ownerPlacementOf(*basis)) {
            base = placements_.objectPlacement(owner);
        }
    }
    // Read even when the curve can be evaluated, since it serves twice: as the fallback without a
    // curve and as a check on the computed origin.
    std::optional<Transform> const given =
        cartesian != nullptr ? std::optional<Transform>(placements_.axisPlacement(*cartesian)) : std::nullopt;
    if (curve == nullptr) {
        if (given) {
            context_.report(placement, "the basis curve cannot be evaluated: the CartesianPosition is used");
            return compose(*given, base);
        }
        context_.report(placement, "the basis curve cannot be evaluated and no CartesianPosition is given: the "
                                   "placement's reference is used as it stands");
        return base;
    }
    // An unset, unreadable or non-finite measure counts as 0, so that it cannot spoil the origin.
    auto const measure = [&](std::size_t i) {
        if (context_.isUnset(*location, i)) {
            return 0.0;
        }
        std::optional<double> const v = context_.number(*context_.attribute(*location, i));
        return v && std::isfinite(*v) ? *v : 0.0;
    };
    double const along = measure(0);
    // The slack, relative plus absolute, keeps rounding from raising a report: for a length of
    // 1000 the limit is 1000.000001001.
    if (along < 0 || along > curve->length() * (1 + 1e-9) + 1e-9) {
        context_.report(placement, "DistanceAlong " + std::to_string(along) + " lies outside the curve (length " +
                                       std::to_string(curve->length()) + "): placed at its nearest end");
    }
    CurveFrame const f = curve->at(along);
    Vector3 origin = f.position;
    // The attributes are stored as lateral 1, vertical 2, longitudinal 3, while combine wants
    // tangent, left, up; hence the order 3, 1, 2.
    Vector3 const offset = combine(f, {measure(3), measure(1), measure(2)});
    for (int a = 0; a < 3; ++a) {
        origin[a] += offset[a];
    }
    // Axis and RefDirection are given in the curve's frame (tangent, left, up); unset, they are up and the tangent.
    auto const localDirection = [&](std::size_t i, Vector3 const& fallback) {
        Entity const* const d = context_.referenced(*relative, i, {context_.types.direction}, "a direction", true);
        Vector3 v = fallback;
        // v is set back to the fallback after a failed read, whatever the read left in it.
        if (d != nullptr && !context_.readVector(*d, 0, 2, v)) {
            v = fallback;
        }
        return unit(combine(f, v)).value_or(combine(f, fallback));
    };
    Vector3 const z = localDirection(1, {0, 0, 1});
    Vector3 x = localDirection(2, {1, 0, 0});
    double const along_z = x[0] * z[0] + x[1] * z[1] + x[2] * z[2];
    // Takes the part along z out of x so that the axes are square: z = (0, 0, 1) and x = (0.6, 0,
    // 0.8) give along_z = 0.8, then (0.6, 0, 0), then (1, 0, 0). If x is parallel to z nothing is
    // left, and the tangent steps in.
    x = unit({x[0] - along_z * z[0], x[1] - along_z * z[1], x[2] - along_z * z[2]}).value_or(f.tangent);
    Transform const local = fromRows(x, cross(z, x), z, origin);
    if (given) {
        double const gap = std::hypot((*given)[9] - origin[0], (*given)[10] - origin[1], (*given)[11] - origin[2]);
        // The tolerance grows with the distance from zero but is at least 0.001: an origin 5000
        // away allows a gap of 5. Both points are compared before the base is applied.
        if (gap > 1e-3 * std::max(1.0, std::hypot(origin[0], origin[1], origin[2]))) {
            context_.report(placement, "the CartesianPosition lies " + std::to_string(gap) +
                                           " from the position along the curve: the curve is used");
        }
    }
    return compose(local, base);
}

std::optional<Transform> GeometryReader::gridPlacement(Entity const& placement)
{
    // IfcGridPlacement(PlacementRelTo, PlacementLocation, PlacementRefDirection) in IFC4X3, without PlacementRelTo
    // in IFC2X3 and IFC4; the location an IfcVirtualGridIntersection(IntersectingAxes, OffsetDistances) of two
    // IfcGridAxis(AxisTag, AxisCurve, SameSense).
    std::size_t const first = context_.schema == Schema::ifc4x3 ? 1 : 0;
    Entity const* const relTo = first == 1 ? context_.referenced(placement, 0, {}, "PlacementRelTo", true) : nullptr;
    Entity const* const intersection = context_.referenced(placement, first, {}, "PlacementLocation", false);
    if (intersection == nullptr) {
        return std::nullopt;
    }
    // A straight line in plan. The direction has length 1, which the parallel test below relies
    // on.
    struct Line {
        Vec2 point;
        Vec2 direction;
    };
    Entity const* gridAxisEntity = nullptr;
    auto const axisLine = [&](Value const& value, double offset) -> std::optional<Line> {
        Entity const* const axis = context_.referencedBy(*intersection, value, {}, "an intersecting axis");
        Entity const* const curveEntity =
            axis != nullptr ? context_.referenced(*axis, 1, {}, "AxisCurve", false) : nullptr;
        AlignmentCurve const* const curve = curveEntity != nullptr ? curves_.curve(*curveEntity) : nullptr;
        if (curve == nullptr || curve->horizontal.empty()) {
            return std::nullopt;
        }
        // Each call overwrites this, so after both axes are read it holds the second one, and the
        // grid is looked up from that.
        gridAxisEntity = axis;
        // Only the two ends count: a curved axis is taken as the chord between them, and their
        // heights are dropped. A closed curve has no chord and gives no line.
        CurveFrame const a = curve->at(0);
        CurveFrame const b = curve->at(curve->length());
        Vec2 d{b.position[0] - a.position[0], b.position[1] - a.position[1]};
        double const l = std::hypot(d[0], d[1]);
        if (!(l > 0)) {
            return std::nullopt;
        }
        d = {d[0] / l, d[1] / l};
        // Reversing the direction also moves the offset to the other side: with d = (1, 0) an
        // offset of 2 shifts the line by (0, 2), with d = (-1, 0) by (0, -2).
        if (context_.enumeration(*axis, 2) == "F") {
            d = {-d[0], -d[1]};
        }
        // Offsets run square to the axis, to its left.
        return Line{{a.position[0] - d[1] * offset, a.position[1] + d[0] * offset}, d};
    };
    auto const axes = context_.list(*intersection, 0);
    auto const offsets = context_.list(*intersection, 1);
    auto const offset = [&](std::size_t i) {
        return i < offsets.size() ? context_.number(offsets[i]).value_or(0.0) : 0.0;
    };
    std::optional<Line> const u = axes.size() >= 2 ? axisLine(axes[0], offset(0)) : std::nullopt;
    std::optional<Line> const v = axes.size() >= 2 ? axisLine(axes[1], offset(1)) : std::nullopt;
    if (!u || !v) {
        context_.report(placement, "the grid axes cannot be intersected: the placement's reference is used");
        return relTo != nullptr ? placements_.objectPlacement(relTo) : identityTransform;
    }
    double const det = u->direction[0] * v->direction[1] - u->direction[1] * v->direction[0];
    // For unit directions det is the sine of the angle between the axes, so this limit does not
    // depend on how long they are.
    if (std::abs(det) < 1e-12) {
        context_.report(placement, "the grid axes are parallel: the placement's reference is used");
        return relTo != nullptr ? placements_.objectPlacement(relTo) : identityTransform;
    }
    Vec2 const w{v->point[0] - u->point[0], v->point[1] - u->point[1]};
    // Distance along u to the crossing. With u from (0, 0) towards (1, 0) and v from (3, 5)
    // towards (0, -1), det is -1, w is (3, 5) and t = -3 / -1 = 3, so the axes meet at (3, 0). The
    // third offset is the height.
    double const t = (w[0] * v->direction[1] - w[1] * v->direction[0]) / det;
    Vector3 const origin{u->point[0] + t * u->direction[0], u->point[1] + t * u->direction[1], offset(2)};
    Vector3 x{1, 0, 0};
    if (Entity const* const ref = context_.referenced(placement, first + 1, {}, "PlacementRefDirection", true)) {
        Vector3 d{};
        if (ref->type == context_.types.direction && context_.readVector(*ref, 0, 2, d)) {
            // The direction is flattened into the plan; a vertical one leaves nothing to
            // normalise, and x stays (1, 0, 0).
            x = unit({d[0], d[1], 0}).value_or(x);
        }
    }
    Transform const local = fromRows(x, {-x[1], x[0], 0}, {0, 0, 1}, origin);
    // The axes lie in the grid's own coordinates: the placement of the IfcGrid that lists them.
    Transform base = relTo != nullptr ? placements_.objectPlacement(relTo) : identityTransform;
    if (gridAxisEntity != nullptr) {
        if (gridOfAxis_.empty()) {
            // IfcGrid(..., ObjectPlacement 5, Representation 6, UAxes 7, VAxes 8, WAxes 9, ...), indexed once.
            for (Entity const& grid : context_.file.entities) {
                if (grid.complex || context_.typeName(grid) != "IFCGRID") {
                    continue;
                }
                for (std::size_t list = 7; list <= 9; ++list) {
                    for (Value const& a : context_.list(grid, list)) {
                        if (Entity const* const axis = context_.file.resolve(a)) {
                            gridOfAxis_.try_emplace(context_.position(*axis), &grid);
                        }
                    }
                }
            }
        }
        // The grid's placement, when a grid lists the axis, replaces a base taken from
        // PlacementRelTo.
        if (auto const it = gridOfAxis_.find(context_.position(*gridAxisEntity)); it != gridOfAxis_.end()) {
            base = placements_.objectPlacement(context_.referenced(*it->second, 5, {}, "ObjectPlacement", true));
        }
    }
    return compose(local, base);
}

} // namespace zet::ifc::geometry
