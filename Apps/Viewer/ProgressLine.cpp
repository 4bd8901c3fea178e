/*
 * Turns frequent done/total reports into sparse progress output on a stream. Each update is held
 * against the stage's start time and the last step written, so most callers' reports cost little
 * and print nothing. A change of stage name ends the old line and restarts the clock. This state
 * is kept between calls without a lock, so calls must not overlap.
 */
#include "ProgressLine.h"

#include <ostream>
#include <unistd.h>

namespace zet::viewer {

namespace {

constexpr int barWidth = 24;

} // namespace

std::string timeLeft(std::chrono::steady_clock::duration elapsed, std::uint64_t done, std::uint64_t total)
{
    if (done == 0 || done >= total) {
        return {};
    }
    // Elapsed time scaled by what remains over what is done: 10 s for 25 of 100 gives 10 * 75 / 25
    // = 30 s. The return above keeps the divisor from being zero and the unsigned difference from
    // wrapping.
    double const seconds =
        std::chrono::duration<double>(elapsed).count() * static_cast<double>(total - done) / static_cast<double>(done);
    if (seconds < 1.0) {
        return ", under 1 s left";
    }
    // Rounding comes before the split into minutes, so 59.6 s prints as "1 min 0 s", not "60 s".
    auto const whole = static_cast<std::uint64_t>(seconds + 0.5);
    if (whole < 60) {
        return ", about " + std::to_string(whole) + " s left";
    }
    return ", about " + std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s left";
}

ProgressLine::ProgressLine(std::ostream& err, bool enabled, bool terminal, std::chrono::milliseconds showAfter)
    : err_(err), enabled_(enabled), terminal_(terminal), showAfter_(showAfter)
{}

ProgressLine::~ProgressLine()
{
    finish();
}

void ProgressLine::update(std::string_view stage, std::uint64_t done, std::uint64_t total, std::string_view unit,
                          std::uint64_t unitSize)
{
    if (!enabled_) {
        return;
    }
    auto const now = std::chrono::steady_clock::now();
    if (stage != stage_) {
        // Must precede the assignment below, since finish() clears stage_.
        finish();
        stage_ = std::string(stage);
        start_ = now;
    }
    if (now - start_ < showAfter_) {
        return;
    }
    int const percent =
        total == 0
            ? 100
            : static_cast<int>(static_cast<double>(done > total ? total : done) * 100.0 / static_cast<double>(total));
    // Off a terminal, 30 to 39 percent all give step 3 and so share one line.
    int const step = terminal_ ? percent : percent / 10;
    if (step == shown_) {
        return;
    }
    shown_ = step;
    std::uint64_t const size = unitSize == 0 ? 1 : unitSize;
    // Rounds to the nearest unit: 1.5 MiB in units of 1 MiB shows as 2.
    std::uint64_t const shownDone = (done + size / 2) / size;
    std::uint64_t const shownTotal = (total + size / 2) / size;
    std::string const counts = " (" + std::to_string(shownDone) + " of " + std::to_string(shownTotal) + " " +
                               std::string(unit) + timeLeft(now - start_, done, total) + ")";
    if (terminal_) {
        int const filled = percent * barWidth / 100;
        std::string const bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                                std::string(static_cast<std::size_t>(barWidth - filled), '.') + "] ";
        // Spaces after the line wipe what a longer one before it left.
        err_ << "\rzetdraw-view: " << bar << percent << "% " << stage_ << counts << "   " << std::flush;
        open_ = true;
    } else {
        err_ << "zetdraw-view: " << stage_ << ' ' << percent << '%' << counts << '\n';
    }
}

void ProgressLine::finish()
{
    if (open_) {
        err_ << '\n' << std::flush;
    }
    open_ = false;
    // With the name cleared, the next update counts as a new stage even under the same name.
    stage_.clear();
    shown_ = -1;
}

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

} // namespace zet::viewer
