#include "ProgressLine.h"

#include <ostream>
#include <unistd.h>

namespace zet::viewer {

ProgressLine::ProgressLine(std::ostream& err, bool enabled, bool terminal)
    : err_(err), enabled_(enabled), terminal_(terminal)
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
    if (stage != stage_) {
        finish();
        stage_ = std::string(stage);
    }
    int const percent =
        total == 0
            ? 100
            : static_cast<int>(static_cast<double>(done > total ? total : done) * 100.0 / static_cast<double>(total));
    int const step = terminal_ ? percent : percent / 10;
    if (step == shown_) {
        return;
    }
    shown_ = step;
    std::uint64_t const size = unitSize == 0 ? 1 : unitSize;
    std::uint64_t const shownDone = (done + size / 2) / size;
    std::uint64_t const shownTotal = (total + size / 2) / size;
    if (terminal_) {
        err_ << "\rzetdraw-view: " << stage_ << ' ' << percent << "% (" << shownDone << " of " << shownTotal << ' '
             << unit << ")   " << std::flush;
        open_ = true;
    } else {
        err_ << "zetdraw-view: " << stage_ << ' ' << percent << "% (" << shownDone << " of " << shownTotal << ' '
             << unit << ")\n";
    }
}

void ProgressLine::finish()
{
    if (open_) {
        err_ << '\n' << std::flush;
    }
    open_ = false;
    stage_.clear();
    shown_ = -1;
}

bool standardErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

} // namespace zet::viewer
