#pragma once

namespace zet::demo {

/// Exit statuses of zetdraw-demo and zetdraw-view: the same failure ends both with the same status.
enum ExitStatus : int {
    exitWritten = 0,      ///< every file asked for was written (or the usage was printed)
    exitBadInput = 1,     ///< zetdraw-view: the file cannot be read, is malformed or truncated, or memory ran out
    exitBadArguments = 2, ///< the command line is wrong
    exitNoGeometry = 3,   ///< zetdraw-view: the file holds no geometry that can be drawn: nothing is written
    exitOutputFailed = 4  ///< the output directory could not be made, a file not written or the picture not rendered
};

} // namespace zet::demo
