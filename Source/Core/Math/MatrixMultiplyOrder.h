#pragma once

#include <cstdint>

namespace zet::math {

/// Where a further operation goes relative to a matrix's existing mapping.
enum class MatrixMultiplyOrder : std::int32_t {
    Prepend = 0, ///< applies before the existing mapping
    Append = 1   ///< applies after the existing mapping
};

} // namespace zet::math
