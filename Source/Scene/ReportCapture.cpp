#include "Scene/ReportCapture.h"

#include <mutex>
#include <thread>
#include <utility>

namespace zet::scene {

// One handler for all the captures alive at a time: installed by the first, the previous one restored by the
// last. Each report is kept once, with its thread, whichever capture a thread works for: a capture that swapped
// the handler for its own would take the reports of conversions running beside it, and, ended before them, leave
// theirs to standard error.
struct ReportCapture::Reports {
    std::mutex mutex;
    std::size_t captures = 0;         // alive
    assert::Assert::Handler previous; // the handler before the first of them
    std::vector<std::pair<std::thread::id, std::string>> made;
};

namespace {

ReportCapture::Reports& reports()
{
    static ReportCapture::Reports shared;
    return shared;
}

// Reports this thread made and has not taken: asked after every face set, and nearly always none, so that the
// threads need not meet at the lock to learn it.
thread_local std::size_t untaken = 0;

} // namespace

ReportCapture::ReportCapture()
{
    Reports& all = reports();
    std::lock_guard lock(all.mutex);
    if (all.captures++ == 0) {
        all.previous = assert::Assert::setHandler([](assert::AssertInfo const& info) {
            std::string text = std::string(info.message) + " (" + std::string(info.function) + ")";
            Reports& into = reports();
            std::lock_guard held(into.mutex);
            into.made.emplace_back(std::this_thread::get_id(), std::move(text));
            ++untaken;
        });
    }
}

ReportCapture::~ReportCapture()
{
    Reports& all = reports();
    std::lock_guard lock(all.mutex);
    if (--all.captures == 0) {
        assert::Assert::setHandler(std::move(all.previous));
        all.previous = {};
        all.made.clear(); // what no one took goes with the last capture, as it went with each before
    }
}

std::vector<std::string> ReportCapture::take()
{
    Reports& all = reports();
    std::lock_guard lock(all.mutex);
    std::vector<std::string> texts;
    texts.reserve(all.made.size());
    for (auto& [thread, text] : all.made) {
        texts.push_back(std::move(text));
    }
    all.made.clear();
    return texts;
}

std::vector<std::string> ReportCapture::takeFromThisThread()
{
    if (untaken == 0) {
        return {};
    }
    untaken = 0;
    std::thread::id const self = std::this_thread::get_id();
    Reports& all = reports();
    std::lock_guard lock(all.mutex);
    std::vector<std::string> mine;
    auto& made = all.made;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < made.size(); ++i) {
        if (made[i].first == self) {
            mine.push_back(std::move(made[i].second));
        } else if (kept++ != i) {
            made[kept - 1] = std::move(made[i]);
        }
    }
    made.resize(kept);
    return mine;
}

} // namespace zet::scene
