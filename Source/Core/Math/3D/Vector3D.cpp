#include "Core/Math/3D/Vector3D.h"

#include "Core/Assert/Report.h"
#include "Core/Math/Epsilon.h"

#include <cmath>

namespace zet::math::_3d {

std::optional<Vector> Vector::normalized() const
{
    double const l = length();
    if (!std::isfinite(l) || Epsilon::current().length >= std::abs(l)) {
        return std::nullopt;
    }
    return Vector{x / l, y / l, z / l};
}

bool Vector::isEqual(Vector const& other) const
{
    double const tolerance = Epsilon::current().coordinate;
    // Written as "within" so that a NaN difference fails.
    return std::abs(x - other.x) <= tolerance && std::abs(y - other.y) <= tolerance &&
           std::abs(z - other.z) <= tolerance;
}

Vector Vector::operator/(double divisor) const
{
    if (std::abs(divisor) <= Epsilon::current().length) {
        ZET_REPORT("Division by zero", "zet::math::_3d::Vector::operator /");
        return {};
    }
    return {x / divisor, y / divisor, z / divisor};
}

} // namespace zet::math::_3d
