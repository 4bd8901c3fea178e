#include "Ifc/Step/StepArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace zet::ifc {
namespace {

TEST(StepArray, AppendsRunsOfAnyLengthAfterAnyNumberOfRecords)
{
    // Every run length against every fill of the first capacities, reserved or grown, where a run may need more
    // than a doubling.
    std::vector<std::uint32_t> run(80);
    for (std::size_t i = 0; i < run.size(); ++i) {
        run[i] = static_cast<std::uint32_t>(1000 + i);
    }
    for (std::size_t const reserved : {0, 5, 12}) {
        for (std::uint32_t pushed = 0; pushed < 40; ++pushed) {
            for (std::size_t length = 1; length <= run.size(); ++length) {
                StepArray<std::uint32_t> array;
                array.reserve(reserved);
                for (std::uint32_t k = 0; k < pushed; ++k) {
                    array.push_back(k);
                }
                array.append(run.data(), run.data() + length);
                ASSERT_GE(array.capacity(), array.size()) << pushed << " then " << length;
                array.push_back(7);
                ASSERT_EQ(array.size(), pushed + length + 1);
                for (std::uint32_t k = 0; k < pushed; ++k) {
                    ASSERT_EQ(array[k], k);
                }
                EXPECT_TRUE(
                    std::equal(run.begin(), run.begin() + static_cast<std::ptrdiff_t>(length), array.begin() + pushed));
                EXPECT_EQ(array.back(), 7U);
            }
        }
    }
}

TEST(StepArray, KeepsEveryRecordThroughGrowthOverwriteAndMoves)
{
    // Small and large arrays (large ones are prepared for writing ahead of their end), appends of runs that cross
    // the capacity and the prepared part, and pushes after a resize for overwriting: the records must be those of
    // a vector that did the same.
    for (std::size_t const records : {std::size_t{400}, std::size_t{3} << 20}) {
        std::mt19937_64 random(records);
        StepArray<std::uint32_t> array;
        std::vector<std::uint32_t> expected;
        std::vector<std::uint32_t> run;
        while (expected.size() < records) {
            if (random() % 3 == 0) {
                run.resize(random() % (records / 8));
                for (std::uint32_t& r : run) {
                    r = static_cast<std::uint32_t>(random());
                }
                array.append(run.data(), run.data() + run.size());
                expected.insert(expected.end(), run.begin(), run.end());
            } else if (random() % 50 == 0) {
                std::size_t const from = expected.size();
                expected.resize(from + random() % 1000);
                array.resizeForOverwrite(expected.size());
                for (std::size_t i = from; i < expected.size(); ++i) {
                    expected[i] = static_cast<std::uint32_t>(random());
                    array[i] = expected[i];
                }
            } else {
                expected.push_back(static_cast<std::uint32_t>(random()));
                array.push_back(expected.back());
            }
        }
        StepArray<std::uint32_t> moved(std::move(array));
        StepArray<std::uint32_t> assigned;
        assigned = std::move(moved);
        assigned.push_back(7);
        expected.push_back(7);
        ASSERT_EQ(assigned.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), assigned.begin())) << records;
        EXPECT_TRUE(array.empty());
    }
}

} // namespace
} // namespace zet::ifc
