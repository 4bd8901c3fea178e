#include "Ifc/Memory/MemoryBudget.h"
#include "Viewer.h"
#include "ViewerOptions.h"

#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <exception>
#include <iostream>
#include <new>
#include <span>
#include <string>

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
    // Each malloc arena reserves 64 MiB of address space, which the budget counts; a few arenas serve the threads
    // as fast here (measured on 8 threads) and leave that room to the model.
    (void)mallopt(M_ARENA_MAX, 4);
#endif
    std::string budgetError;
    if (!zet::ifc::capAddressSpace(zet::viewer::memoryBudget(*parsed.options), budgetError) &&
        parsed.options->maxMemory != 0) {
        std::cerr << "zetdraw-view: --max-memory cannot be kept: " << budgetError << "\n";
    }
#endif
    try {
        return zet::viewer::runViewer(*parsed.options, std::cout, std::cerr);
    } catch (std::bad_alloc const&) {
        std::cerr << "zetdraw-view: out of memory\n"; // runViewer names its stage; this is what lies outside
        return zet::viewer::exitBadInput;
    } catch (std::exception const& e) {
        std::cerr << "zetdraw-view: " << parsed.options->input.string() << ": " << e.what() << "\n";
        return zet::viewer::exitBadInput;
    }
}
