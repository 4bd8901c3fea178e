/*
 * Bytes are gathered in a memory buffer and go to a hidden temporary file beside the target, which
 * takes the target's name only in commit. Until then a file already under that name stays
 * untouched, and the destructor removes the temporary one unless commit succeeded. The first
 * system error is kept and stops later writes, so the result of commit also tells of a failed
 * write before it.
 */
#include "OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zet::demo {

namespace {

constexpr std::size_t bufferSize = std::size_t{1} << 20;

} // namespace

OutputFile::OutputFile(std::filesystem::path target) : target_(std::move(target)), buffer_(bufferSize)
{
    // Hidden, and unique per process, so that two runs writing the same name do not share a temporary file.
    temporary_ = target_.parent_path() / ("." + target_.filename().string() + "." + std::to_string(getpid()) + ".part");
    // O_TRUNC empties a leftover from an earlier process that had the same id.
    descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        temporary_.clear(); // nothing to remove
        fail("cannot create", errno);
    }
}

OutputFile::~OutputFile()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
    if (!committed_ && !temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
    }
}

void OutputFile::fail(char const* what, int code)
{
    // Keeps the first message, since later failures are often only its consequences.
    if (error_.empty()) {
        error_ = std::string(what) + " " + target_.string() + ": " + std::strerror(code);
    }
}

// Loops because the system may take fewer bytes than asked. With an offset it uses pwrite, which
// leaves the file position alone, so later appends still go on at the end.
bool OutputFile::writeOut(unsigned char const* bytes, std::size_t count, std::optional<std::uint64_t> offset)
{
    while (count > 0) {
        ssize_t const n = offset ? ::pwrite(descriptor_, bytes, count, static_cast<off_t>(*offset))
                                 : ::write(descriptor_, bytes, count);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail("cannot write", errno);
            return false;
        }
        // Taken as an error, since trying again without progress could loop forever.
        if (n == 0) {
            fail("cannot write", EIO);
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
        if (offset) {
            *offset += static_cast<std::uint64_t>(n);
        }
    }
    return true;
}

bool OutputFile::flush()
{
    if (!writeOut(buffer_.data(), used_, std::nullopt)) {
        return false;
    }
    used_ = 0;
    return true;
}

bool OutputFile::write(void const* bytes, std::size_t count)
{
    if (!ok()) {
        return false;
    }
    auto const* from = static_cast<unsigned char const*>(bytes);
    // The buffered bytes must go out first, or these would land ahead of them in the file.
    if (count >= buffer_.size()) {
        // As long as the buffer or longer: straight to the file, without a copy through the buffer.
        if (!flush() || !writeOut(from, count, std::nullopt)) {
            return false;
        }
        size_ += count;
        return true;
    }
    // With 6 bytes free and 10 to write, 6 are copied, the full buffer is flushed, and the other 4
    // start the next one.
    while (count > 0) {
        std::size_t const n = std::min(count, buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, from, n);
        used_ += n;
        from += n;
        count -= n;
        size_ += n;
        if (used_ == buffer_.size() && !flush()) {
            return false;
        }
    }
    return true;
}

bool OutputFile::writeZeros(std::size_t count)
{
    static constexpr unsigned char zeros[64] = {};
    while (count > 0 && ok()) {
        std::size_t const n = std::min(count, sizeof zeros);
        write(zeros, n);
        count -= n;
    }
    return ok();
}

bool OutputFile::overwrite(std::uint64_t offset, void const* bytes, std::size_t count)
{
    // Only bytes already written can be replaced: at size 100, offset 96 takes up to 4 bytes.
    // Subtracting avoids the overflow that offset + count could have. The flush comes first
    // because the range may still lie in the buffer. A range outside the file returns false
    // without recording an error.
    if (!ok() || offset > size_ || count > size_ - offset || !flush()) {
        return false;
    }
    return writeOut(static_cast<unsigned char const*>(bytes), count, offset);
}

bool OutputFile::commit()
{
    if (ok() && flush()) {
        // Cleared before closing, so that neither the cleanup below nor the destructor closes it
        // again.
        int const descriptor = std::exchange(descriptor_, -1);
        // Some file systems (network, quota) report a failed write only when the file is closed.
        if (::close(descriptor) != 0) {
            fail("cannot write", errno);
        }
    }
    if (ok()) {
        std::error_code code;
        // Both names are in one directory, so the rename replaces an existing target without
        // copying data.
        std::filesystem::rename(temporary_, target_, code);
        if (code) {
            error_ = "cannot name " + target_.string() + ": " + code.message();
        }
    }
    if (!ok()) {
        if (descriptor_ >= 0) {
            ::close(std::exchange(descriptor_, -1));
        }
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        return false;
    }
    committed_ = true;
    return true;
}

} // namespace zet::demo
