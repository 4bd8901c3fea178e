#pragma once

// Internal to ZetDraw: the pieces of the texture-coordinate unit that other units of the library share.

#include "Core/Math/2D/Bounding2D.h"
#include "Core/Math/2D/Point2D.h"
#include "Core/Math/3D/Matrix3D.h"
#include "Core/Math/3D/Point3D.h"

#include <vector>

namespace zet::generate::draw::textureCoordsCalculateHelper {

/// The shared identity matrix, made once on first use and read-only afterwards.
math::_3d::Matrix const& identityMatrix();

/// Replaces `out` by the (x, y) of each point mapped by `matrix`, in order; `out` keeps its capacity.
void projectOntoPlane(std::vector<math::_3d::Point> const& points, math::_3d::Matrix const& matrix,
                      std::vector<math::_2d::Point>& out);

/// The (x, y) of each point mapped by `matrix`, in order.
std::vector<math::_2d::Point> projectOntoPlane(std::vector<math::_3d::Point> const& points,
                                               math::_3d::Matrix const& matrix);

/// The bounds of the points, grown point by point from the empty bounds; NaN coordinates do not move them.
math::_2d::Bounding boundsOf(std::vector<math::_2d::Point> const& points);

} // namespace zet::generate::draw::textureCoordsCalculateHelper
