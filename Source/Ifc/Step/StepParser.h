#pragma once

#include "Ifc/Step/StepError.h"
#include "Ifc/Step/StepFile.h"
#include "Ifc/ZetIfcExport.h"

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
    /// Threads that parse the DATA section, each a stretch of instances; 0 takes the machine's hardware threads.
    /// The file is the same for any number.
    unsigned threads = 1;
    /// The least bytes of a stretch given to a thread of its own: smaller inputs are parsed on fewer threads.
    std::uint64_t minimumStretch = std::uint64_t{4} << 20;
    /// The most values one segment of StepFile::values takes, at most StepValues::segmentCapacity: a full segment
    /// ends a stretch early (the one-pass parse goes on from there) and the one-pass parse goes on in a new one.
    /// Smaller than the default only to try those ends on small inputs.
    std::uint64_t segmentCapacity = StepValues::segmentCapacity;
    /// Hand the pages of a memory-mapped text back to the system as they are parsed (see StepText::release), so
    /// that parsing holds no more of the file in memory than it is reading. Strings read later come back from the
    /// page cache.
    bool releaseParsedText = false;
};

/// Parses an ISO 10303-21 file held in `text` (taken over): HEADER and DATA sections, simple and complex instances,
/// all parameter forms, comments; other sections (ANCHOR, REFERENCE, ...) are skipped and anything after
/// END-ISO-10303-21; is ignored. Throws StepError for malformed or truncated input and for a duplicate instance id;
/// it names the line, and the instance only when the fault lies inside one (after its `#id =`).
[[nodiscard]] ZETIFC_EXPORT StepFile parseStep(StepText text, ParseOptions const& options = {});

/// parseStep over bytes held in memory (taken over).
[[nodiscard]] ZETIFC_EXPORT StepFile parseStep(std::vector<char> buffer, ParseOptions const& options = {});

/// parseStep over a copy of `text`.
[[nodiscard]] ZETIFC_EXPORT StepFile parseStepText(std::string_view text, ParseOptions const& options = {});

/// Maps the file at `path` (StepText::map) and parses it; a file that cannot be read throws std::runtime_error.
[[nodiscard]] ZETIFC_EXPORT StepFile readStepFile(std::filesystem::path const& path, ParseOptions const& options = {});

} // namespace zet::ifc
