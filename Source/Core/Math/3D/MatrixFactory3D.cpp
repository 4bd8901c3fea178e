/*
 * Derives a polygon's plane frame by summing a normal over its closed outline, then choosing an x
 * direction from its points.
 */
#include "Core/Math/3D/MatrixFactory3D.h"

#include "Core/Math/Epsilon.h"

#include <cmath>

namespace zet::math::_3d {

std::optional<Matrix> MatrixFactory::fromPoints(std::vector<Point> const& points)
{
    if (points.size() < 3) {
        return std::nullopt;
    }
    // Newell's normal, taken relative to the first point to keep large coordinates accurate.
    Point const& origin = points.front();
    Vector normal;
    for (std::size_t i = 0, n = points.size(); i < n; ++i) {
        Vector const a = points[i] - origin;
        Vector const b = points[(i + 1) % n] - origin;
        // The sum's length is twice the polygon's area: the counter-clockwise unit square in the
        // xy plane gives (0, 0, 2).
        normal += Vector{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    }
    double const length = normal.length();
    double const tolerance = Epsilon::current().length;
    if (!std::isfinite(length) || !(length > tolerance)) {
        return std::nullopt;
    }
    Vector xAxis;
    for (auto const& p : points) {
        // Points coinciding with the first, itself included, give no direction and are passed
        // over.
        Vector const edge = p - origin;
        if (edge.length() > tolerance) {
            xAxis = edge;
            break;
        }
    }
    return Matrix(origin, xAxis, normal * (1.0 / length));
}

} // namespace zet::math::_3d
