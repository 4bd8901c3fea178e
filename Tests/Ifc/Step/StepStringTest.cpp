/*
 * Checks the helpers for STEP literals with tables of raw input and expected output: string
 * escapes decoded to UTF-8, long texts shortened for display, and binaries unpacked from hex
 * digits into bytes and a bit count.
 */
#include "Ifc/Step/StepString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zet::ifc {
namespace {

TEST(StepString, DecodesEscapesToUtf8)
{
    struct Case {
        char const* raw;
        std::string decoded;
    };
    std::vector<Case> const cases{
        {"plain", "plain"},
        {"it''s", "it's"},
        {"a\\\\b", "a\\b"},
        {"\\X\\E9t\\X\\E9", "\xC3\xA9t\xC3\xA9"},
        {"\\X2\\00E9006E\\X0\\", "\xC3\xA9n"},
        {"\\X2\\D83DDE00\\X0\\", "\xF0\x9F\x98\x80"},
        {"\\X4\\0001F600\\X0\\!", "\xF0\x9F\x98\x80!"},
        {"\\S\\i", "\xC3\xA9"},
        {"\\PA\\\\S\\i", "\xC3\xA9"},
        {"line\nbreak\r\n", "linebreak"},
        {"\xC3\xA9 direct", "\xC3\xA9 direct"},
        // Malformed escapes stay as written; broken code points become U+FFFD.
        {"\\X\\G1", "\\X\\G1"},
        {"\\X2\\00E", "\\X2\\00E"},
        {"\\X2\\00E9", "\\X2\\00E9"},
        {"\\X2\\DC00\\X0\\", "\xEF\xBF\xBD"},
        {"\\X2\\D83D\\X0\\", "\xEF\xBF\xBD"},
        {"\\X4\\00110000\\X0\\", "\xEF\xBF\xBD"},
        {"trailing\\", "trailing\\"},
        {"\\Q\\", "\\Q\\"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(decodeStepString(c.raw), c.decoded) << c.raw;
    }
}

TEST(StepString, ShortensLongTextsAtACharacterBoundary)
{
    struct Case {
        std::string text;
        std::size_t maxBytes;
        std::string shown;
    };
    // The limit covers only the kept text, not the added suffix. The literals are split before
    // "cd" because a hex escape would otherwise take those letters as further digits.
    std::vector<Case> const cases{
        {"IFCWALL", 7, "IFCWALL"},
        {"IFCWALL", 3, "IFC... (7 bytes)"},
        {"", 0, ""},
        // Cut before the two bytes of é rather than through them.
        {"ab\xC3\xA9" "cd", 3, "ab... (6 bytes)"},
        {"ab\xC3\xA9" "cd", 4, "ab\xC3\xA9... (6 bytes)"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(shortenedText(c.text, c.maxBytes), c.shown) << c.text << " / " << c.maxBytes;
    }
    // Without a second argument the limit is shownTextBytes, and the suffix still gives the
    // original size.
    EXPECT_EQ(shortenedText(std::string(100000, 'N')), std::string(shownTextBytes, 'N') + "... (100000 bytes)");
}

TEST(StepString, DecodesBinariesAfterTheirPadding)
{
    struct Case {
        char const* raw;
        std::optional<std::vector<std::uint8_t>> bytes;
        std::size_t bits;
    };
    // The first digit counts the padding bits to drop from the front, and the remaining bits are
    // packed from the top of the first byte. For 2F, 1111 loses two bits and leaves 11, stored as
    // 0xC0 with a bit count of 2.
    std::vector<Case> const cases{
        {"0", std::vector<std::uint8_t>{}, 0},
        {"0FF00a0", std::vector<std::uint8_t>{0xFF, 0x00, 0xA0}, 24},
        {"1FF", std::vector<std::uint8_t>{0xFE}, 7}, // the first bit is padding
        {"2F", std::vector<std::uint8_t>{0xC0}, 2},
        {"092A", std::vector<std::uint8_t>{0x92, 0xA0}, 12},
        {"", std::nullopt, 0},
        {"3", std::nullopt, 0},   // more padding than bits
        {"4FF", std::nullopt, 0}, // padding of 0 to 3 bits only
        {"0FG", std::nullopt, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.raw);
        auto const binary = decodeStepBinary(c.raw);
        // Past this check both optionals agree, so a decoded binary means that c.bytes holds a
        // value too.
        ASSERT_EQ(binary.has_value(), c.bytes.has_value());
        if (binary) {
            EXPECT_EQ(binary->bytes, *c.bytes);
            EXPECT_EQ(binary->bits, c.bits);
        }
    }
}

} // namespace
} // namespace zet::ifc
