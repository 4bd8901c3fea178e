#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace zet::viewer {
namespace {

TEST(ProgressLine, OneLinePerTenthIntoAFileRewrittenOnATerminalSilentWhenSmall)
{
    std::ostringstream log;
    {
        ProgressLine line(log, true, false);
        for (std::uint64_t i = 0; i <= 1000; ++i) {
            line.update("drawing", i, 1000, "items");
        }
    }
    std::string const text = log.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
    EXPECT_NE(text.find("zetdraw-view: drawing 50% (500 of 1000 items)\n"), std::string::npos);

    std::ostringstream terminal;
    {
        ProgressLine line(terminal, true, true);
        line.update("parsing", 1U << 20, 4U << 20, "MiB", 1U << 20);
        line.update("parsing", (4U << 20) - 1, 4U << 20, "MiB", 1U << 20); // 99%, but 4 MiB when rounded
        line.update("parsing", 4U << 20, 4U << 20, "MiB", 1U << 20);
        line.update("drawing", 2, 2, "items");
    }
    EXPECT_EQ(terminal.str(), "\rzetdraw-view: parsing 25% (1 of 4 MiB)   \rzetdraw-view: parsing 99% (4 of 4 MiB)   "
                              "\rzetdraw-view: parsing 100% (4 of 4 MiB)   \n"
                              "\rzetdraw-view: drawing 100% (2 of 2 items)   \n");

    std::ostringstream quiet;
    ProgressLine(quiet, false, true).update("parsing", 1, 2, "MiB");
    EXPECT_EQ(quiet.str(), "");
}

} // namespace
} // namespace zet::viewer
