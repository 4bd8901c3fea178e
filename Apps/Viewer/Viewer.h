#pragma once

#include "ExitStatus.h"
#include "ViewerOptions.h"

#include <Generate/Draw/ZetDraw.h>
#include <iosfwd>

namespace zet::viewer {

/// The exit statuses, shared with zetdraw-demo.
using demo::ExitStatus;
using enum demo::ExitStatus;

/// Far from the origin, world coordinates lose precision in the back ends' 32-bit floats; a model whose placements
/// centre farther than this (metres) is moved to the origin, by whole metres.
inline constexpr double largestUnshiftedOffset = 1000.0;

/// Reads the IFC file, maps every face set the reader gives (tessellated items, and solids, breps and surface models
/// turned into face sets) onto the library, draws it into the glTF writer and the offscreen renderer and writes
/// DIR/STEM.glb and DIR/STEM.png, printing per element what it gave and how long each stage took, and per type the
/// items not drawn; malformed input and a file without geometry that can be drawn end with a message on `err`, and so
/// does running out of memory, naming the stage (reading, parsing, extracting, drawing which element, writing or
/// rendering). Answers the exit status.
int runViewer(ViewerOptions const& options, std::ostream& out, std::ostream& err);

} // namespace zet::viewer
