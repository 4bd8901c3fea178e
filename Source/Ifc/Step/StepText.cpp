/*
 * Gives the parser one pointer and size over a file's bytes, whether they lie in a memory map or
 * in a vector. map() chooses the form, and mapped_ then decides how the bytes are given back: by
 * munmap, or by the vector's own destructor. Moving hands that duty over and leaves the source
 * empty, so a map is undone once. release() only drops resident pages; the text stays readable.
 */
#include "Ifc/Step/StepText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#if (defined(__unix__) || defined(__APPLE__)) && !defined(__EMSCRIPTEN__)
#define ZET_STEP_TEXT_MMAP 1
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zet::ifc {

// Relies on owned_ being declared first: members are initialised in declaration order, so pointer
// and size come from the vector after the move.
StepText::StepText(std::vector<char> bytes) : owned_(std::move(bytes)), data_(owned_.data()), size_(owned_.size()) {}

StepText::StepText(StepText&& other) noexcept
    : owned_(std::move(other.owned_)), data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false))
{
    if (!mapped_) {
        data_ = owned_.data();
    }
}

StepText& StepText::operator=(StepText&& other) noexcept
{
    if (this != &other) {
        // The old map has to go before its address is overwritten; the self-assignment test keeps
        // this from destroying the bytes about to be moved.
        unmap();
        owned_ = std::move(other.owned_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        if (!mapped_) {
            data_ = owned_.data();
        }
    }
    return *this;
}

StepText::~StepText()
{
    unmap();
}

void StepText::unmap() noexcept
{
#ifdef ZET_STEP_TEXT_MMAP
    if (mapped_ && data_ != nullptr) {
        ::munmap(const_cast<char*>(data_), size_);
    }
#endif
    mapped_ = false;
    data_ = nullptr;
    size_ = 0;
}

namespace {

[[noreturn]] void failOn(std::filesystem::path const& path, char const* what, int error)
{
    throw std::runtime_error(std::string("cannot ") + what + " " + path.string() + ": " + std::strerror(error));
}

StepText readIn(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        failOn(path, "open", errno);
    }
    // The stream was opened at its end, so the position is the size; -1 means failure and must not
    // reach the cast to size_t, where it would become a huge length.
    auto const size = static_cast<std::streamoff>(in.tellg());
    if (size < 0) {
        failOn(path, "read", errno);
    }
    std::vector<char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(bytes.data(), size)) {
        failOn(path, "read", errno);
    }
    return StepText(std::move(bytes));
}

} // namespace

StepText StepText::map(std::filesystem::path const& path)
{
#ifdef ZET_STEP_TEXT_MMAP
    int const fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failOn(path, "open", errno);
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        // Saved first, because close may overwrite errno.
        int const error = errno;
        ::close(fd);
        failOn(path, "read", error);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        // A pipe or a device has no size to map: read what it gives.
        return readIn(path);
    }
    StepText text;
    // mmap refuses a length of zero, so an empty file keeps the default text.
    if (status.st_size > 0) {
        auto const size = static_cast<std::size_t>(status.st_size);
        void* const address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (address == MAP_FAILED) {
            int const error = errno;
            ::close(fd);
            if (error == ENOMEM) {
                throw std::bad_alloc(); // out of address space: as any allocation that fails
            }
            failOn(path, "map", error);
        }
        text.data_ = static_cast<char const*>(address);
        text.size_ = size;
        text.mapped_ = true;
    }
    ::close(fd);
    return text;
#else
    return readIn(path);
#endif
}

void StepText::release(std::size_t from, std::size_t count) const
{
#ifdef ZET_STEP_TEXT_MMAP
    if (!mapped_ || from >= size_) {
        return;
    }
    // Compared with size_ - from, as from + count could overflow.
    count = std::min(count, size_ - from);
    auto const page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds the start up and the end down, so pages shared with bytes outside the range stay.
    // With 4096-byte pages, from 5000 and count 10000 give 8192 to 12288: one page.
    std::size_t const first = (from + page - 1) / page * page;
    std::size_t const last = (from + count) / page * page;
    if (last > first) {
        (void)::madvise(const_cast<char*>(data_) + first, last - first, MADV_DONTNEED);
    }
#else
    (void)from;
    (void)count;
#endif
}

} // namespace zet::ifc
