#pragma once

#include "Ifc/ZetIfcExport.h"

#include <cstddef>
#include <filesystem>
#include <vector>

namespace zet::ifc {

/// The bytes of a STEP file, read-only: either a memory map of the file, so that a model of gigabytes costs no copy
/// and its pages can be handed back to the system once parsed, or bytes held in memory. Movable, not copyable;
/// data() stays where it is when the text is moved.
class ZETIFC_EXPORT StepText {
public:
    /// No bytes.
    StepText() = default;
    /// Takes over bytes held in memory.
    explicit StepText(std::vector<char> bytes);
    /// Maps the file at `path` read-only (on systems without memory maps: reads it in). An empty file gives an empty
    /// text. Throws std::runtime_error naming the path and the system's reason when it cannot be opened or mapped,
    /// and std::bad_alloc when there is no address space left for it.
    [[nodiscard]] static StepText map(std::filesystem::path const& path);

    StepText(StepText&& other) noexcept;
    StepText& operator=(StepText&& other) noexcept;
    StepText(StepText const&) = delete;
    StepText& operator=(StepText const&) = delete;
    ~StepText();

    /// The first byte; null when empty.
    [[nodiscard]] char const* data() const { return data_; }
    /// The number of bytes.
    [[nodiscard]] std::size_t size() const { return size_; }
    /// True without bytes.
    [[nodiscard]] bool empty() const { return size_ == 0; }
    /// True when the bytes are a memory map of a file.
    [[nodiscard]] bool mapped() const { return mapped_; }

    /// Tells the system that bytes [from, from + count) will not be read again soon: the whole pages of a mapped file
    /// inside that range leave the process's resident memory and come back from the page cache when they are read.
    /// Does nothing for bytes held in memory. Ranges beyond the end are cut to it.
    void release(std::size_t from, std::size_t count) const;

private:
    std::vector<char> owned_;
    char const* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;

    void unmap() noexcept;
};

} // namespace zet::ifc
