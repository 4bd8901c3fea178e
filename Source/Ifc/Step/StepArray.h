#pragma once

#include "Ifc/ZetIfcExport.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace zet::ifc {

/// Asks the system to give the whole pages inside [data, data + bytes) their memory now, in one call, rather than
/// one page fault at a time as they are first written: filling the arrays of a large model, the faults took a
/// third of the parse, and one call for many pages costs less (about a tenth of the parse less). Advice only:
/// where the system cannot, the pages come at their first write as before.
ZETIFC_EXPORT void prepareForWriting(void* data, std::size_t bytes);

/// A growing array of plain records (values, instances) for files of gigabytes: it grows by realloc, which moves
/// large blocks by remapping their pages rather than copying them, and it can be sized for overwriting without
/// touching the memory first, so that threads fill their own parts of it in parallel. Movable, not copyable.
template <class T> class StepArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "the array moves its records as bytes");

public:
    StepArray() = default;
    StepArray(StepArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)), ready_(std::exchange(other.ready_, 0))
    {}
    StepArray& operator=(StepArray&& other) noexcept
    {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
            ready_ = std::exchange(other.ready_, 0);
        }
        return *this;
    }
    StepArray(StepArray const&) = delete;
    StepArray& operator=(StepArray const&) = delete;
    ~StepArray() { std::free(data_); }

    /// The records, contiguous; null while nothing was ever reserved.
    [[nodiscard]] T* data() { return data_; }
    /// The records, contiguous; null while nothing was ever reserved.
    [[nodiscard]] T const* data() const { return data_; }
    /// The number of records.
    [[nodiscard]] std::size_t size() const { return size_; }
    /// True without records.
    [[nodiscard]] bool empty() const { return size_ == 0; }
    /// Records that fit before the array must grow.
    [[nodiscard]] std::size_t capacity() const { return capacity_; }
    /// Record i; i must be below size().
    [[nodiscard]] T& operator[](std::size_t i) { return data_[i]; }
    /// Record i; i must be below size().
    [[nodiscard]] T const& operator[](std::size_t i) const { return data_[i]; }
    /// The last record; the array must not be empty.
    [[nodiscard]] T const& back() const { return data_[size_ - 1]; }
    [[nodiscard]] T* begin() { return data_; }                   ///< first record
    [[nodiscard]] T* end() { return data_ + size_; }             ///< past the last record
    [[nodiscard]] T const* begin() const { return data_; }       ///< first record
    [[nodiscard]] T const* end() const { return data_ + size_; } ///< past the last record

    /// Room for at least `count` records; throws std::bad_alloc when there is no memory for it.
    void reserve(std::size_t count)
    {
        if (count > capacity_) {
            grow(count);
        }
    }
    /// Appends one record; throws std::bad_alloc when the array cannot grow.
    void push_back(T const& record)
    {
        if (size_ >= ready_) {
            makeRoom(size_ + 1);
        }
        data_[size_++] = record;
    }
    /// Appends the records [from, to), which must not lie in this array; throws std::bad_alloc when it cannot grow.
    void append(T const* from, T const* to)
    {
        auto const count = static_cast<std::size_t>(to - from);
        if (count == 0) {
            return;
        }
        if (size_ + count > ready_) {
            makeRoom(size_ + count);
        }
        std::memcpy(data_ + size_, from, count * sizeof(T));
        size_ += count;
    }
    /// Sets the size to `count`; records beyond the old size are left unset, for the caller to write every one of
    /// them before it reads any. Throws std::bad_alloc when there is no memory for them.
    void resizeForOverwrite(std::size_t count)
    {
        reserve(count);
        size_ = count;
        ready_ = ready_ > size_ ? ready_ : size_;
    }

    /// Gives back the room beyond the records, so that the pages prepared ahead of the end of an array that is
    /// complete cost nothing. Keeps the records where they are when the system cannot.
    void shrinkToFit()
    {
        std::size_t const count = size_ > 0 ? size_ : 1;
        if (data_ == nullptr || count >= capacity_) {
            return;
        }
        if (void* const moved = std::realloc(data_, count * sizeof(T)); moved != nullptr) {
            data_ = static_cast<T*>(moved);
            capacity_ = count;
            ready_ = ready_ < capacity_ ? ready_ : capacity_;
        }
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    /// Records that push_back and append write without a look at the capacity: all of it for small arrays, the
    /// pages prepared for writing so far for large ones.
    std::size_t ready_ = 0;
    /// Large arrays are prepared for writing this many bytes ahead of their end.
    static constexpr std::size_t readyAhead = std::size_t{4} << 20;

    /// Room for at least `count` records, capacity doubled when it grows, and pages prepared ahead of the end.
    void makeRoom(std::size_t count)
    {
        if (count > capacity_) {
            std::size_t const doubled = capacity_ < 8 ? 16 : capacity_ * 2;
            grow(count > doubled ? count : doubled);
        }
        if (capacity_ * sizeof(T) < 2 * readyAhead) {
            ready_ = capacity_;
            return;
        }
        std::size_t const ahead = count + readyAhead / sizeof(T);
        std::size_t const to = ahead < capacity_ ? ahead : capacity_;
        std::size_t const from = ready_ > size_ ? ready_ : size_;
        if (to > from) {
            prepareForWriting(data_ + from, (to - from) * sizeof(T));
        }
        ready_ = to;
    }

    void grow(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_alloc();
        }
        void* const moved = std::realloc(data_, count * sizeof(T));
        if (moved == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(moved);
        capacity_ = count;
    }
};

} // namespace zet::ifc
