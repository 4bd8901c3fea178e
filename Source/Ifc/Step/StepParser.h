#pragma once

#include "Ifc/ZetIfcExport.h"

#include "Ifc/Step/StepError.h"
#include "Ifc/Step/StepFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

namespace zet::ifc {

/// Told now and then how far parsing has come: bytes parsed so far and the size of the input.
using ProgressCallback = std::function<void(std::uint64_t bytesParsed, std::uint64_t bytesTotal)>;

/// How to parse.
struct ParseOptions {
    /// Called about every `progressStep` bytes and once at the end; may be empty.
    ProgressCallback progress;
    /// Bytes between two progress calls.
    std::uint64_t progressStep = std::uint64_t{1} << 22;
    /// Deepest nesting of lists and typed values accepted inside one instance; deeper input is refused as an error.
    std::uint32_t maxNestingDepth = 256;
};

/// Parses an ISO 10303-21 file held in `buffer` (taken over) in one pass: HEADER and DATA sections, simple and complex
/// instances, all parameter forms, comments; other sections (ANCHOR, REFERENCE, ...) are skipped and anything after
/// END-ISO-10303-21; is ignored. Throws StepError naming the line and the entity for malformed or truncated input
/// and for a duplicate instance id.
[[nodiscard]] ZETIFC_EXPORT StepFile parseStep(std::vector<char> buffer, ParseOptions const& options = {});

/// parseStep over a copy of `text`.
[[nodiscard]] ZETIFC_EXPORT StepFile parseStepText(std::string_view text, ParseOptions const& options = {});

/// Reads the file at `path` into memory and parses it; a file that cannot be read throws std::runtime_error.
[[nodiscard]] ZETIFC_EXPORT StepFile readStepFile(std::filesystem::path const& path, ParseOptions const& options = {});

} // namespace zet::ifc
