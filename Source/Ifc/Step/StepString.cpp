#include "Ifc/Step/StepString.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zet::ifc {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// Picks the shortest UTF-8 form by the size of `c`: the lead byte tells the length and each later
// byte carries six bits. U+20AC takes three bytes, E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    // Surrogate halves and values above 0x10FFFF have no UTF-8 form. Replacing them before the
    // length is chosen keeps the lead byte of the last branch within range.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        c = replacementCharacter;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::uint32_t> hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint32_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint32_t>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<std::uint32_t>(c - 'a' + 10);
    }
    return std::nullopt;
}

/// `digits` hex digits at raw[at...] as one number.
std::optional<std::uint32_t> hexNumber(std::string_view raw, std::size_t at, std::size_t digits)
{
    if (at + digits > raw.size()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        auto const d = hexDigit(raw[at + i]);
        if (!d) {
            return std::nullopt;
        }
        // The callers ask for 2, 4 or 8 digits, so the shifted value fits 32 bits.
        value = (value << 4) | *d;
    }
    return value;
}

/// Decodes \X2\ (unitDigits 4, UTF-16) or \X4\ (unitDigits 8) starting at raw[at], the first hex digit. Answers the
/// position after the closing \X0\, or nothing when the run is malformed (the caller then keeps it as written).
std::optional<std::size_t> decodeHexRun(std::string_view raw, std::size_t at, std::size_t unitDigits, std::string& out)
{
    std::string decoded;
    char32_t highSurrogate = 0; // a pending first half of a UTF-16 pair, 0 when none
    while (true) {
        // `at` is at most raw.size() here, which substr needs in order not to throw: the caller
        // has checked the characters before it, and hexNumber has checked each unit stepped over.
        // A run that is not closed ends when hexNumber runs out of digits.
        if (raw.substr(at, 4) == "\\X0\\") {
            if (highSurrogate != 0) {
                appendUtf8(decoded, replacementCharacter);
            }
            out += decoded;
            return at + 4;
        }
        auto const unit = hexNumber(raw, at, unitDigits);
        if (!unit) {
            return std::nullopt;
        }
        at += unitDigits;
        char32_t c = *unit;
        if (unitDigits == 4) {
            if (c >= 0xD800 && c <= 0xDBFF) {
                // Two first halves in a row: the earlier one has lost its partner and becomes
                // U+FFFD, the new one waits for the next unit.
                if (highSurrogate != 0) {
                    appendUtf8(decoded, replacementCharacter);
                }
                highSurrogate = c;
                continue;
            }
            if (c >= 0xDC00 && c <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. A second half with no first half before it is replaced.
                c = highSurrogate != 0 ? 0x10000 + ((highSurrogate - 0xD800) << 10) + (c - 0xDC00)
                                       : replacementCharacter;
            } else if (highSurrogate != 0) {
                appendUtf8(decoded, replacementCharacter);
            }
            highSurrogate = 0;
        }
        appendUtf8(decoded, c);
    }
}

} // namespace

std::string decodeStepString(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
        char const c = raw[i];
        if (c == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
        }
        if (c == '\n' || c == '\r') {
            ++i;
            continue;
        }
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            ++i;
            continue;
        }
        char const directive = raw[i + 1];
        if (directive == '\\') {
            out += '\\';
            i += 2;
            continue;
        }
        // Setting the top bit adds 128 to an ASCII character: \S\D is 0x44 | 0x80 = 0xC4, written
        // as the two bytes C3 84.
        if (directive == 'S' && i + 3 < raw.size() && raw[i + 2] == '\\') {
            appendUtf8(out, static_cast<char32_t>(static_cast<unsigned char>(raw[i + 3]) | 0x80U));
            i += 4;
            continue;
        }
        if (directive == 'P' && i + 3 < raw.size() && raw[i + 2] >= 'A' && raw[i + 2] <= 'I' && raw[i + 3] == '\\') {
            // Only Latin-1 is decoded; other code pages are read as if they were Latin-1.
            i += 4;
            continue;
        }
        if (directive == 'X' && i + 2 < raw.size()) {
            if (raw[i + 2] == '\\') {
                if (auto const code = hexNumber(raw, i + 3, 2)) {
                    appendUtf8(out, *code);
                    i += 5;
                    continue;
                }
            } else if ((raw[i + 2] == '2' || raw[i + 2] == '4') && i + 3 < raw.size() && raw[i + 3] == '\\') {
                std::size_t const unitDigits = raw[i + 2] == '2' ? 4 : 8;
                if (auto const next = decodeHexRun(raw, i + 4, unitDigits, out)) {
                    i = *next;
                    continue;
                }
            }
        }
        // Unknown and malformed directives end up here. Only the backslash is copied, and the loop
        // reads what follows it as ordinary characters.
        out += c;
        ++i;
    }
    return out;
}

std::string shortenedText(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes) {
        return std::string(text);
    }
    // text[end] exists because the text is longer than maxBytes. With a limit of 64 and a two-byte
    // character at bytes 63 and 64, `end` steps back to 63 and the character is left out whole.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::optional<StepBinary> decodeStepBinary(std::string_view raw)
{
    if (raw.empty() || raw[0] < '0' || raw[0] > '3') {
        return std::nullopt;
    }
    auto const padding = static_cast<std::size_t>(raw[0] - '0');
    std::size_t const digits = raw.size() - 1;
    // Keeps the subtraction below from wrapping round. "0" alone passes and gives a value of no
    // bits.
    if (padding > 4 * digits) {
        return std::nullopt;
    }
    StepBinary result;
    result.bits = 4 * digits - padding;
    result.bytes.assign((result.bits + 7) / 8, 0);
    // Bit b of the digits (after the padding) goes to bit b of the value, most significant first.
    for (std::size_t i = 0; i < digits; ++i) {
        auto const d = hexDigit(raw[i + 1]);
        if (!d) {
            return std::nullopt;
        }
        for (std::size_t k = 0; k < 4; ++k) {
            std::size_t const source = 4 * i + k;
            // Padding bits are skipped even when set. For "17" the padding is 1 and the digit
            // 0111, so the value is the three bits 111, packed as the byte 0xE0.
            if (source < padding || ((*d >> (3 - k)) & 1U) == 0) {
                continue;
            }
            std::size_t const bit = source - padding;
            result.bytes[bit / 8] = static_cast<std::uint8_t>(result.bytes[bit / 8] | (0x80U >> (bit % 8)));
        }
    }
    return result;
}

} // namespace zet::ifc
