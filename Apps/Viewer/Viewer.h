#pragma once

#include "ExitStatus.h"
#include "ViewerOptions.h"

#include <Scene/ZetScene.h>
#include <iosfwd>
#include <memory>
#include <vector>

namespace zet::viewer {

/// The exit statuses, shared with zetdraw-demo.
using demo::ExitStatus;
using enum demo::ExitStatus;

/// Far from the origin, world coordinates lose precision in the back ends' 32-bit floats; a model whose placements
/// centre farther than this (metres) is moved to the origin, by whole metres.
using scene::largestUnshiftedOffset;

/// What a run held at its end, each part freed when the last holder of it goes.
using HeldAtEnd = std::vector<std::shared_ptr<void>>;

/// Reads the IFC file as a scene (scene::openScene: every face set an item shows made ready once, in its own
/// coordinates, on `options.threads` threads, every item an instance of it) and draws it into the glTF writer and
/// the offscreen renderer. The .glb also carries the file's identity: a node per product with something drawn
/// (extras globalId, ifcClass, name, expressId, objectType) under nodes of the spatial structure above it, and the
/// origin shift and georeference in the scene's extras. Writes DIR/STEM.glb and DIR/STEM.png (and with
/// `options.writeProperties` DIR/STEM.properties.json), each as it is produced, under a temporary name renamed when complete, the same bytes for any
/// number of threads; prints per element (unless quiet) what it gave and how long each stage took, per type the items not
/// drawn, and a progress line on `err` for any stage that runs longer than `options.progressAfter` (unless
/// quiet). Malformed input, a file without geometry that can be drawn and a file that could not be written end
/// with a message on `err`, and no part of a file that failed is left behind; so does running out of memory,
/// naming the stage (reading, parsing, extracting, drawing which element, writing or rendering). Answers the exit
/// status.
///
/// With `keep`, a run that wrote everything it was asked hands what it held at its end (the scene and the back
/// ends' copy of it, millions of small blocks for a large model) to `keep` instead of freeing it, for a caller about
/// to exit; they are freed with `keep`, the back ends first. Without it, everything is freed before this returns.
int runViewer(ViewerOptions const& options, std::ostream& out, std::ostream& err, HeldAtEnd* keep = nullptr);

} // namespace zet::viewer
