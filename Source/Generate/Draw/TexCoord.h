#pragma once

namespace zet::generate::draw {

/// A texture coordinate: computed in 64-bit floats, stored as the nearest 32-bit values.
struct TexCoord {
    float u = 0.0f; ///< horizontal texture coordinate
    float v = 0.0f; ///< vertical texture coordinate

    /// Exact equality of both values.
    constexpr bool operator==(TexCoord const&) const = default;
};

} // namespace zet::generate::draw
