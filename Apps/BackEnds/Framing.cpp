/*
 * Chooses which parts of a model a picture should show and the direction to look from. Parts are
 * weighed by the squared diagonal of their bounds; framedParts uses that weight to find the bulk,
 * and longAxisOf uses it to measure the horizontal spread, optionally over the framed parts only.
 * The axis it finds can then be handed to viewDirection, which reads it for the iso view alone. A
 * weight of zero marks a part whose bounds are not finite, and later loops skip such parts by it.
 * No state is kept between calls, so the weights are computed anew in both functions.
 */
#include "Framing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace zet::demo {

namespace {

using math::_3d::Point;
using math::_3d::Vector;

// A vector of zero length comes back unchanged, which avoids a division by zero.
Vector unit(Vector v)
{
    double const length = v.length();
    return length > 0.0 ? v * (1.0 / length) : v;
}

// A single infinite or NaN coordinate is enough to exclude the part, since it would spoil every
// sum and bound it entered.
bool isFinite(PartBounds const& b)
{
    return std::isfinite(b.low.x) && std::isfinite(b.low.y) && std::isfinite(b.low.z) && std::isfinite(b.high.x) &&
           std::isfinite(b.high.y) && std::isfinite(b.high.z);
}

double coordinate(Point const& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

double centreOf(PartBounds const& b, int axis)
{
    return (coordinate(b.low, axis) + coordinate(b.high, axis)) / 2;
}

// Part weights: the square of the diagonal, with a floor so that points and flat parts count a little.
std::vector<double> weightsOf(std::span<PartBounds const> parts, double& total)
{
    std::vector<double> weights(parts.size(), 0.0);
    double largest = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (isFinite(parts[i])) {
            double const size = (parts[i].high - parts[i].low).length();
            weights[i] = size * size;
            largest = std::max(largest, weights[i]);
        }
    }
    // The floor follows the largest part: beside a part of diagonal 10 (weight 100) a point weighs
    // 1e-10. When all parts are points the absolute 1e-300 takes over, so a finite part ends above
    // zero, and callers rely on that to tell it from one that is not finite.
    double const floor = std::max(largest * 1e-12, 1e-300);
    total = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The bounds are tested again instead of the weight, because a finite point still has
        // weight zero here.
        if (isFinite(parts[i])) {
            weights[i] = std::max(weights[i], floor);
            total += weights[i];
        }
    }
    return weights;
}

// The centre coordinates along `axis` at the given shares of the weight of the finite parts; of a model of very
// many parts, from every k-th part only (some 65,536 of them), which tells the bulk as well at a fraction of the cost.
std::array<double, 2> percentiles(std::span<PartBounds const> parts, std::vector<double> const& weights, int axis,
                                  double lowShare, double highShare)
{
    constexpr std::size_t sampled = 65536;
    // The division rounds down: 200,000 parts give a stride of 3 and 66,667 samples, while
    // anything below 131,072 parts is read in full.
    std::size_t const stride = std::max<std::size_t>(1, parts.size() / sampled);
    std::vector<std::pair<double, double>> centres; // centre, weight
    centres.reserve(parts.size() / stride + 1);
    // This total covers the sampled parts only, so that the shares below refer to the same set as
    // the running sum.
    double total = 0.0;
    for (std::size_t i = 0; i < parts.size(); i += stride) {
        if (weights[i] > 0.0) {
            centres.emplace_back(centreOf(parts[i], axis), weights[i]);
            total += weights[i];
        }
    }
    if (centres.empty()) {
        return {0.0, 0.0};
    }
    // Sorting by centre makes the running sum a cumulative weight. With centres 0, 1, 2 of weights
    // 1, 98, 1, the sum passes both 5 and 95 at centre 1, so the range is [1, 1] and both light
    // parts fall outside it.
    std::sort(centres.begin(), centres.end());
    std::array<double, 2> result{centres.front().first, centres.back().first};
    double running = 0.0;
    bool haveLow = false;
    for (auto const& [centre, weight] : centres) {
        running += weight;
        if (!haveLow && running >= lowShare * total) {
            result[0] = centre;
            haveLow = true;
        }
        if (running >= highShare * total) {
            result[1] = centre;
            break;
        }
    }
    return result;
}

} // namespace

std::optional<View> viewNamed(std::string_view name)
{
    constexpr std::array<std::pair<std::string_view, View>, 6> names{{{"iso", View::iso},
                                                                      {"top", View::top},
                                                                      {"front", View::front},
                                                                      {"back", View::back},
                                                                      {"left", View::left},
                                                                      {"right", View::right}}};
    for (auto const& [text, view] : names) {
        if (text == name) {
            return view;
        }
    }
    return std::nullopt;
}

std::vector<bool> framedParts(std::span<PartBounds const> parts)
{
    std::vector<bool> kept(parts.size(), false);
    double total = 0.0;
    std::vector<double> const weights = weightsOf(parts, total);
    std::size_t finite = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        kept[i] = weights[i] > 0.0;
        finite += kept[i] ? 1 : 0;
    }
    // Only finite parts are counted, so three parts of which one is not finite also leave here,
    // with the two finite ones kept.
    if (finite < 3) {
        return kept;
    }
    std::array<std::array<double, 2>, 3> range{};
    for (int axis = 0; axis < 3; ++axis) {
        range[static_cast<std::size_t>(axis)] = percentiles(parts, weights, axis, 0.05, 0.95);
    }
    // The bulk: the bounds of the parts centred within the percentiles.
    Point low{INFINITY, INFINITY, INFINITY};
    // The box starts inside out, so the first part taken in replaces both corners, and a box that
    // took in none is still recognizable afterwards.
    Point high{-INFINITY, -INFINITY, -INFINITY};
    auto const within = [&](PartBounds const& b) {
        for (int axis = 0; axis < 3; ++axis) {
            double const c = centreOf(b, axis);
            auto const& r = range[static_cast<std::size_t>(axis)];
            if (c < r[0] || c > r[1]) {
                return false;
            }
        }
        return true;
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (weights[i] > 0.0 && within(parts[i])) {
            low = {std::min(low.x, parts[i].low.x), std::min(low.y, parts[i].low.y), std::min(low.z, parts[i].low.z)};
            high = {std::max(high.x, parts[i].high.x), std::max(high.y, parts[i].high.y),
                    std::max(high.z, parts[i].high.z)};
        }
    }
    // The percentiles are found separately for each axis, so it can happen that no part is centred
    // within all three ranges; the box is then still inside out.
    if (!(low.x <= high.x)) {
        return kept;
    }
    // One margin serves all axes: a bulk of 40 by 10 by 2 grows by 10 on every side, so a flat
    // model also keeps parts a little above or below it.
    double const margin = std::max({high.x - low.x, high.y - low.y, high.z - low.z}) / 4;
    low = {low.x - margin, low.y - margin, low.z - margin};
    high = {high.x + margin, high.y + margin, high.z + margin};
    double keptWeight = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        PartBounds const& b = parts[i];
        // Bounds that merely touch count as meeting. The whole bounds are compared, not the
        // centre, so a long part that reaches into the bulk stays even if its centre lies far out.
        kept[i] = weights[i] > 0.0 && b.low.x <= high.x && b.high.x >= low.x && b.low.y <= high.y &&
                  b.high.y >= low.y && b.low.z <= high.z && b.high.z >= low.z;
        keptWeight += kept[i] ? weights[i] : 0.0;
    }
    if (keptWeight < total / 2) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            kept[i] = weights[i] > 0.0;
        }
    }
    return kept;
}

std::optional<Vector> longAxisOf(std::span<PartBounds const> parts, std::vector<bool> const& framed)
{
    double total = 0.0;
    std::vector<double> const weights = weightsOf(parts, total);
    // `framed` must be empty or hold one entry per part, as its index is not checked.
    auto const counts = [&](std::size_t i) { return weights[i] > 0.0 && (framed.empty() || framed[i]); };
    double sum = 0.0, mx = 0.0, my = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (counts(i)) {
            sum += weights[i];
            mx += weights[i] * centreOf(parts[i], 0);
            my += weights[i] * centreOf(parts[i], 1);
        }
    }
    if (!(sum > 0.0)) {
        return std::nullopt;
    }
    mx /= sum;
    my /= sum;
    // The weighted covariance of the centres, each part also spread evenly over its own bounds.
    double xx = 0.0, yy = 0.0, xy = 0.0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (counts(i)) {
            double const dx = centreOf(parts[i], 0) - mx;
            double const dy = centreOf(parts[i], 1) - my;
            double const sx = parts[i].high.x - parts[i].low.x;
            double const sy = parts[i].high.y - parts[i].low.y;
            // An even spread over a length s has the variance s * s / 12. A single part of 12 by 2
            // thus gives 12 and 1/3 per unit of weight, a ratio of 36, and counts as long by
            // itself. The mixed term needs no such addition, because a box along the axes has no
            // covariance of its own.
            xx += weights[i] * (dx * dx + sx * sx / 12);
            yy += weights[i] * (dy * dy + sy * sy / 12);
            xy += weights[i] * dx * dy;
        }
    }
    // Eigenvalues of [[xx, xy], [xy, yy]]; the spread along an axis goes with the square root of its eigenvalue,
    // so three times the spread is nine times the eigenvalue.
    double const mean = (xx + yy) / 2;
    double const root = std::sqrt(((xx - yy) / 2) * ((xx - yy) / 2) + xy * xy);
    double const greatest = mean + root;
    double const least = mean - root;
    // The sums were not divided by the weight, since only their ratio matters. Rounding can push
    // the lesser eigenvalue just below zero when all lies on one line, hence the clamp.
    if (!(greatest > 0.0) || greatest < 9.0 * std::max(least, 0.0)) {
        return std::nullopt;
    }
    // Half the angle of the doubled terms gives the main axis: for xx equal to yy and xy positive,
    // atan2 gives 90 degrees and the axis lies at 45. The sign of the direction carries no
    // meaning.
    double const angle = 0.5 * std::atan2(2 * xy, xx - yy);
    return Vector{std::cos(angle), std::sin(angle), 0.0};
}

ViewDirection viewDirection(View view, std::optional<Vector> const& longAxis)
{
    Vector back;
    switch (view) {
    case View::top:
        // Returned at once, because the cross product with z below would vanish for a vertical
        // direction and leave no right or up.
        return {{0, 0, 1}, {0, 1, 0}, unit({0, -0.55, 0.84})};
    case View::front:
        back = {0, -1, 0};
        break;
    case View::back:
        back = {0, 1, 0};
        break;
    case View::left:
        back = {-1, 0, 0};
        break;
    case View::right:
        back = {1, 0, 0};
        break;
    case View::iso: {
        constexpr double elevation = 0.61; // radians, 35 degrees
        Vector across = unit({-0.5, -1.0, 0.0});
        double rise = elevation;
        if (longAxis) {
            // Square to the axis, from the side the usual view looks from.
            Vector side{-longAxis->y, longAxis->x, 0.0};
            // The side is flipped where needed, so the axis may point either way: (1, 0) gives the
            // side (0, 1), whose product with `across` is negative, and the eye goes to (0, -1),
            // the front.
            across = side.dot(across) >= 0.0 ? side : -side;
            rise = 0.70; // 40 degrees
        }
        back = across * std::cos(rise) + Vector{0, 0, std::sin(rise)};
        break;
    }
    }
    back = unit(back);
    // For the front view, (0, 1, 0) cross (0, 0, 1) gives the right (1, 0, 0), and from it the up
    // (0, 0, 1). This holds only while `back` is not vertical.
    Vector const right = unit(Vector{-back.x, -back.y, -back.z}.cross({0, 0, 1}));
    Vector const up = right.cross(-back);
    // The light along the model axis nearest to the camera's side, and from above.
    Vector side = std::abs(back.x) > std::abs(back.y) ? Vector{back.x > 0 ? 1.0 : -1.0, 0, 0}
                                                      : Vector{0, back.y > 0 ? 1.0 : -1.0, 0};
    return {back, up, unit(side * 0.55 + Vector{0, 0, 0.84})};
}

} // namespace zet::demo
