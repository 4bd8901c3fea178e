#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace zet::viewer {

/// A progress line on standard error for stages that take long. A stage shows nothing until it has run for
/// `showAfter`; from then on, on a terminal, one line with a bar, the percentage, what is being done and the time
/// left at the pace so far is rewritten in place, and into a file or a pipe a plain line is written at every tenth,
/// so that logs stay short.
class ProgressLine {
public:
    /// Writes to `err`; `terminal` chooses rewriting in place; a disabled line writes nothing at all.
    ProgressLine(std::ostream& err, bool enabled, bool terminal,
                 std::chrono::milliseconds showAfter = std::chrono::seconds(1));
    /// Ends an open line.
    ~ProgressLine();
    ProgressLine(ProgressLine const&) = delete;
    ProgressLine& operator=(ProgressLine const&) = delete;

    /// `done` of `total` steps of `stage` (what is being done, e.g. "parsing", "writing model.glb"), shown in
    /// `unit`s of `unitSize` steps each. A new stage starts its clock at its first update.
    void update(std::string_view stage, std::uint64_t done, std::uint64_t total, std::string_view unit,
                std::uint64_t unitSize = 1);
    /// Ends the line of the current stage, if one is open.
    void finish();

private:
    std::ostream& err_;
    bool enabled_;
    bool terminal_;
    std::chrono::milliseconds showAfter_;
    std::chrono::steady_clock::time_point start_;
    bool open_ = false;
    std::string stage_;
    int shown_ = -1; // the last percentage (terminal) or tenth (otherwise) written
};

/// ", about 12 s left" (or ", about 2 min 5 s left", ", under 1 s left"): what remains of `total` after `done` at
/// the pace `elapsed` has shown; empty before anything is done and once everything is.
std::string timeLeft(std::chrono::steady_clock::duration elapsed, std::uint64_t done, std::uint64_t total);

/// True when stderr is a terminal.
bool standardErrorIsTerminal();

} // namespace zet::viewer
