#pragma once

#include "Ifc/ZetIfcExport.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zet::ifc {

/// Decodes the raw characters of an ISO 10303-21 string (between the quotes) to UTF-8: '' is one apostrophe, \\ one
/// backslash, \X\hh a Latin-1 character, \X2\...\X0\ UTF-16 code units, \X4\...\X0\ code points, \S\c the character
/// c + 128 of the code page chosen by \P?\ (read as Latin-1 whatever the page), line breaks are dropped as layout.
/// Bytes above 127 written directly are kept, as writers use them for UTF-8. Malformed escapes are kept as written,
/// invalid code points become U+FFFD.
[[nodiscard]] ZETIFC_EXPORT std::string decodeStepString(std::string_view raw);

/// Longest text from a file that messages and labels quote whole; see shortenedText.
inline constexpr std::size_t shownTextBytes = 64;

/// `text` as a message or a label quotes it: whole when it has at most `maxBytes` bytes, otherwise its first bytes up
/// to `maxBytes`, cut before a UTF-8 continuation byte so that no character is split, then "... (N bytes)" with the
/// whole length. Texts from files can be as long as the file; quoting them whole would copy them once per message.
[[nodiscard]] ZETIFC_EXPORT std::string shortenedText(std::string_view text, std::size_t maxBytes = shownTextBytes);
/// The bits of an ISO 10303-21 binary (its raw hex digits, between the quotes): the first digit, 0 to 3, says how many
/// leading bits of the rest are padding; the bits after it are the value, first bit most significant.
struct StepBinary {
    /// The bits packed from the first on, the last byte filled up with zero bits.
    std::vector<std::uint8_t> bytes;
    /// How many bits the value has.
    std::size_t bits = 0;
};

/// Decodes a binary's raw digits; absent when the first digit is not 0 to 3, a digit is no hex digit, or the padding
/// is longer than the digits after it.
[[nodiscard]] ZETIFC_EXPORT std::optional<StepBinary> decodeStepBinary(std::string_view raw);

} // namespace zet::ifc
