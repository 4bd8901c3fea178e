#pragma once

// Internal to the three libraries: the one way a unit makes a report.

#include "Core/Assert/Assert.h"

#include <string_view>

namespace zet::assert::detail {

inline void report(std::string_view message, std::string_view function, std::string_view file, int line)
{
    if (!Assert::isEnabled()) {
        return;
    }
    Assert::addAssert(AssertInfo{0, message, function, file, static_cast<std::int32_t>(line)});
}

// For messages that must be assembled: nothing is built while reporting is off.
template <typename MakeMessage>
void reportWith(MakeMessage&& makeMessage, std::string_view function, std::string_view file, int line)
{
    if (!Assert::isEnabled()) {
        return;
    }
    auto const message = makeMessage();
    Assert::addAssert(AssertInfo{0, message, function, file, static_cast<std::int32_t>(line)});
}

} // namespace zet::assert::detail

/// Reports `message` from the qualified function name `function` (a literal) at this file and line.
#define ZET_REPORT(message, function) ::zet::assert::detail::report((message), (function), __FILE__, __LINE__)
/// As ZET_REPORT, with a callable that builds the message only when reporting is on.
#define ZET_REPORT_WITH(makeMessage, function) \
    ::zet::assert::detail::reportWith((makeMessage), (function), __FILE__, __LINE__)
