#pragma once

#include <Generate/Draw/ZetDraw.h>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zet::demo {

/// Where the camera looks from. `iso` is a three-quarter view from the front, the left and above, as CAD viewers
/// open a model (a long model is seen across instead, see `viewDirection`); the others look straight along an axis:
/// `top` down onto the plan (y up in the picture), `front` towards +y, `back` towards -y, `left` towards +x, `right`
/// towards -x.
enum class View { iso, top, front, back, left, right };

/// The view called `name` ("iso", "top", "front", "back", "left", "right"); absent for any other text.
std::optional<View> viewNamed(std::string_view name);

/// The axis-aligned bounds of one drawn part (a node), in model coordinates.
struct PartBounds {
    math::_3d::Point low;
    math::_3d::Point high;
};

/// Which parts a picture frames: true for each part near the bulk of the model, false for a part far from all the
/// rest (a north arrow beside a bridge, a type library at the origin). The bulk is the union of the parts whose
/// centres lie between the 5th and the 95th percentile along each axis, counted by weight (the square of a part's
/// size, so that many small parts far off weigh little against the model); a part is kept when its bounds meet the
/// bulk grown by a quarter of its largest side. When the kept parts would weigh less than half of the whole, or
/// there are fewer than three parts, every part is kept. Parts with bounds that are not finite are not kept.
std::vector<bool> framedParts(std::span<PartBounds const> parts);

/// The horizontal direction of a model's greatest spread (unit, z = 0), when the model is long: the parts' (their
/// centres' and their own extents') horizontal spread along it at least three times that across it. Absent for a
/// compact model or no parts. `framed` (as from framedParts, or empty for all) says which parts count.
std::optional<math::_3d::Vector> longAxisOf(std::span<PartBounds const> parts, std::vector<bool> const& framed);

/// A viewing direction: `back` points from the model towards the eye (unit), `up` is the picture's up (unit, at
/// right angles to `back`), and `towardsLight` the direction of the light (unit), which comes from above and from
/// the side of the camera, along a model axis so that mirror images in the other axis light alike.
struct ViewDirection {
    math::_3d::Vector back{0.0, -0.7809, 0.6247};
    math::_3d::Vector up{0.0, 0.6247, 0.7809};
    math::_3d::Vector towardsLight{0.0, -0.5477, 0.8365};
};

/// The direction of `view`. For `iso`, a long model (`longAxis`) is seen from above at 40 degrees, square to its long
/// axis so that it lies across the picture, from the side nearer the usual front-left view.
ViewDirection viewDirection(View view, std::optional<math::_3d::Vector> const& longAxis = std::nullopt);

} // namespace zet::demo
