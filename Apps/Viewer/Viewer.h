#pragma once

#include "ViewerOptions.h"

#include <Generate/Draw/ZetDraw.h>
#include <iosfwd>

namespace zet::viewer {

/// Exit statuses of zetdraw-view.
enum ExitStatus : int {
    exitWritten = 0,      ///< every file asked for was written
    exitBadInput = 1,     ///< the file cannot be read, is malformed or truncated, or needs more memory than there is
    exitBadArguments = 2, ///< the command line is wrong
    exitNoGeometry = 3,   ///< the file holds no tessellated geometry: nothing is written
    exitOutputFailed = 4  ///< a file could not be written or the picture not rendered
};

/// Far from the origin, world coordinates lose precision in the back ends' 32-bit floats; a model whose placements
/// centre farther than this (metres) is moved to the origin, by whole metres.
inline constexpr double largestUnshiftedOffset = 1000.0;

/// Reads the IFC file, maps every item of tessellated geometry onto the library, draws it into the glTF writer
/// and the offscreen renderer and writes DIR/STEM.glb and DIR/STEM.png, printing per element what it gave and how
/// long each stage took; malformed input and a file without tessellated geometry end with a message on `err`, and
/// so does running out of memory, naming the stage (reading, parsing, extracting, drawing which element, writing or
/// rendering). Answers the exit status.
int runViewer(ViewerOptions const& options, std::ostream& out, std::ostream& err);

} // namespace zet::viewer
