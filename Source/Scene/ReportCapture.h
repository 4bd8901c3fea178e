#pragma once

#include "Scene/ZetSceneExport.h"

#include <Core/Assert/Assert.h>
#include <memory>
#include <string>
#include <vector>

namespace zet::scene {

/// Collects the library's assertion reports while it lives, instead of printing them; restores the
/// previous handler after. Reports may come from any thread: each is kept with the thread that made it.
class ZETSCENE_EXPORT ReportCapture {
public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(ReportCapture const&) = delete;
    ReportCapture& operator=(ReportCapture const&) = delete;

    /// The reports since the last call, of every thread, as "message (function)".
    std::vector<std::string> take();
    /// The reports the calling thread made since they were last taken, as "message (function)".
    std::vector<std::string> takeFromThisThread();

private:
    struct Reports;
    std::shared_ptr<Reports> reports_;
    assert::Assert::Handler previous_;
};

} // namespace zet::scene
