/*
 * Parses the viewer's arguments: one input file in any position, mixed with options that may carry
 * their value inline or in the next argument. Each argument is tried as an option first, and what
 * does not begin with a dash becomes the file name. Any mistake stops the parse with a message and
 * no options. Whether a file was given at all can only be judged after the loop, since --help
 * lifts that requirement.
 */
#include "ViewerOptions.h"

#include <charconv>
#include <string_view>

namespace zet::viewer {

namespace {

// Repeated as plain text in viewerUsage() and in the --size message, which must change with it.
constexpr int largestSide = 8192;

// Accepts plain decimal digits only: "0", "8193", "+5" and "80 " all give nothing.
std::optional<int> side(std::string_view text)
{
    int value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The three tests catch different input: no number or one beyond int, characters left over
    // after the number, and a value out of range.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > largestSide) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// The defaults and limits are written out by hand here, so a change to the options has to be
// repeated in this text.
std::string viewerUsage()
{
    return "Usage: zetdraw-view FILE.ifc [--out DIR] [--size WxH] [--only glb|png] [--help]\n"
           "\n"
           "Reads the tessellated geometry of an IFC4 or IFC4X3 file (IfcTriangulatedFaceSet and\n"
           "IfcPolygonalFaceSet, placed, mapped and styled), draws it through ZetDraw and writes\n"
           "DIR/FILE.glb (binary glTF, metres, z up turned to y up) and DIR/FILE.png (offscreen render\n"
           "with a camera that frames the model). It prints per element the IFC entity, the triangles\n"
           "and vertices produced and the time of each stage:\n"
           "  map         IFC lists into the library's face sets (0-based, index maps)\n"
           "  transform   placement, mapped items and length unit into world metres\n"
           "  convert     TriangulatedFaceSetOpenGL::createFromFaceSet (sets without normals)\n"
           "  normals     calculateNormals with sharp edges (sets without normals)\n"
           "  tessellate  Tesselator::tesselate (polygonal sets)\n"
           "  draw        DrawInterfaceBase::triangulatedFaceSet or drawTriangulatedFaceSet, both back ends\n"
           "\n"
           "  --out DIR       directory for the files (default zetdraw-out/)\n"
           "  --size WxH      size of the picture in pixels, each side 1 to 8192 (default 1280x800)\n"
           "  --only glb|png  write only the glTF file or only the picture\n"
           "  --help          print this text\n"
           "\n"
           "Exit status: 0 files written; 1 the file cannot be read or is not well-formed (the message\n"
           "names the line and the entity); 2 bad arguments; 3 the file holds no tessellated geometry\n"
           "(nothing written); 4 an output could not be written.\n"
           "Back faces in sight show in magenta: on a closed element that means a wrong winding.\n";
}

// Returns either options with an empty message or a message without options, never a partly filled
// set. The last --out or --size wins, but a second --only is an error.
ParsedViewerOptions parseViewerOptions(std::span<char const* const> arguments)
{
    ViewerOptions options;
    bool only = false;
    bool haveInput = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> value;
        // Only arguments with two leading dashes are split, so a file called "a=b.ifc" keeps its
        // whole name.
        if (auto const equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        auto const takeValue = [&]() -> std::optional<std::string_view> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
                // Moves the loop's own counter past the value. Without that, the directory in
                // "--out DIR model.ifc" would be taken as the input and the real file refused as a
                // second one. The value is taken as it stands, even with leading dashes.
                return std::string_view(arguments[++i]);
            }
            return std::nullopt;
        };

        if (name == "--help" || name == "-h") {
            options.help = true;
        } else if (name == "--out") {
            auto const directory = takeValue();
            if (!directory || directory->empty()) {
                return {std::nullopt, "--out needs a directory"};
            }
            options.outputDirectory = std::filesystem::path(*directory);
        } else if (name == "--size") {
            auto const size = takeValue();
            // A missing value and a value without an x both end as npos, so width and height stay
            // empty and one message covers both.
            std::size_t const x = size ? size->find_first_of("xX") : std::string_view::npos;
            std::optional<int> const width = x != std::string_view::npos ? side(size->substr(0, x)) : std::nullopt;
            std::optional<int> const height = x != std::string_view::npos ? side(size->substr(x + 1)) : std::nullopt;
            if (!width || !height) {
                return {std::nullopt, "--size needs WIDTHxHEIGHT, each from 1 to 8192, such as 1280x800"};
            }
            options.width = *width;
            options.height = *height;
        } else if (name == "--only") {
            auto const what = takeValue();
            // The flag is tested first, so a second --only fails even when it repeats the same
            // value.
            if (only || !what || (*what != "glb" && *what != "png")) {
                return {std::nullopt, "--only needs glb or png, once"};
            }
            only = true;
            options.writeGlb = *what == "glb";
            options.writePng = *what == "png";
        } else if (argument.starts_with("-") && argument.size() > 1) {
            return {std::nullopt, "unknown argument: " + std::string(argument)};
        } else if (haveInput) {
            return {std::nullopt, "one IFC file at a time, not also " + std::string(argument)};
        } else if (argument.empty()) {
            return {std::nullopt, "the file name is empty"};
        } else {
            options.input = std::filesystem::path(argument);
            haveInput = true;
        }
    }
    // --help alone is enough; otherwise a file is required.
    if (!haveInput && !options.help) {
        return {std::nullopt, "which IFC file? Give its path"};
    }
    return {options, {}};
}

} // namespace zet::viewer
