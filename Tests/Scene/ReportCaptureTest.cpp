/*
 * Checks how overlapping ReportCapture objects share the assert handler: while either lives,
 * reports go to the captures, kept apart by thread, and after the last one ends they reach the
 * handler installed before.
 */
#include <Scene/ReportCapture.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zet::scene {
namespace {

void report(char const* message)
{
    assert::Assert::addAssert({0, message, "fn", "file", 1});
}

TEST(ReportCapture, CapturesThatOverlapKeepEachThreadsReportsAndRestoreTheHandlerAfterTheLast)
{
    std::vector<std::string> outside;
    assert::Assert::Handler const before =
        assert::Assert::setHandler([&outside](assert::AssertInfo const& info) { outside.emplace_back(info.message); });
    {
        // Optional, so that the older capture can be ended with reset() before the younger one,
        // against the usual order of destruction.
        std::optional<ReportCapture> first(std::in_place);
        ReportCapture second;
        report("a");
        std::vector<std::string> fromWorker;
        std::thread worker([&] {
            report("w");
            fromWorker = second.takeFromThisThread();
        });
        worker.join();
        EXPECT_EQ(fromWorker, std::vector<std::string>{"w (fn)"});
        EXPECT_EQ(first->takeFromThisThread(), std::vector<std::string>{"a (fn)"});
        first.reset(); // the first ends while the second lives: its reports are still caught
        report("b");
        EXPECT_EQ(second.take(), std::vector<std::string>{"b (fn)"});
        EXPECT_TRUE(outside.empty());
    }
    report("c");
    // The outer handler stores the bare message; the " (fn)" seen above is added by the captures.
    EXPECT_EQ(outside, std::vector<std::string>{"c"});
    assert::Assert::setHandler(before);
}

} // namespace
} // namespace zet::scene
