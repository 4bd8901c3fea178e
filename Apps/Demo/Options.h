#pragma once

#include "Framing.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace zet::demo {

/// What the command line asks for.
struct Options {
    std::filesystem::path outputDirectory = "zetdraw-out"; ///< where the files go
    int width = 1280;                                      ///< image width in pixels
    int height = 800;                                      ///< image height in pixels
    bool writeGlb = true;                                  ///< write the binary glTF
    bool writePng = true;                                  ///< write the rendered picture
    bool showBackFaces = false;                            ///< draw back faces in sight in magenta (a checking aid)
    View view = View::iso;                                 ///< where the picture's camera looks from
    bool edges = false;                                    ///< draw the sharp edges in a darker shade
    bool help = false;                                     ///< print the usage and stop
};

/// The options, or a message saying what is wrong with the arguments (the program name not included).
struct ParsedOptions {
    std::optional<Options> options; ///< present when the arguments are sound
    std::string error;              ///< why they are not
};

/// Reads --out DIR, --size WxH, --only glb|png, --show-back-faces, --view iso|top|front|back|left|right, --edges and
/// --help (each value also as --name=value).
ParsedOptions parseOptions(std::span<char const* const> arguments);

/// The usage text.
std::string usage();

} // namespace zet::demo
