#include "Viewer.h"
#include "ViewerOptions.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <span>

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
