#pragma once

#include "Core/Math/ZetMathExport.h"

#include <cstdint>

namespace zet::math {

/// How many straight segments approximate a full circle.
///
/// Default rule: the fewest segments whose chords stay within `maxChordDeviation` (0.005 model units)
/// of the circle, n = ceil(pi / acos(1 - deviation / |radius|)), clamped to [`minSegments`, `maxSegments`]
/// = [8, 256]; a zero, non-finite or very small radius gets `minSegments`. `fixed(n)` answers n always.
/// Nothing here throws.
class ZETMATH_EXPORT CurveDiscretization {
public:
    /// The default rule described above.
    CurveDiscretization() = default;
    /// The chord rule with the given deviation and bounds; a `maxSegments` below `minSegments` is raised to
    /// it, and a deviation that is not positive (NaN included) makes every radius get `minSegments`.
    CurveDiscretization(double maxChordDeviation, std::uint64_t minSegments, std::uint64_t maxSegments);
    /// A policy that answers `segments` for every radius.
    static CurveDiscretization fixed(std::uint64_t segments);

    /// Segments for a full circle of the given radius (its sign is ignored).
    [[nodiscard]] std::uint64_t numberOfCircleSegments(double radius) const;
    /// The greatest distance of a chord from its curve (unused when fixed).
    [[nodiscard]] double maxChordDeviation() const { return maxChordDeviation_; }
    /// Fewest and most segments per full circle (both the fixed count when fixed).
    [[nodiscard]] std::uint64_t minSegments() const { return minSegments_; }
    [[nodiscard]] std::uint64_t maxSegments() const { return maxSegments_; }
    /// True for a policy made by fixed().
    [[nodiscard]] bool isFixed() const { return fixed_; }

private:
    double maxChordDeviation_ = 0.005;
    std::uint64_t minSegments_ = 8;
    std::uint64_t maxSegments_ = 256;
    bool fixed_ = false;
};

} // namespace zet::math
