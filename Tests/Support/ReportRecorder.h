#pragma once

#include "Core/Assert/Assert.h"

#include <string>
#include <vector>

namespace zet::test {

/// One report as the recorder kept it: owning copies of the views.
struct RecordedReport {
    std::string message;
    std::string function;
    std::string file;
    int line = 0;
};

/// Records every report made during its lifetime; restores the previous handler and enabled state after.
class ReportRecorder {
public:
    explicit ReportRecorder(bool enabled = true)
        : wasEnabled_(assert::Assert::isEnabled()),
          previous_(assert::Assert::setHandler([this](assert::AssertInfo const& info) {
              reports.push_back({std::string(info.message), std::string(info.function), std::string(info.file),
                                 info.line});
          }))
    {
        assert::Assert::setEnabled(enabled);
    }
    ~ReportRecorder()
    {
        assert::Assert::setHandler(previous_);
        assert::Assert::setEnabled(wasEnabled_);
    }
    ReportRecorder(ReportRecorder const&) = delete;
    ReportRecorder& operator=(ReportRecorder const&) = delete;

    /// The messages in the order they were reported.
    [[nodiscard]] std::vector<std::string> messages() const
    {
        std::vector<std::string> result;
        for (auto const& r : reports) {
            result.push_back(r.message);
        }
        return result;
    }

    std::vector<RecordedReport> reports;

private:
    bool wasEnabled_;
    assert::Assert::Handler previous_;
};

} // namespace zet::test
