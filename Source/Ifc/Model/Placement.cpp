/*
 * Turns the placement instances of an IFC file into transforms. Axis placements and transformation
 * operators become frames built from checked origins and orthogonalised axes, and chains of local
 * placements are composed from the root down into world transforms. Unusable input falls back to a
 * default axis, the origin or the identity, so callers get a transform in every case. Results are
 * cached by instance position: frames_ serves both axis placements and operators, while
 * worldPlacements_ holds finished world transforms and lets a later walk stop at the first
 * ancestor already resolved.
 */
#include "Ifc/Model/PlacementPrivate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

namespace zet::ifc {

namespace {

// Directions shorter than this cannot be normalised; sines of angles below it count as parallel.
constexpr double degenerate = 1e-12;

double dot(Vector3 const& a, Vector3 const& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vector3 cross(Vector3 const& a, Vector3 const& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vector3 scaled(Vector3 const& v, double s)
{
    return {v[0] * s, v[1] * s, v[2] * s};
}

Vector3 minus(Vector3 const& a, Vector3 const& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

std::optional<Vector3> normalised(Vector3 const& v)
{
    double const length = std::sqrt(dot(v, v));
    // Written as a negated comparison so that a NaN length is refused too. The finite test catches
    // overflow: a component of 1e200 squares to infinity, and dividing by that length would give a
    // zero vector.
    if (!(length > degenerate) || !std::isfinite(length)) {
        return std::nullopt;
    }
    return scaled(v, 1.0 / length);
}

/// `v` normalised, or `fallback` when v is absent or cannot be normalised.
Vector3 unitOr(std::optional<Vector3> const& v, Vector3 const& fallback)
{
    return v ? normalised(*v).value_or(fallback) : fallback;
}

bool isParallel(Vector3 const& unitA, Vector3 const& b)
{
    auto const unitB = normalised(b);
    // For unit vectors the length of the cross product is the sine of their angle, so opposite
    // directions count as parallel as well. A vector that cannot be normalised also answers true,
    // which makes callers drop it.
    return !unitB || std::sqrt(dot(cross(unitA, *unitB), cross(unitA, *unitB))) <= degenerate;
}

/// IFC's first projected axis: `reference` (or the x axis) made perpendicular to the unit `z`. The caller has made
/// sure that `reference`, when given, is not parallel to z.
Vector3 firstProjectedAxis(Vector3 const& z, std::optional<Vector3> const& reference)
{
    Vector3 v = reference.value_or(Vector3{1, 0, 0});
    // Without a reference the x axis serves, unless z runs along it and nothing would remain after
    // the projection; z = (1,0,0) therefore gets (0,1,0).
    if (!reference && isParallel(z, v)) {
        v = {0, 1, 0};
    }
    // The dereference relies on the caller's isParallel test, which also rejects references
    // without a usable length.
    v = *normalised(v);
    // Removes the part of v along z and rescales the rest: z = (0,0,1) with reference (1,0,1)
    // leaves about (0.707,0,0), which becomes (1,0,0).
    return normalised(minus(v, scaled(z, dot(v, z)))).value_or(Vector3{1, 0, 0});
}

} // namespace

PlacementResolver::PlacementResolver(ExtractContext const& context) : context_(context) {}

// An unset attribute gives nothing without a report, since the reference is read as optional. The
// vector is returned as written, not normalised, but is known to be normalisable.
std::optional<Vector3> PlacementResolver::direction(Entity const& owner, std::size_t i, char const* what)
{
    Entity const* const d = context_.referenced(owner, i, {context_.types.direction}, what, true);
    if (d == nullptr) {
        return std::nullopt;
    }
    Vector3 v{};
    Value const* const ratios = context_.attribute(*d, 0);
    if (ratios == nullptr || !context_.readVector(*ratios, 2, v) || !normalised(v)) {
        context_.report(*d, "DirectionRatios are not a usable direction: the default is used for " + std::string(what));
        return std::nullopt;
    }
    return v;
}

// The point is required, so an unset attribute is reported as well. Coordinates stay in the file's
// length unit; no scaling to metres happens here.
Vector3 PlacementResolver::location(Entity const& owner, std::size_t i, char const* what)
{
    Entity const* const p = context_.referenced(owner, i, {context_.types.cartesianPoint}, what, false);
    Vector3 v{0, 0, 0};
    if (p == nullptr) {
        return v;
    }
    Value const* const coordinates = context_.attribute(*p, 0);
    if (coordinates == nullptr || !context_.readVector(*coordinates, 1, v)) {
        context_.report(*p, "Coordinates are not 1 to 3 finite numbers: the origin is used");
        return {0, 0, 0};
    }
    return v;
}

Transform PlacementResolver::axisPlacement(Entity const& placement)
{
    auto const key = context_.position(placement);
    if (Transform const* const cached = frames_.find(key)) {
        return *cached;
    }
    IfcTypes const& t = context_.types;
    Transform frame = identityTransform;
    if (placement.type == t.axis2Placement3D) {
        Vector3 const origin = location(placement, 0, "Location of IfcAxis2Placement3D");
        Vector3 const z = unitOr(direction(placement, 1, "Axis of IfcAxis2Placement3D"), {0, 0, 1});
        std::optional<Vector3> reference = direction(placement, 2, "RefDirection of IfcAxis2Placement3D");
        if (reference && isParallel(z, *reference)) {
            context_.report(placement, "RefDirection is parallel to Axis: the default x direction is used");
            reference.reset();
        }
        // x is perpendicular to z and both have unit length, so cross(z, x) completes a
        // right-handed frame without another normalisation.
        Vector3 const x = firstProjectedAxis(z, reference);
        frame = fromRows(x, cross(z, x), z, origin);
    } else if (placement.type == t.axis2Placement2D) {
        Vector3 const origin = location(placement, 0, "Location of IfcAxis2Placement2D");
        std::optional<Vector3> reference = direction(placement, 1, "RefDirection of IfcAxis2Placement2D");
        // Flattened before normalising, so that a third ratio cannot tilt the axis out of the
        // plane. If nothing is left, unitOr supplies the x axis.
        if (reference) {
            (*reference)[2] = 0;
        }
        Vector3 const x = unitOr(reference, {1, 0, 0});
        // y is x turned a quarter to the left: x = (0,1,0) gives y = (-1,0,0).
        frame = fromRows(x, {-x[1], x[0], 0}, {0, 0, 1}, origin);
    } else {
        context_.report(placement, "a placement of type " + context_.shownTypeName(placement) +
                                       " cannot be read: the identity is used");
    }
    // The identity used for an unreadable type is stored too, so the next request is answered from
    // the cache.
    frames_.insert(key, frame);
    return frame;
}

Transform PlacementResolver::transformationOperator(Entity const& op)
{
    auto const key = context_.position(op);
    if (Transform const* const cached = frames_.find(key)) {
        return *cached;
    }
    IfcTypes const& t = context_.types;
    bool const nonUniform = op.type == t.transformationOperator3DnonUniform;
    std::optional<Vector3> const axis1 = direction(op, 0, "Axis1");
    std::optional<Vector3> const axis2 = direction(op, 1, "Axis2");
    Vector3 const origin = location(op, 2, "LocalOrigin");
    auto const readScale = [&](std::size_t i, double fallback, char const* what) {
        // isUnset also covers a missing attribute, which is what makes the dereference of
        // attribute() below valid.
        if (context_.isUnset(op, i)) {
            return fallback;
        }
        auto const s = context_.number(*context_.attribute(op, i));
        if (!s || !std::isfinite(*s)) {
            context_.report(op, std::string(what) + " is not a number: " + std::to_string(fallback) + " is used");
            return fallback;
        }
        if (*s <= 0) {
            context_.report(op, std::string(what) + " is not positive (" + std::to_string(*s) + "): used as given");
        }
        return *s;
    };
    double const scale = readScale(3, 1.0, "Scale");
    std::optional<Vector3> const axis3 = direction(op, 4, "Axis3");
    // Scale2 and Scale3 default to Scale, not to 1: a non-uniform operator with Scale 2 and
    // neither of them set scales all three axes by 2.
    double const scale2 = nonUniform ? readScale(5, scale, "Scale2") : scale;
    double const scale3 = nonUniform ? readScale(6, scale, "Scale3") : scale;

    // IFC's base axes: D1 from Axis3, D2 the first projected axis of D1 and Axis1, D3 the second projected axis
    // (Axis2 made perpendicular to D1 and D2), which is how an operator mirrors.
    Vector3 const d1 = unitOr(axis3, {0, 0, 1});
    std::optional<Vector3> reference = axis1;
    if (reference && isParallel(d1, *reference)) {
        context_.report(op, "Axis1 is parallel to Axis3: the default x direction is used");
        reference.reset();
    }
    Vector3 const d2 = firstProjectedAxis(d1, reference);
    Vector3 const v = axis2.value_or(Vector3{0, 1, 0});
    // The sign of Axis2 survives the projection. With the other axes at their defaults, Axis2 =
    // (0,-1,0) gives d3 = (0,-1,0), where the right-handed choice would be (0,1,0), so the result
    // mirrors.
    auto d3 = normalised(minus(minus(v, scaled(d1, dot(v, d1))), scaled(d2, dot(v, d2))));
    if (!d3) {
        // Without Axis2 the default y direction can itself lie in that plane, for instance when
        // Axis3 is (0,1,0); this is no fault of the file and goes unreported.
        if (axis2) {
            context_.report(op, "Axis2 lies in the plane of Axis1 and Axis3: the right-handed y direction is used");
        }
        d3 = cross(d1, d2);
    }
    // The rows are the images of x, y and z, hence the order d2, d3, d1, each with its own scale.
    Transform const m = fromRows(scaled(d2, scale), scaled(*d3, scale2), scaled(d1, scale3), origin);
    frames_.insert(key, m);
    return m;
}

Transform PlacementResolver::relativePlacement(Entity const& localPlacement)
{
    IfcTypes const& t = context_.types;
    // IfcLocalPlacement(PlacementRelTo, RelativePlacement)
    Entity const* const relative = context_.referenced(localPlacement, 1, {t.axis2Placement3D, t.axis2Placement2D},
                                                       "RelativePlacement of IfcLocalPlacement", false);
    // Without a usable RelativePlacement the object coincides with its parent's frame.
    return relative == nullptr ? identityTransform : axisPlacement(*relative);
}

Transform PlacementResolver::objectPlacement(Entity const* placement)
{
    // Walk up to the root or to a placement already resolved, then compose downwards, caching every level.
    // The buffer is taken, not borrowed: a resolver of other placements may come back here.
    std::vector<Entity const*> chain = std::move(chain_);
    // The buffer comes back from the previous call with its old entries; clearing drops them and
    // keeps the capacity.
    chain.clear();
    // Chains are a few levels deep: a cycle is looked for in the chain itself, and through a set once it is long.
    constexpr std::size_t scanned = 32;
    std::unordered_set<std::uint32_t> onChain;
    Transform world = identityTransform;
    // A null placement skips the loop and yields the identity. Only local placements not yet
    // resolved enter the chain, innermost first.
    for (Entity const* e = placement; e != nullptr;) {
        auto const key = context_.position(*e);
        if (Transform const* const cached = worldPlacements_.find(key)) {
            world = *cached;
            break;
        }
        // The callback may decline by returning nothing, and the instance then falls through to
        // the report below.
        if (e->type != context_.types.localPlacement && !e->complex && otherPlacements_) {
            if (std::optional<Transform> const other = otherPlacements_(*e)) {
                world = *other;
                worldPlacements_.insert(key, world);
                break;
            }
        }
        if (e->type != context_.types.localPlacement) {
            context_.report(*e, "a placement of type " +
                                    (e->complex ? std::string("(complex)") : context_.shownTypeName(*e)) +
                                    " cannot be read: the identity is used");
            worldPlacements_.insert(key, identityTransform);
            break;
        }
        bool cycle = false;
        if (chain.size() < scanned) {
            cycle = std::find(chain.begin(), chain.end(), e) != chain.end();
        } else {
            // Filled once, when the chain reaches 32 entries; from then on the insert below both
            // tests for a repeat and records the new entry.
            if (onChain.empty()) {
                for (Entity const* c : chain) {
                    onChain.insert(context_.position(*c));
                }
            }
            cycle = !onChain.insert(key).second;
        }
        // With A relative to B and B relative to A, a walk from A stops on meeting A again with
        // chain A, B. B is then placed against the identity and A against B.
        if (cycle) {
            context_.report(*e, "PlacementRelTo leads around in a cycle: the chain is cut here");
            break;
        }
        chain.push_back(e);
        // Any target type is accepted here, because the loop itself sorts out placements that are
        // not local. An unset or unusable reference gives null and makes this level the root.
        e = context_.referenced(*e, 0, {}, "PlacementRelTo of IfcLocalPlacement", true);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Runs from the outermost level inwards, so world holds the parent's transform when a
        // level is composed with it. Without rotations, a parent at (10,0,0) and a relative origin
        // of (1,0,0) give (11,0,0).
        world = compose(relativePlacement(**it), world);
        worldPlacements_.set(context_.position(**it), world);
    }
    chain_ = std::move(chain);
    return world;
}

} // namespace zet::ifc
