#pragma once

#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Vector3D.h"

#include <vector>

namespace zet::generate::draw {

/// Maps every normal by the inverse transpose of m, normalised; a normal that cannot be normalised
/// keeps its mapped length. Builds the normal matrix once, even for an empty list: callers decide
/// whether their normals warrant the 4×4 work.
void transformNormals(std::vector<math::_3d::Vector>& normals, math::_3d::Matrix const& m);

} // namespace zet::generate::draw
