#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zet::ifc {

/// A cache keyed by an entity's position in StepFile::entities: values in one dense list, found through pages of
/// indices that are made only where a key falls. A hash map would allocate a node per value and rehash as it grows,
/// which on models of millions of placed products cost more than reading the placements; here a value costs its size
/// plus four bytes for each position of the pages touched, and a thread reading one chunk of the file touches few.
template <typename T>
class PositionTable {
public:
    /// The value stored at `position`, or null when none is. The pointer holds until the next insert.
    [[nodiscard]] T const* find(std::uint32_t position) const
    {
        std::size_t const page = position >> pageBits;
        if (page >= pages_.size() || !pages_[page]) {
            return nullptr;
        }
        std::uint32_t const slot = pages_[page][position & pageMask];
        return slot == 0 ? nullptr : &values_[slot - 1];
    }

    /// Stores `value` at `position`, replacing what was there.
    void set(std::uint32_t position, T value)
    {
        std::uint32_t& slot = slotOf(position);
        if (slot != 0) {
            values_[slot - 1] = std::move(value);
            return;
        }
        values_.push_back(std::move(value));
        slot = static_cast<std::uint32_t>(values_.size());
    }

    /// Stores `value` at `position` unless a value is there already.
    void insert(std::uint32_t position, T value)
    {
        if (slotOf(position) == 0) {
            set(position, std::move(value));
        }
    }

private:
    static constexpr unsigned pageBits = 12;
    static constexpr std::uint32_t pageMask = (1U << pageBits) - 1;

    std::uint32_t& slotOf(std::uint32_t position)
    {
        std::size_t const page = position >> pageBits;
        if (page >= pages_.size()) {
            pages_.resize(page + 1);
        }
        if (!pages_[page]) {
            pages_[page] = std::make_unique<std::uint32_t[]>(std::size_t{1} << pageBits); // zeroed: empty slots
        }
        return pages_[page][position & pageMask];
    }

    /// Per page, 0 for an empty slot, otherwise 1 + the value's index in values_.
    std::vector<std::unique_ptr<std::uint32_t[]>> pages_;
    std::vector<T> values_;
};

} // namespace zet::ifc
