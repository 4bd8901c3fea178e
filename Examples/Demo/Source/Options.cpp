/*
 * Turns the demo's command line into an Options value or a message that says what is wrong. The
 * parser walks the arguments once, splits "--name=value" forms, and takes a missing value from the
 * next argument. The first error ends the parse and returns no options, while success returns the
 * options with an empty message. Picture sides go through one strict number reader, and the usage
 * text is a separate function that the parser does not call.
 */
#include "Options.h"

#include <charconv>
#include <string_view>

namespace zet::demo {

namespace {

// The same limit stands as plain text in usage() and in the --size message; change all three
// together.
constexpr int largestSide = 8192;

// Reads one side of the picture, or nothing unless the whole text is a number from 1 to
// largestSide.
std::optional<int> side(std::string_view text)
{
    int value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end check turns down
    // "800px". Empty text and numbers too large for int come back as an error.
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > largestSide) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::string usage()
{
    return "Usage: zetdraw-demo [--out DIR] [--size WxH] [--only glb|png] [--help]\n"
           "\n"
           "Builds a small building fragment through ZetDraw and hands it to two back ends:\n"
           "a binary glTF file (zetdraw-demo.glb) and an offscreen OpenGL render (zetdraw-demo.png).\n"
           "\n"
           "  --out DIR       directory for the files (default zetdraw-out/)\n"
           "  --size WxH      size of the picture in pixels, each side 1 to 8192 (default 1280x800)\n"
           "  --only glb|png  write only the glTF file or only the picture\n"
           "  --help          print this text\n"
           "\n"
           "Back faces that are in sight show in magenta: on a closed element that means a wrong winding.\n";
}

// A repeated --out or --size replaces the earlier one. --help only sets a flag, so a later bad
// argument still fails the parse.
ParsedOptions parseOptions(std::span<char const* const> arguments)
{
    Options options;
    bool only = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        std::string_view name = argument;
        std::optional<std::string_view> value;
        // Splits at the first equals sign: "--out=a=b" gives the name "--out" and the value "a=b".
        if (auto const equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        // Captures i by reference: taking the next argument advances the loop too, so the value is
        // not then parsed as an option. An inline value comes first even when empty, so "--out="
        // fails rather than using up the next argument.
        auto const takeValue = [&]() -> std::optional<std::string_view> {
            if (value) {
                return value;
            }
            if (i + 1 < arguments.size()) {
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
            // For "1280x800" x is 4, giving "1280" and "800". A second x stays in the height,
            // where side() refuses it.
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
            if (only || !what || (*what != "glb" && *what != "png")) {
                return {std::nullopt, "--only needs glb or png, once"};
            }
            only = true;
            // Both flags are set, so exactly one of them is true after --only.
            options.writeGlb = *what == "glb";
            options.writePng = *what == "png";
        } else {
            return {std::nullopt, "unknown argument: " + std::string(argument)};
        }
    }
    return {options, {}};
}

} // namespace zet::demo
