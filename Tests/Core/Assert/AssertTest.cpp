/*
 * Follows a report from the macros, or a direct Assert::addAssert call, to whichever handler is
 * installed. A ReportRecorder collects reports for as long as it lives, and its constructor flag
 * can switch reporting off. The handler tests install callbacks with Assert::setHandler, which
 * returns the one it replaces so that it can be put back.
 */
#include <gtest/gtest.h>

#include "Core/Assert/Report.h"
#include "Support/ReportRecorder.h"

#include <atomic>
#include <thread>
#include <vector>

using zet::assert::Assert;
using zet::assert::AssertInfo;
using zet::test::ReportRecorder;

TEST(Assert, ReportCarriesMessageFunctionFileAndLine)
{
    ReportRecorder recorder;
    // __LINE__ plus one names the line right below, so nothing may come between this line and the
    // macro call.
    int const line = __LINE__ + 1;
    ZET_REPORT("Something broke", "zet::test::reporter");
    ASSERT_EQ(recorder.reports.size(), 1u);
    auto const& r = recorder.reports.front();
    EXPECT_EQ(r.message, "Something broke");
    EXPECT_EQ(r.function, "zet::test::reporter");
    EXPECT_EQ(r.file, "Tests/Core/Assert/AssertTest.cpp");
    EXPECT_EQ(r.line, line);
}

TEST(Assert, DisabledReportingBuildsNothing)
{
    ReportRecorder recorder(false);
    bool built = false;
    ZET_REPORT_WITH(
        [&] {
            // Runs only if the macro calls the builder, so an unchanged flag shows that disabled
            // reporting skips building the message.
            built = true;
            return std::string("never");
        },
        "zet::test::reporter");
    ZET_REPORT("never", "zet::test::reporter");
    EXPECT_FALSE(built);
    EXPECT_TRUE(recorder.reports.empty());
}

TEST(Assert, SetHandlerReturnsPreviousAndEmptyRestoresDefault)
{
    int first = 0;
    auto const original = Assert::setHandler([&](AssertInfo const&) { ++first; });
    Assert::addAssert(AssertInfo{0, "a", "f", "file", 1});
    auto const previous = Assert::setHandler({});
    ASSERT_TRUE(previous);
    // addAssert made the count 1; calling the returned handler makes it 2, which proves it is the
    // callback installed above.
    previous(AssertInfo{});
    EXPECT_EQ(first, 2);

    testing::internal::CaptureStderr();
    Assert::addAssert(AssertInfo{0, "message", "zet::f", "Source/x.cpp", 7});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Source/x.cpp:7: zet::f: message\n");
    Assert::setHandler(original);
}

TEST(Assert, ConcurrentReportsAndHandlerChangesAreSafe)
{
    std::atomic<int> seen{0};
    ReportRecorder recorder; // restores the state afterwards
    // Every handler installed in this test does the same increment, so the total does not depend
    // on which one is in force when a report arrives: 4 threads times 1000 reports must give 4000,
    // with none lost during a swap.
    Assert::setHandler([&](AssertInfo const&) { seen.fetch_add(1); });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 1000; ++i) {
                Assert::addAssert(AssertInfo{0, "m", "f", "file", i});
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < 100; ++i) {
            Assert::setHandler([&](AssertInfo const&) { seen.fetch_add(1); });
        }
    });
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(seen.load(), 4000);
}
