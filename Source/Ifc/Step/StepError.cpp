/*
 * Builds the message of a parse error and keeps its line, entity and reason as separate fields.
 */
#include "Ifc/Step/StepError.h"

#include <utility>

namespace zet::ifc {

namespace {

std::string describe(std::uint64_t line, std::optional<std::uint64_t> entityId, std::string const& reason)
{
    std::string text = "line " + std::to_string(line);
    if (entityId) {
        text += ", entity #" + std::to_string(*entityId);
    }
    return text + ": " + reason;
}

} // namespace

// The base class is initialised before the members, so describe reads reason_ before it is moved
// from.
StepError::StepError(std::uint64_t line_, std::optional<std::uint64_t> entityId_, std::string reason_)
    : std::runtime_error(describe(line_, entityId_, reason_)), line(line_), entityId(entityId_),
      reason(std::move(reason_))
{}

} // namespace zet::ifc
