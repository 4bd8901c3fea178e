#pragma once

#include "Scene/ZetSceneExport.h"

#include <condition_variable>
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
    struct Slot {
        std::optional<Result> result;
        std::exception_ptr error;
        bool ready = false;
    };
    std::vector<Slot> slots(window);
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t next = 0;     // the next index to hand out
    std::size_t consumed = 0; // indices below this are consumed
    bool stop = false;

    auto const body = [&](unsigned worker) {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
                if (stop || next >= count) {
                    return;
                }
                i = next++;
            }
            std::optional<Result> result;
            std::exception_ptr error;
            try {
                result.emplace(produce(i, worker));
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard lock(mutex);
            Slot& slot = slots[i % window];
            slot.result = std::move(result);
            slot.error = error;
            slot.ready = true;
            changed.notify_all();
        }
    };
    auto const halt = [&] {
        std::lock_guard lock(mutex);
        stop = true;
        changed.notify_all();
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
            std::optional<Result> result;
            {
                std::unique_lock lock(mutex);
                Slot& slot = slots[i % window];
                changed.wait(lock, [&] { return slot.ready; });
                if (slot.error) {
                    std::rethrow_exception(slot.error);
                }
                result = std::move(slot.result);
                slot = Slot{};
                consumed = i + 1;
                changed.notify_all();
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
