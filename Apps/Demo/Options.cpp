/*
 * Turns the command line into an Options value and supplies the help text. The parser starts from
 * the defaults in Options and walks the arguments once with an ArgumentCursor, overwriting a field
 * for each option it recognises. The first bad argument ends the walk with a message and no
 * options, so a caller gets either a complete set or an error. Nothing is printed and no file is
 * touched here.
 */
#include "Options.h"

#include "CommandLine.h"

#include <string_view>

namespace zet::demo {

// The defaults and the size range are written out by hand here, so a change to the initial values
// in Options or to the accepted sizes has to be repeated in this text.
std::string usage()
{
    return "Usage: zetdraw-demo [--out DIR] [--size WxH] [--only glb|png] [--show-back-faces] [--view V]\n"
           "                    [--edges] [--help]\n"
           "\n"
           "Builds a small building fragment through ZetDraw and hands it to two back ends:\n"
           "a binary glTF file (zetdraw-demo.glb) and an offscreen OpenGL render (zetdraw-demo.png).\n"
           "\n"
           "  --out DIR       directory for the files (default zetdraw-out/)\n"
           "  --size WxH      size of the picture in pixels, each side 1 to 8192 (default 1280x800)\n"
           "  --only glb|png  write only the glTF file or only the picture\n"
           "  --show-back-faces\n"
           "                  draw back faces in sight in flat magenta in the picture, open surfaces\n"
           "                  included (a checking aid: on a closed element it means a wrong winding)\n"
           "  --view iso|top|front|back|left|right\n"
           "                  where the picture looks from (default iso: from the front, the left and above)\n"
           "  --edges         draw the sharp edges in a darker shade\n"
           "  --help          print this text\n"
           "\n"
           "Exit status (the same as zetdraw-view's): 0 files written; 2 bad arguments; 4 an output could not\n"
           "be written.\n"
           "Open surfaces (the column's tube) show both sides, closed ones their outside.\n";
}

// An empty argument list yields the defaults. Options may come in any order, and a repeated
// --size, --out or --view overrides the earlier one.
ParsedOptions parseOptions(std::span<char const* const> arguments)
{
    Options options;
    bool only = false;
    ArgumentCursor cursor{arguments};
    while (cursor.next()) {
        std::string_view const argument = cursor.argument;
        std::string_view const name = cursor.name;
        // Parsing goes on after --help, so a bad argument later on the line still gives an error
        // instead of the help.
        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (argument == "--show-back-faces") {
            options.showBackFaces = true;
        } else if (name == "--view") {
            auto const view = cursor.value();
            // A missing value and an unknown view name both end up as nullopt, so one check covers
            // them.
            auto const chosen = view ? viewNamed(*view) : std::nullopt;
            if (!chosen) {
                return {std::nullopt, "--view needs iso, top, front, back, left or right"};
            }
            // The inlineValue test in the next condition sends --edges=x on to the
            // unknown-argument branch, since the flag takes no value.
            options.view = *chosen;
        } else if (name == "--edges" && !cursor.inlineValue) {
            options.edges = true;
        } else if (name == "--out") {
            auto const directory = parseOutputDirectory(cursor.value());
            if (!directory) {
                return {std::nullopt, "--out needs a directory"};
            }
            options.outputDirectory = *directory;
        } else if (name == "--size") {
            auto const size = parsePictureSize(cursor.value());
            if (!size) {
                return {std::nullopt, "--size needs WIDTHxHEIGHT, each from 1 to 8192, such as 1280x800"};
            }
            options.width = size->width;
            options.height = size->height;
        } else if (name == "--only") {
            auto const what = cursor.value();
            // A second --only is refused even if it repeats the first, because the two flags below
            // are set as a pair and --only glb --only png has no sensible meaning.
            if (only || !what || (*what != "glb" && *what != "png")) {
                return {std::nullopt, "--only needs glb or png, once"};
            }
            only = true;
            // Exactly one of the two becomes true, so at least one output stays selected whatever
            // the arguments were.
            options.writeGlb = *what == "glb";
            options.writePng = *what == "png";
        } else {
            return {std::nullopt, "unknown argument: " + std::string(argument)};
        }
    }
    return {options, {}};
}

} // namespace zet::demo
