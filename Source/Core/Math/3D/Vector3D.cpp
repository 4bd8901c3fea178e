/*
 * Applies the calling thread's current tolerances to vector operations: the length tolerance for
 * normalising and dividing, the coordinate tolerance for comparing.
 */
#include "Core/Math/3D/Vector3D.h"

#include "Core/Assert/Report.h"
#include "Core/Math/3D/VectorRulesPrivate.h"
#include "Core/Math/Epsilon.h"

#include <cmath>

namespace zet::math::_3d {

std::optional<Vector> Vector::normalized() const
{
    return normalizedWithin(*this, Epsilon::current().length);
}

bool Vector::isEqual(Vector const& other) const
{
    return isEqualWithin(*this, other, Epsilon::current().coordinate);
}

Vector Vector::operator/(double divisor) const
{
    // At the default tolerance of 1e-9, a divisor of 1e-10 already counts as zero.
    if (std::abs(divisor) <= Epsilon::current().length) {
        ZET_REPORT("Division by zero", "zet::math::_3d::Vector::operator /");
        return {};
    }
    return {x / divisor, y / divisor, z / divisor};
}

} // namespace zet::math::_3d
