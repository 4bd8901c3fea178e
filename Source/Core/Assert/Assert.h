#pragma once

#include "Core/Assert/ZetAssertExport.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zet::assert {

/// One report of a broken precondition; the views live only until addAssert returns.
struct AssertInfo {
    std::int32_t kind = 0;         ///< 0 for every report of this code base
    std::string_view message;      ///< what went wrong
    std::string_view function;     ///< qualified name of the reporting function
    std::string_view file;         ///< path of the reporting source unit
    std::int32_t line = 0;         ///< source line of the report
};

/// Process-wide switch and sink for assertion reports; every member is thread-safe.
class ZETASSERT_EXPORT Assert {
public:
    /// Receives each report while reporting is enabled.
    using Handler = std::function<void(AssertInfo const&)>;

    /// True when reports are to be made; enabled at start-up.
    static bool isEnabled();
    /// Hands one report to the current handler; what the handler throws passes through.
    static void addAssert(AssertInfo const& info);
    /// Turns reporting on or off for the whole process.
    static void setEnabled(bool enabled);
    /// Installs a handler and returns the previous one; an empty handler restores the default,
    /// which writes one line per report to standard error. A handler should not throw: the libraries do not
    /// catch its exception (except inside GLU's callbacks, where it fails the tessellation run), so it leaves
    /// the reporting call at the report, with that call's work partly done.
    static Handler setHandler(Handler handler);
};

} // namespace zet::assert
