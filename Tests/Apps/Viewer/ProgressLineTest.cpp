/*
 * Checks the text a progress line writes to a stream, as log lines or as a bar redrawn in place,
 * and the estimate of the time left. The line writes to string streams, which are read only after
 * it is destroyed, so that output from its destructor would count too. A delay of zero makes it
 * show at once, one of an hour keeps it silent.
 */
#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

namespace zet::viewer {
namespace {

using std::chrono::milliseconds;

TEST(ProgressLine, OneLinePerTenthIntoAFileABarRewrittenOnATerminal)
{
    std::ostringstream log;
    {
        ProgressLine line(log, true, false, milliseconds(0));
        // 1001 updates give 11 lines: one at 0% and one at each further tenth up to 100%.
        for (std::uint64_t i = 0; i <= 1000; ++i) {
            line.update("drawing", i, 1000, "items");
        }
    }
    std::string const text = log.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_NE(text.find("zetdraw-view: drawing 50% (500 of 1000 items, under 1 s left)\n"), std::string::npos);

    std::ostringstream terminal;
    {
        ProgressLine line(terminal, true, true, milliseconds(0));
        line.update("parsing", 1U << 20, 4U << 20, "MiB", 1U << 20);
        // Percentage and bar are cut off, not rounded, so 100% and the 24th mark appear only when
        // the stage is done; the amount is rounded to whole MiB.
        line.update("parsing", (4U << 20) - 1, 4U << 20, "MiB", 1U << 20); // 99%, but 4 MiB when rounded
        line.update("parsing", 4U << 20, 4U << 20, "MiB", 1U << 20);
        line.update("writing a.glb", 2, 2, "MiB");
    }
    EXPECT_EQ(terminal.str(), "\rzetdraw-view: [######..................] 25% parsing (1 of 4 MiB, under 1 s left)   "
                              "\rzetdraw-view: [#######################.] 99% parsing (4 of 4 MiB, under 1 s left)   "
                              "\rzetdraw-view: [########################] 100% parsing (4 of 4 MiB)   \n"
                              "\rzetdraw-view: [########################] 100% writing a.glb (2 of 2 MiB)   \n");
}

TEST(ProgressLine, TimeLeftFollowsThePaceSoFar)
{
    using std::chrono::seconds;
    struct Case {
        std::chrono::steady_clock::duration elapsed;
        std::uint64_t done;
        std::uint64_t total;
        char const* text;
    };
    // The time left is elapsed * (total - done) / done: 10 s for 1 of 4 leaves 3 * 10 = 30 s.
    // Nothing done gives no pace, and 3 of 2 must not wrap around in the unsigned subtraction.
    for (Case const& c :
         {Case{seconds(10), 1, 4, ", about 30 s left"}, Case{seconds(90), 1, 2, ", about 1 min 30 s left"},
          Case{milliseconds(100), 1, 2, ", under 1 s left"}, Case{seconds(5), 0, 2, ""}, Case{seconds(5), 2, 2, ""},
          Case{seconds(5), 3, 2, ""}}) {
        EXPECT_EQ(timeLeft(c.elapsed, c.done, c.total), c.text) << c.done << " of " << c.total;
    }
}

TEST(ProgressLine, ShortStagesAndADisabledLineShowNothing)
{
    for (bool const terminal : {false, true}) {
        std::ostringstream err;
        {
            ProgressLine line(err, true, terminal, std::chrono::hours(1));
            line.update("parsing", 1, 2, "MiB");
            line.update("parsing", 2, 2, "MiB");
            line.update("drawing", 1, 1, "face sets");
        }
        EXPECT_EQ(err.str(), "") << terminal;
    }
    std::ostringstream quiet;
    // Disabled wins over the terminal and the zero delay.
    ProgressLine(quiet, false, true, milliseconds(0)).update("parsing", 1, 2, "MiB");
    EXPECT_EQ(quiet.str(), "");
}

} // namespace
} // namespace zet::viewer
