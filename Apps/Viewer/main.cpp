#include "Ifc/Memory/MemoryBudget.h"
#include "Viewer.h"
#include "ViewerOptions.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <exception>
#include <iostream>
#include <new>
#include <span>
#include <string>
#include <thread>

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Threads that share a malloc arena wait on each other while meshes are made (8 threads on 4 arenas made the meshes
// of a model of extrusions about 4 times slower than on arenas of their own). Each arena reserves up to 128 MiB of
// address space, which the budget counts, so a thread gets one of its own only while the arenas take at most a
// sixteenth of the budget; never fewer than 4.
int mallocArenas(zet::viewer::ViewerOptions const& options)
{
    std::uint64_t const threads =
        options.threads != 0 ? options.threads : std::max(1U, std::thread::hardware_concurrency());
    std::uint64_t const affordable = zet::viewer::memoryBudget(options) / 16 / (std::uint64_t{128} << 20);
    return static_cast<int>(std::clamp<std::uint64_t>(std::min(threads + 1, affordable), 4, 64));
}
#endif

} // namespace

int main(int argc, char** argv)
{
    auto const parsed = zet::viewer::parseViewerOptions(
        std::span<char const* const>(const_cast<char const* const*>(argv) + 1, static_cast<std::size_t>(argc - 1)));
    if (!parsed.options) {
        std::cerr << "zetdraw-view: " << parsed.error << "\n\n" << zet::viewer::viewerUsage();
        return zet::viewer::exitBadArguments;
    }
    if (parsed.options->help) {
        std::cout << zet::viewer::viewerUsage();
        return zet::viewer::exitWritten;
    }
    // A file-size limit (ulimit -f) then fails the write, which is reported and cleaned up, instead of killing the
    // program halfway through a file.
    std::signal(SIGXFSZ, SIG_IGN);
    // Past the budget an allocation fails and the run ends with a message, rather than the system killing it when
    // the machine runs out. Sanitizers reserve address space of their own that no budget could hold.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#ifdef __GLIBC__
    (void)mallopt(M_ARENA_MAX, mallocArenas(*parsed.options));
#endif
    std::string budgetError;
    if (!zet::ifc::capAddressSpace(zet::viewer::memoryBudget(*parsed.options), budgetError) &&
        parsed.options->maxMemory != 0) {
        std::cerr << "zetdraw-view: --max-memory cannot be kept: " << budgetError << "\n";
    }
#endif
    try {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
        // The process is about to end, which gives all its memory back at once: freeing the scene and the back
        // ends block by block first took seconds on a large model. The sanitizer builds free everything, so that
        // their leak check still sees every block.
        auto* const leftToTheExit = new zet::viewer::HeldAtEnd;
        return zet::viewer::runViewer(*parsed.options, std::cout, std::cerr, leftToTheExit);
#else
        return zet::viewer::runViewer(*parsed.options, std::cout, std::cerr);
#endif
    } catch (std::bad_alloc const&) {
        std::cerr << "zetdraw-view: out of memory\n"; // runViewer names its stage; this is what lies outside
        return zet::viewer::exitBadInput;
    } catch (std::exception const& e) {
        std::cerr << "zetdraw-view: " << parsed.options->input.string() << ": " << e.what() << "\n";
        return zet::viewer::exitBadInput;
    }
}
