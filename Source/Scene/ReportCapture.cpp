#include "Scene/ReportCapture.h"

#include <mutex>
#include <thread>
#include <utility>

namespace zet::scene {

struct ReportCapture::Reports {
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, std::string>> made;
};

ReportCapture::ReportCapture() : reports_(std::make_shared<Reports>())
{
    previous_ = assert::Assert::setHandler([reports = reports_](assert::AssertInfo const& info) {
        std::string text = std::string(info.message) + " (" + std::string(info.function) + ")";
        std::lock_guard lock(reports->mutex);
        reports->made.emplace_back(std::this_thread::get_id(), std::move(text));
    });
}

ReportCapture::~ReportCapture()
{
    assert::Assert::setHandler(std::move(previous_));
}

std::vector<std::string> ReportCapture::take()
{
    std::lock_guard lock(reports_->mutex);
    std::vector<std::string> all;
    all.reserve(reports_->made.size());
    for (auto& [thread, text] : reports_->made) {
        all.push_back(std::move(text));
    }
    reports_->made.clear();
    return all;
}

std::vector<std::string> ReportCapture::takeFromThisThread()
{
    std::thread::id const self = std::this_thread::get_id();
    std::lock_guard lock(reports_->mutex);
    std::vector<std::string> mine;
    auto& made = reports_->made;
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
