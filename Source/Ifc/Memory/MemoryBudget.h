#pragma once

#include "Ifc/ZetIfcExport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zet::ifc {

/// The machine's physical memory in bytes; 0 when the system does not say.
[[nodiscard]] ZETIFC_EXPORT std::uint64_t physicalMemory();

/// The most memory the process has held at once so far (its peak resident set) in bytes; 0 when the system does not
/// say.
[[nodiscard]] ZETIFC_EXPORT std::uint64_t peakResidentMemory();

/// A size such as "2G", "1.5GiB", "512M", "800MB", "64k" or "1000000" (bytes): binary units K, M, G, T, optionally
/// followed by "B" or "iB", case-insensitive. Absent for anything else, for zero and for sizes beyond 2^64.
[[nodiscard]] ZETIFC_EXPORT std::optional<std::uint64_t> parseMemorySize(std::string_view text);

/// "1.5 GiB", "640 MiB", "12 KiB", "100 B": a size for messages.
[[nodiscard]] ZETIFC_EXPORT std::string describeMemorySize(std::uint64_t bytes);

/// Caps the memory the process may take at `bytes` of address space, so that an allocation beyond it fails as
/// std::bad_alloc, which the caller can report, rather than the system killing the process when the machine runs
/// out. A lower cap already in force (ulimit -v) is kept. Address space counts what is reserved as well as what is
/// used (memory maps of files, thread stacks), so the cap is a bound on the peak memory, not a measure of it.
/// Answers false with the system's reason in `error` when the cap cannot be set (or where there is none to set).
[[nodiscard]] ZETIFC_EXPORT bool capAddressSpace(std::uint64_t bytes, std::string& error);

/// The cap on the process's address space in force (see capAddressSpace), in bytes; 0 when there is none.
[[nodiscard]] ZETIFC_EXPORT std::uint64_t addressSpaceCap();

} // namespace zet::ifc
