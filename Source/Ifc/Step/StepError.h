#pragma once

#include "Ifc/ZetIfcExport.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace zet::ifc {

/// A file that is not well-formed ISO 10303-21: says where (line, entity) and what.
class ZETIFC_EXPORT StepError : public std::runtime_error {
public:
    /// Line (1-based) where the fault was found.
    std::uint64_t line = 0;
    /// The instance the fault lies in (after its `#id =`); none for a fault between instances, in a fragment that is
    /// no instance (such as `#12` without `=`), in the header or in the trailer.
    std::optional<std::uint64_t> entityId;
    /// What is wrong, without the position.
    std::string reason;

    /// what() reads "line L, entity #N: reason" (or "line L: reason" when no entity is known).
    StepError(std::uint64_t line_, std::optional<std::uint64_t> entityId_, std::string reason_);
};

} // namespace zet::ifc
