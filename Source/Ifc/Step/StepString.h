#pragma once

#include "Ifc/ZetIfcExport.h"

#include <cstddef>
#include <string>
#include <string_view>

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

} // namespace zet::ifc
