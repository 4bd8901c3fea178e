#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace zet::ifc {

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
          capacity_(std::exchange(other.capacity_, 0))
    {}
    StepArray& operator=(StepArray&& other) noexcept
    {
        if (this != &other) {
            std::free(data_);
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            capacity_ = std::exchange(other.capacity_, 0);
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
        if (size_ == capacity_) {
            grow(capacity_ < 16 ? 16 : capacity_ * 2);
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
        if (size_ + count > capacity_) {
            grow(size_ + count > capacity_ * 2 ? size_ + count : capacity_ * 2);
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
    }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;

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
