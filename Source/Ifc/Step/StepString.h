#pragma once

#include "Ifc/ZetIfcExport.h"

#include <string>
#include <string_view>

namespace zet::ifc {

/// Decodes the raw characters of an ISO 10303-21 string (between the quotes) to UTF-8: '' is one apostrophe, \\ one
/// backslash, \X\hh a Latin-1 character, \X2\...\X0\ UTF-16 code units, \X4\...\X0\ code points, \S\c the character
/// c + 128 of the code page chosen by \P?\ (read as Latin-1 whatever the page), line breaks are dropped as layout.
/// Bytes above 127 written directly are kept, as writers use them for UTF-8. Malformed escapes are kept as written,
/// invalid code points become U+FFFD.
[[nodiscard]] ZETIFC_EXPORT std::string decodeStepString(std::string_view raw);

} // namespace zet::ifc
