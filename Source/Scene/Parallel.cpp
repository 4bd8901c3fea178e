#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace zet::scene {

unsigned defaultThreadCount()
{
    unsigned const n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

WorkerThreads::WorkerThreads(unsigned count, std::function<void(unsigned worker)> const& body)
{
    threads_.reserve(count);
    for (unsigned worker = 0; worker < count; ++worker) {
        try {
            threads_.emplace_back(body, worker);
        } catch (std::system_error const&) {
            break; // the system gives no more threads: the ones running do the work
        } catch (std::bad_alloc const&) {
            break; // no memory for another thread's state: likewise, rather than leave the running ones unjoined
        }
    }
}

WorkerThreads::~WorkerThreads()
{
    join();
}

void WorkerThreads::join()
{
    for (std::thread& thread : threads_) {
        if (thread.joinable()) {
            thread.join();
        }
    }
}

void parallelFor(std::size_t count, unsigned threads, std::function<void(std::size_t i, unsigned worker)> const& work)
{
    // Neighbouring indices go together, so that threads seldom write into the same cache line and seldom meet at
    // the counter; still small enough pieces for every thread to get a share.
    unsigned const workers = threads > 1 && count > 1 ? threads : 1;
    std::size_t const piece = std::clamp<std::size_t>(count / (std::size_t{workers} * 8), 1, 256);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr error;
    auto const body = [&](unsigned worker) {
        for (std::size_t first = next.fetch_add(piece); first < count && !failed; first = next.fetch_add(piece)) {
            std::size_t const end = std::min(count, first + piece);
            try {
                for (std::size_t i = first; i < end; ++i) {
                    work(i, worker);
                }
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error) {
                    error = std::current_exception();
                }
                failed = true;
            }
        }
    };
    {
        // The calling thread is worker 0.
        WorkerThreads helpers(workers - 1, [&](unsigned worker) { body(worker + 1); });
        body(0);
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

} // namespace zet::scene
