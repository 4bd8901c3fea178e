#pragma once

#include "Options.h"

#include <iosfwd>

namespace zet::demo {

/// Builds the sample, hands it to the chosen back ends and writes their files, printing per element
/// what was done and how long each stage took, then the paths written. Answers the exit status:
/// `exitWritten` when every file was written, `exitOutputFailed` otherwise.
int run(Options const& options, std::ostream& out, std::ostream& err);

} // namespace zet::demo
