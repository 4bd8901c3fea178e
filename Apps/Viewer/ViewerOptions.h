#pragma once

#include "Framing.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zet::viewer {

/// What the command line asks for.
struct ViewerOptions {
    std::filesystem::path input;                           ///< the IFC file
    std::filesystem::path outputDirectory = "zetdraw-out"; ///< where the .glb and the .png go
    int width = 1280;                                      ///< image width in pixels
    int height = 800;                                      ///< image height in pixels
    bool writeGlb = true;                                  ///< write the binary glTF
    bool writePng = true;                                  ///< write the rendered picture
    bool writeProperties = false; ///< write DIR/STEM.properties.json: each product's property sets and quantities
    bool showBackFaces = false;                            ///< draw back faces in sight in magenta (a checking aid)
    demo::View view = demo::View::iso;                     ///< where the picture's camera looks from
    bool frameAll = false;                                 ///< frame every part, also those far from all the rest
    bool edges = false;                                    ///< draw the sharp edges in a darker shade
    bool help = false;                                     ///< print the usage and stop
    /// Threads for the independent work (face sets, placing expanded instances, the render); 0 for every core.
    unsigned threads = 0;
    /// Write every instance into the .glb as a mesh of its own in world coordinates, as hosts without instancing
    /// want it; the picture is the same.
    bool flatten = false;
    /// Draw the many instances of a mesh under one node through EXT_mesh_gpu_instancing (off: a node per instance).
    bool gpuInstancing = true;
    /// Compress the .glb's lists (EXT_meshopt_compression with KHR_mesh_quantization).
    bool compress = false;
    /// Add simplified versions of the large meshes to the .glb as MSFT_lod.
    bool lod = false;
    /// No progress lines on standard error, and no line per element on standard output (the totals only).
    bool quiet = false;
    /// The most memory the run may take, in bytes; 0 for the default, three quarters of the machine's memory.
    std::uint64_t maxMemory = 0;
    /// Also draw the representation maps of type objects that no element maps, each type at its mapping origin (for
    /// looking at a type library); off, a type is drawn only through its occurrences.
    bool includeTypes = false;
    /// Classes left out with their subtypes (--exclude); absent: the reader's defaults (openings, voids, spaces).
    std::optional<std::vector<std::string>> excludedClasses;
    /// When not empty, only these classes with their subtypes are drawn (--include).
    std::vector<std::string> includedClasses;
    /// A stage shows a progress line once it has run this long (not settable from the command line).
    std::chrono::milliseconds progressAfter = std::chrono::seconds(1);
};

/// The options, or a message saying what is wrong with the arguments (the program name not included).
struct ParsedViewerOptions {
    std::optional<ViewerOptions> options; ///< present when the arguments are sound
    std::string error;                    ///< why they are not
};

/// Reads FILE.ifc, --out DIR, --size WxH, --only glb|png, --threads N (1 to 1024), --max-memory SIZE, --flatten,
/// --no-gpu-instancing, --compress, --lod, --properties, --quiet, --include-types, --exclude CLASS[,CLASS...] (or
/// none), --include CLASS[,CLASS...], --show-back-faces, --view iso|top|front|back|left|right, --frame all, --edges
/// and --help (each value also as --name=value). IFC class names are checked in any case: an unknown one is an error
/// that names the known classes closest to it.
ParsedViewerOptions parseViewerOptions(std::span<char const* const> arguments);

/// The memory budget of a run: `options.maxMemory`, or three quarters of the machine's memory (16 GiB when the
/// system does not say).
std::uint64_t memoryBudget(ViewerOptions const& options);

/// The usage text.
std::string viewerUsage();

} // namespace zet::viewer
