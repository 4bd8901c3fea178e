#include "Ifc/Step/StepValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace zet::ifc {
namespace {

TEST(StepValue, KeepsKindSizeAndDataAtTheirLimits)
{
    // The size shares the data's top byte for the kinds that have one: every size up to 2^32 - 1 beside every
    // data up to 2^56 - 1, and all 64 bits of data for numbers and references.
    struct Case {
        ValueKind kind;
        std::uint32_t size;
        std::uint64_t data;
    };
    constexpr std::uint32_t maxSize = std::numeric_limits<std::uint32_t>::max();
    std::vector<Case> const cases{
        {ValueKind::string, 0, 0},
        {ValueKind::string, (1U << 24) - 1, Value::maxSizedData},
        {ValueKind::binary, 1U << 24, 1},
        {ValueKind::enumeration, maxSize, Value::maxSizedData},
        {ValueKind::list, 0x12345678U, 0x00ABCDEF01234567ULL},
        {ValueKind::typed, maxSize, 0},
        {ValueKind::reference, 0, std::numeric_limits<std::uint64_t>::max()},
        {ValueKind::integer, 0, 0xFF00000000000001ULL},
        {ValueKind::real, 0, 0xFFF0000000000000ULL},
        {ValueKind::null, 0, 0},
        {ValueKind::derived, 0, 0},
    };
    for (Case const& c : cases) {
        Value const v(c.kind, c.size, c.data);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.size(), c.size) << static_cast<int>(c.kind);
        EXPECT_EQ(v.data(), c.data) << static_cast<int>(c.kind);
    }
    EXPECT_EQ(Value::makeInteger(std::numeric_limits<std::int64_t>::min()).integer(),
              std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Value::makeReal(-0.0).data(), 0x8000000000000000ULL);
    EXPECT_EQ(Value::makeReal(-std::numeric_limits<double>::infinity()).real(),
              -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Value::makeReal(1.5).size(), 0U);
    EXPECT_TRUE(Value().isNull());
}

} // namespace
} // namespace zet::ifc
