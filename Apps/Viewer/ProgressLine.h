#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zet::viewer {

/// A progress line on standard error for long runs. On a terminal one line is rewritten in place; into a file or
/// a pipe a line is written at every tenth of a stage, so that logs stay short.
class ProgressLine {
public:
    /// Writes to `err`; `terminal` chooses rewriting in place; a disabled line writes nothing at all.
    ProgressLine(std::ostream& err, bool enabled, bool terminal);
    /// Ends an open line.
    ~ProgressLine();
    ProgressLine(ProgressLine const&) = delete;
    ProgressLine& operator=(ProgressLine const&) = delete;

    /// `done` of `total` steps of `stage` (e.g. "parsing", "drawing"), shown in `unit`s of `unitSize` steps each.
    void update(std::string_view stage, std::uint64_t done, std::uint64_t total, std::string_view unit,
                std::uint64_t unitSize = 1);
    /// Ends the line of the current stage, if one is open.
    void finish();

private:
    std::ostream& err_;
    bool enabled_;
    bool terminal_;
    bool open_ = false;
    std::string stage_;
    int shown_ = -1; // the last percentage (terminal) or tenth (otherwise) written
};

/// True when stderr is a terminal.
bool standardErrorIsTerminal();

} // namespace zet::viewer
