/*
 * Checks that size texts parse to exact byte counts or to no value, that byte counts print in
 * binary units, and that the queried memory figures are plausible.
 */
#include "Ifc/Memory/MemoryBudget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zet::ifc {
namespace {

TEST(MemoryBudget, ReadsSizesInBinaryUnitsAndRefusesTheRest)
{
    constexpr std::uint64_t k = 1024;
    struct Case {
        char const* text;
        std::optional<std::uint64_t> bytes;
    };
    // The largest 64-bit count must survive exactly, which a detour through double would round up
    // to 2^64. 16777216T is 2^24 * 2^40 = 2^64, one past the range, and 0.0001k is about 0.1 byte,
    // so both give no value, as zero does.
    for (Case const& c :
         {Case{"1000000", 1000000}, Case{"64k", 64 * k}, Case{"800MB", 800 * k * k}, Case{"2G", 2 * k * k * k},
          Case{"1.5GiB", 3 * k * k * k / 2}, Case{"0.25t", k * k * k * k / 4}, Case{"12b", 12},
          Case{"18446744073709551615", 18446744073709551615ULL}, Case{"18446744073709551616", std::nullopt},
          Case{"16777216T", std::nullopt}, Case{"0", std::nullopt}, Case{"0.0001k", std::nullopt},
          Case{"", std::nullopt}, Case{"G", std::nullopt}, Case{"2 G", std::nullopt}, Case{"2GG", std::nullopt},
          Case{"-1G", std::nullopt}, Case{"2X", std::nullopt}}) {
        EXPECT_EQ(parseMemorySize(c.text), c.bytes) << c.text;
    }
}

TEST(MemoryBudget, DescribesSizesShortly)
{
    EXPECT_EQ(describeMemorySize(100), "100 B");
    EXPECT_EQ(describeMemorySize(12 * 1024), "12 KiB");
    EXPECT_EQ(describeMemorySize(640ULL << 20), "640 MiB");
    // 3 * 2^29 bytes is 1.5 * 2^30, so a fraction is kept here while whole counts print without
    // one.
    EXPECT_EQ(describeMemorySize(3ULL << 29), "1.5 GiB");
    EXPECT_EQ(describeMemorySize(2ULL << 30), "2 GiB");
}

TEST(MemoryBudget, TellsTheMachineAndTheProcess)
{
    // The real figure varies by machine, so only a floor of 64 MiB is required.
    EXPECT_GT(physicalMemory(), std::uint64_t{1} << 26);
    EXPECT_GT(peakResidentMemory(), 0U);
}

} // namespace
} // namespace zet::ifc
