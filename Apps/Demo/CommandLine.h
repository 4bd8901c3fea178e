#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace zet::demo {

/// Walks the arguments one by one; an option's value follows its '=' or comes as the next argument.
struct ArgumentCursor {
    std::span<char const* const> arguments;        ///< all arguments, the program name not included
    std::size_t position = 0;                      ///< index of the argument after the current one
    std::string_view argument{};                   ///< the current argument as given
    std::string_view name{};                       ///< its part before '=' for "--name=value", else all of it
    std::optional<std::string_view> inlineValue{}; ///< its part after '=' for "--name=value"

    /// Moves to the next argument; false when there is none left.
    bool next();
    /// The current option's value: the inline one, else the next argument (then consumed), else none.
    std::optional<std::string_view> value();
};

/// A picture size in pixels.
struct PictureSize {
    int width = 0;  ///< in pixels
    int height = 0; ///< in pixels
};

/// The directory of --out; none when the value is missing or empty.
std::optional<std::filesystem::path> parseOutputDirectory(std::optional<std::string_view> value);

/// The WxH (or WXH) of --size, each side from 1 to 8192; none when the value is missing or out of that.
std::optional<PictureSize> parsePictureSize(std::optional<std::string_view> value);

} // namespace zet::demo
