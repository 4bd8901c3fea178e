/*
 * Checks the two helpers that share indexed work among threads. orderedParallel runs a producer on
 * several workers and hands each result, in index order, to a consumer; parallelFor runs one
 * callback per index. The tests record what the callbacks see over several thread counts and
 * window sizes, then let a producer, a consumer and a plain callback throw to see that the
 * exception reaches the caller.
 */
#include <Scene/Parallel.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace zet::scene {
namespace {

TEST(Parallel, ResultsAreConsumedInIndexOrderForAnyNumberOfThreads)
{
    for (unsigned const threads : {1u, 3u, 8u}) {
        for (std::size_t const window : {1u, 4u, 64u}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, window " + std::to_string(window));
            std::vector<std::size_t> consumed;
            std::atomic<unsigned> highestWorker{0};
            std::atomic<std::size_t> taken{0};
            orderedParallel<std::size_t>(
                500, threads, window,
                [&](std::size_t i, unsigned worker) {
                    // Result i is made only once all but `window` of those before it are taken (the last of them
                    // perhaps still on its way to `consume`, hence one more).
                    EXPECT_LE(i, taken.load() + window) << i;
                    // Raises the maximum without a lock: a failed exchange reloads `seen` with the
                    // current value, so the loop ends once this worker's number is stored or one
                    // at least as high is there.
                    unsigned seen = highestWorker;
                    while (worker > seen && !highestWorker.compare_exchange_weak(seen, worker)) {
                    }
                    return i * i;
                },
                [&](std::size_t i, std::size_t&& result) {
                    ++taken;
                    EXPECT_EQ(result, i * i);
                    // A plain vector without a lock, so this relies on calls to the consumer not
                    // overlapping.
                    consumed.push_back(i);
                });
            ASSERT_EQ(consumed.size(), 500u);
            for (std::size_t i = 0; i < consumed.size(); ++i) {
                EXPECT_EQ(consumed[i], i);
            }
            EXPECT_LT(highestWorker, threads);
        }
    }

    std::vector<std::atomic<int>> done(1000);
    parallelFor(done.size(), 6, [&](std::size_t i, unsigned worker) {
        EXPECT_LT(worker, 6u);
        ++done[i];
    });
    for (auto const& d : done) {
        EXPECT_EQ(d, 1);
    }
}

TEST(Parallel, AnExceptionStopsTheWorkAndReachesTheCaller)
{
    for (unsigned const threads : {1u, 4u}) {
        std::size_t consumed = 0;
        auto const throwing = [&](std::size_t i, unsigned) {
            // Indices 0 to 36 come before the fault, which makes the 37 results expected below for
            // one thread and for four.
            if (i == 37) {
                throw std::runtime_error("produce");
            }
            return i;
        };
        EXPECT_THROW(
            orderedParallel<std::size_t>(1000, threads, 8, throwing, [&](std::size_t, std::size_t&&) { ++consumed; }),
            std::runtime_error);
        EXPECT_EQ(consumed, 37u); // everything before the fault, nothing after
        EXPECT_THROW(orderedParallel<std::size_t>(
                         1000, threads, 8, [](std::size_t i, unsigned) { return i; },
                         [](std::size_t i, std::size_t&&) {
                             if (i == 5) {
                                 throw std::runtime_error("consume");
                             }
                         }),
                     std::runtime_error);
        std::atomic<std::size_t> ran{0};
        EXPECT_THROW(parallelFor(100000, threads,
                                 [&](std::size_t i, unsigned) {
                                     ++ran;
                                     if (i == 10) {
                                         throw std::runtime_error("work");
                                     }
                                 }),
                     std::runtime_error);
        // How many ran before the stop depends on timing, so the test asks only that some of the
        // 100000 were left out.
        EXPECT_LT(ran, 100000u);
    }
}

} // namespace
} // namespace zet::scene
