/*
 * Splits program arguments into names and values and turns two kinds of value into checked types.
 * A caller loops on next() and calls value() at most once for an option that takes one, since it
 * may step past a further argument. The parse functions accept that optional result directly, so a
 * missing value and a malformed one both come out as none.
 */
#include "CommandLine.h"

#include <charconv>

namespace zet::demo {

namespace {

constexpr int largestSide = 8192;

std::optional<int> side(std::string_view text)
{
    int value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the check on end refuses "12px".
    if (error != std::errc{} || end != text.data() + text.size() || value < 1 || value > largestSide) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool ArgumentCursor::next()
{
    if (position >= arguments.size()) {
        return false;
    }
    argument = arguments[position++];
    name = argument;
    inlineValue.reset();
    // Only options split at '=': a file name may hold one.
    if (auto const equals = argument.find('='); argument.starts_with("--") && equals != std::string_view::npos) {
        name = argument.substr(0, equals);
        inlineValue = argument.substr(equals + 1);
    }
    return true;
}

std::optional<std::string_view> ArgumentCursor::value()
{
    if (inlineValue) {
        return inlineValue;
    }
    if (position < arguments.size()) {
        return std::string_view(arguments[position++]);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> parseOutputDirectory(std::optional<std::string_view> value)
{
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return std::filesystem::path(*value);
}

std::optional<PictureSize> parsePictureSize(std::optional<std::string_view> value)
{
    std::size_t const x = value ? value->find_first_of("xX") : std::string_view::npos;
    if (x == std::string_view::npos) {
        return std::nullopt;
    }
    std::optional<int> const width = side(value->substr(0, x));
    // Only the first x splits: "640x480x2" leaves "480x2", which side refuses.
    std::optional<int> const height = side(value->substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return PictureSize{*width, *height};
}

} // namespace zet::demo
