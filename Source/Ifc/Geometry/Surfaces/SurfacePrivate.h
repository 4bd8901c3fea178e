#pragma once

#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Geometry/Surfaces/BSplinePrivate.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The surfaces that carry the faces of advanced breps, evaluated at (u, v) and inverted: a point of the surface back
// to its (u, v), so that a face's boundary can be laid out in the parameter plane and triangulated there.
namespace zet::ifc::geometry {

/// A point of the parameter plane.
using Uv = std::array<double, 2>;

/// One surface, read from the file, in the item's coordinates.
struct Surface {
    /// Which kind.
    enum class Kind : std::uint8_t { plane, cylinder, cone, sphere, torus, extrusion, revolution, bspline };
    Kind kind = Kind::plane;
    /// Position of elementary surfaces (x, y, z axes and origin); the frame of swept ones.
    Transform frame = identityTransform;
    /// Radius (cylinder, cone at v = 0, sphere), major radius (torus).
    double radius = 0;
    /// Minor radius (torus); tangent of the semi-angle (cone).
    double second = 0;
    /// The swept curve of an extrusion or revolution as a polyline in `frame`, with arc lengths (the parameter).
    std::vector<Vector3> curve;
    std::vector<double> curveLength;
    /// Extrusion: direction in the item's coordinates; revolution: axis point and direction in them.
    Vector3 direction{0, 0, 1};
    Vector3 axisPoint{0, 0, 0};
    /// Revolution: the radial direction of parameter u = 0, square to the axis.
    Vector3 reference{1, 0, 0};
    /// The B-spline surface (kind bspline), its points in the item's coordinates.
    BSplineSurface spline;
    /// False when no parameter ever stops moving the point (no pole, no apex), so that none is looked for.
    bool mayCollapse = true;
    /// Period of u and of v (2π for the angles of round surfaces, the domain's length where a B-spline surface's
    /// net closes), 0 when not periodic. `at` takes parameters of a periodic direction beyond the domain.
    double uPeriod = 0;
    double vPeriod = 0;

    /// The point at (u, v), and into `normal` (when given) the unit normal Su × Sv (zero where it is undefined).
    [[nodiscard]] Vector3 at(Uv const& uv, Vector3* normal = nullptr) const;
    /// The parameters of the point of the surface nearest to `p` (found from `hint` for B-splines, when given). For
    /// B-splines also, when given, the unit normal there into `normal` (zero where it is undefined) and the distance
    /// from `p` to the surface's point there into `distance`, as the search's last step found them; the other kinds
    /// leave both as they are.
    [[nodiscard]] Uv parameters(Vector3 const& p, Uv const* hint, Vector3* normal = nullptr,
                                double* distance = nullptr) const;
    /// True when the surface is a plane.
    [[nodiscard]] bool planar() const { return kind == Kind::plane; }
};

/// Reads the surface of a face (IfcPlane, IfcCylindricalSurface, IfcConicalSurface, IfcSphericalSurface,
/// IfcToroidalSurface, IfcSurfaceOfLinearExtrusion, IfcSurfaceOfRevolution, IfcBSplineSurfaceWithKnots,
/// IfcRationalBSplineSurfaceWithKnots); nothing, reported, for other kinds or faults.
[[nodiscard]] std::optional<Surface> readSurface(GeometryReader& reader, Entity const& surface);

/// Reads an IfcBSplineCurveWithKnots or IfcRationalBSplineCurveWithKnots; nothing, reported, on a fault (knots that
/// do not fit the points, weights not positive, a degree out of range).
[[nodiscard]] std::optional<BSplineCurve> readBSplineCurve(GeometryReader& reader, Entity const& curve);

} // namespace zet::ifc::geometry
