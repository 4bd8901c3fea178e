#pragma once

#include "Scene/ZetSceneExport.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace zet::scene {

/// The threads to use when none are asked for: the machine's hardware threads, at least 1.
ZETSCENE_EXPORT unsigned defaultThreadCount();

/// Worker threads that join when it goes, also when an exception leaves the scope that owns them.
class ZETSCENE_EXPORT WorkerThreads {
public:
    /// Starts up to `count` threads running `body(worker)`, worker = 0, 1, ...; fewer when the system refuses more
    /// (then `size()` tells how many run; 0 means the caller must do the work itself).
    WorkerThreads(unsigned count, std::function<void(unsigned worker)> const& body);
    /// Joins every thread.
    ~WorkerThreads();
    WorkerThreads(WorkerThreads const&) = delete;
    WorkerThreads& operator=(WorkerThreads const&) = delete;

    /// Threads running.
    [[nodiscard]] unsigned size() const { return static_cast<unsigned>(threads_.size()); }
    /// Joins every thread now.
    void join();

private:
    std::vector<std::thread> threads_;
};

/// Runs `work(i, worker)` for every i in [0, count) on up to `threads` threads, the calling one among them, each
/// index once, in no particular order; `worker` (below `threads`) tells the thread, so that the caller can keep
/// one state per thread (a Tesselator). The first exception a call throws stops the handing out of further indices
/// and is rethrown here once all threads are done.
ZETSCENE_EXPORT void parallelFor(std::size_t count, unsigned threads, std::function<void(std::size_t i, unsigned worker)> const& work);

/// Runs `produce(i, worker)` for every i in [0, count) on up to `threads` worker threads and hands each result to
/// `consume(i, result)` on the calling thread, in index order, so that what the consumer makes of the results does
/// not depend on the number of threads. At most `window` results wait to be consumed, which bounds the memory they
/// take. With one thread everything runs on the calling thread. An exception of either function stops the others
/// and is rethrown here.
template <class Result>
void orderedParallel(std::size_t count, unsigned threads, std::size_t window,
                     std::function<Result(std::size_t i, unsigned worker)> const& produce,
                     std::function<void(std::size_t i, Result&& result)> const& consume)
{
    if (window == 0) {
        window = 1;
    }
    if (threads <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            consume(i, produce(i, 0));
        }
        return;
    }
    // Handing out, publishing and taking a result cost an atomic operation each, and a wake-up only when someone
    // waits: results of a few microseconds (the face sets of small extrusions) must not queue on one lock.
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        std::atomic<bool> ready{false};
    };
    std::vector<Slot> slots(window);
    std::atomic<std::size_t> next{0};     // the next index to hand out
    std::atomic<std::size_t> consumed{0}; // indices below this are consumed; `count` once stopped
    std::atomic<bool> stop{false};
    std::size_t const wakeStep = std::max<std::size_t>(1, window / 4);

    auto const body = [&](unsigned worker) {
        for (;;) {
            std::size_t const i = next.fetch_add(1);
            if (i >= count || stop.load()) {
                return;
            }
            // Room for result i once i - window is consumed.
            for (std::size_t c = consumed.load(std::memory_order_acquire); i >= c + window;
                 c = consumed.load(std::memory_order_acquire)) {
                consumed.wait(c, std::memory_order_acquire);
            }
            if (stop.load()) {
                return;
            }
            Slot& slot = slots[i % window];
            try {
                slot.result.emplace(produce(i, worker));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.ready.store(true, std::memory_order_release);
            slot.ready.notify_one();
        }
    };
    auto const halt = [&] {
        stop = true;
        consumed.store(count, std::memory_order_release);
        consumed.notify_all();
    };
    WorkerThreads workers(threads, body);
    if (workers.size() == 0) {
        for (std::size_t i = 0; i < count; ++i) {
            consume(i, produce(i, 0));
        }
        return;
    }
    try {
        for (std::size_t i = 0; i < count; ++i) {
            Slot& slot = slots[i % window];
            while (!slot.ready.load(std::memory_order_acquire)) {
                slot.ready.wait(false, std::memory_order_acquire);
            }
            if (slot.error) {
                std::rethrow_exception(slot.error);
            }
            std::optional<Result> result = std::move(slot.result);
            slot.result.reset();
            slot.ready.store(false, std::memory_order_relaxed);
            consumed.store(i + 1, std::memory_order_release);
            // Waiting producers are woken a quarter of the window at a time, not once per result: each then finds
            // room for several. Every wait ends, since a producer waits for less than a window behind the results.
            if ((i + 1) % wakeStep == 0) {
                consumed.notify_all();
            }
            consume(i, std::move(*result));
        }
    } catch (...) {
        halt();
        workers.join();
        throw;
    }
}

} // namespace zet::scene
