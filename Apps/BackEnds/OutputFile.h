#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace zet::demo {

/// A file written in one go that appears under its name only once complete. The bytes go to a temporary file
/// beside the target (same folder, so that the final rename stays within one file system), through a buffer, every
/// write checked; `commit` flushes, closes and renames it. Until then, and whenever anything failed, the target is
/// left as it was, and the destructor removes the temporary file, also when an exception (out of memory) unwinds
/// past it. Not copyable; one thread at a time.
class OutputFile {
public:
    /// Creates the temporary file; `ok()` tells whether that worked.
    explicit OutputFile(std::filesystem::path target);
    /// Removes the temporary file unless it was committed.
    ~OutputFile();
    OutputFile(OutputFile const&) = delete;
    OutputFile& operator=(OutputFile const&) = delete;

    /// False once anything failed; `error()` then says what.
    [[nodiscard]] bool ok() const { return error_.empty(); }
    /// What failed, naming the target and the system's reason ("cannot write x.glb: No space left on device");
    /// empty while all is well.
    [[nodiscard]] std::string const& error() const { return error_; }
    /// Bytes accepted so far.
    [[nodiscard]] std::uint64_t size() const { return size_; }

    /// Appends `count` bytes; false (and nothing more is written) after a failure.
    bool write(void const* bytes, std::size_t count);
    /// Appends `count` zero bytes.
    bool writeZeros(std::size_t count);
    /// Replaces `count` bytes written before, from `offset` on (a header whose lengths are known only at the end);
    /// false, and nothing written, when they were not all written yet or anything failed.
    bool overwrite(std::uint64_t offset, void const* bytes, std::size_t count);
    /// Writes out the buffer, closes the file and gives it its name; false, with `error()` set and the temporary
    /// file removed, when any step of the whole file failed.
    bool commit();

private:
    bool flush();
    // Writes all `count` bytes at the end of the file, or from `offset` on; false, failed, when the system refuses.
    bool writeOut(unsigned char const* bytes, std::size_t count, std::optional<std::uint64_t> offset);
    void fail(char const* what, int code);

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    std::vector<unsigned char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t size_ = 0;
    int descriptor_ = -1;
    bool committed_ = false;
    std::string error_;
};

/// Runs `write` (answering false with `error` set when it fails) and turns what it throws into a message naming
/// `path`: running out of memory, or any other std::exception. Answers whether it succeeded.
template <class Write> bool guardedWrite(std::filesystem::path const& path, std::string& error, Write&& write)
{
    try {
        return write();
    } catch (std::bad_alloc const&) {
        error = "out of memory while writing " + path.string();
    } catch (std::exception const& e) {
        error = "cannot write " + path.string() + ": " + e.what();
    }
    return false;
}

} // namespace zet::demo
