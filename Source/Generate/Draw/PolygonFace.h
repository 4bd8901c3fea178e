#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace zet::generate::draw {

/// One face of a polygonal set: an outer boundary and its holes, each a loop of vertex indices. The indices
/// are not checked here; copying the loops may throw std::bad_alloc.
struct PolygonFace {
    /// Vertex indices of the outer boundary, in winding order.
    std::vector<std::uint32_t> outerLoop;
    /// The holes, each a loop of vertex indices.
    std::vector<std::vector<std::uint32_t>> innerLoops;

    /// No loops.
    PolygonFace() = default;
    /// A copy of `outerLoop` and the given holes (none when absent).
    PolygonFace(std::vector<std::uint32_t> const& outerLoop_,
                std::optional<std::vector<std::vector<std::uint32_t>>> innerLoops_ = std::nullopt)
        : outerLoop(outerLoop_), innerLoops(innerLoops_ ? std::move(*innerLoops_) : std::vector<std::vector<std::uint32_t>>{})
    {
    }
};

} // namespace zet::generate::draw
