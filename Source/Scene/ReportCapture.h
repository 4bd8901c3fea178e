#pragma once

#include "Scene/ZetSceneExport.h"

#include <Core/Assert/Assert.h>
#include <string>
#include <vector>

namespace zet::scene {

/// Collects the library's assertion reports while it lives, instead of printing them; the handler from before
/// is back once no capture lives. Reports may come from any thread: each is kept with the thread that made it, so
/// that conversions on other threads at the same time, each with a capture of its own, miss none of theirs when
/// each takes its threads' reports (takeFromThisThread). Reports no one took are dropped with the last capture.
class ZETSCENE_EXPORT ReportCapture {
public:
    ReportCapture();
    ~ReportCapture();
    ReportCapture(ReportCapture const&) = delete;
    ReportCapture& operator=(ReportCapture const&) = delete;

    /// The reports not taken yet, of every thread, as "message (function)": with other captures alive at the same
    /// time, also those of their threads.
    std::vector<std::string> take();
    /// The reports the calling thread made since they were last taken, as "message (function)".
    std::vector<std::string> takeFromThisThread();

    struct Reports; ///< what every capture shares
};

} // namespace zet::scene
