#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace zet::viewer {

/// What the command line asks for.
struct ViewerOptions {
    std::filesystem::path input;                           ///< the IFC file
    std::filesystem::path outputDirectory = "zetdraw-out"; ///< where the .glb and the .png go
    int width = 1280;                                      ///< image width in pixels
    int height = 800;                                      ///< image height in pixels
    bool writeGlb = true;                                  ///< write the binary glTF
    bool writePng = true;                                  ///< write the rendered picture
    bool showBackFaces = false;                            ///< draw back faces in sight in magenta (a checking aid)
    bool help = false;                                     ///< print the usage and stop
    /// Files from this size on show a progress line on standard error (not settable from the command line).
    std::uint64_t progressFromBytes = std::uint64_t{16} << 20;
};

/// The options, or a message saying what is wrong with the arguments (the program name not included).
struct ParsedViewerOptions {
    std::optional<ViewerOptions> options; ///< present when the arguments are sound
    std::string error;                    ///< why they are not
};

/// Reads FILE.ifc, --out DIR, --size WxH, --only glb|png, --show-back-faces and --help (each value also as
/// --name=value).
ParsedViewerOptions parseViewerOptions(std::span<char const* const> arguments);

/// The usage text.
std::string viewerUsage();

} // namespace zet::viewer
