/*
 * Keeps one process-wide switch and one handler in a function-local static, and sends each report
 * to that handler or, when none is installed, to standard error. addAssert does not consult the
 * switch itself, so callers ask isEnabled first. The switch is a lone atomic; the mutex guards
 * only the handler pointer.
 */
#include "Core/Assert/Assert.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace zet::assert {
namespace {

void writeToStandardError(AssertInfo const& info)
{
    // One write per report, so that lines of concurrent reports do not interleave.
    std::string line;
    line.reserve(info.file.size() + info.function.size() + info.message.size() + 32);
    line.append(info.file).append(":").append(std::to_string(info.line)).append(": ");
    line.append(info.function).append(": ").append(info.message).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
}

struct State {
    std::atomic<bool> enabled{true};
    std::mutex mutex;
    std::shared_ptr<Assert::Handler const> handler;
};

State& state()
{
    static State instance;
    return instance;
}

} // namespace

bool Assert::isEnabled()
{
    return state().enabled.load(std::memory_order_relaxed);
}

void Assert::setEnabled(bool enabled)
{
    state().enabled.store(enabled, std::memory_order_relaxed);
}

void Assert::addAssert(AssertInfo const& info)
{
    // This shared copy keeps the handler alive during the call even if another thread replaces it
    // meanwhile.
    std::shared_ptr<Handler const> handler;
    {
        std::lock_guard lock(state().mutex);
        handler = state().handler;
    }
    // Called outside the lock so that a handler may itself change the handler.
    if (handler) {
        (*handler)(info);
    } else {
        writeToStandardError(info);
    }
}

Assert::Handler Assert::setHandler(Handler handler)
{
    auto next = handler ? std::make_shared<Handler const>(std::move(handler)) : nullptr;
    std::lock_guard lock(state().mutex);
    auto previous = std::exchange(state().handler, std::move(next));
    // Copied rather than moved, because the stored function is const and a concurrent addAssert
    // may still be running it.
    return previous ? *previous : Handler{};
}

} // namespace zet::assert
