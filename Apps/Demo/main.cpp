/*
 * Connects parsing and running to the process: wrong arguments print the message and the usage to
 * standard error, while requested help goes to standard output and counts as success.
 */
#include "ExitStatus.h"
#include "Options.h"
#include "Run.h"

#include <exception>
#include <iostream>
#include <span>

int main(int argc, char** argv)
{
    // Skips the program name, so an argc of 3 gives a span of two arguments.
    auto const parsed = zet::demo::parseOptions(
        std::span<char const* const>(const_cast<char const* const*>(argv) + 1, static_cast<std::size_t>(argc - 1)));
    if (!parsed.options) {
        std::cerr << "zetdraw-demo: " << parsed.error << "\n\n" << zet::demo::usage();
        return zet::demo::exitBadArguments;
    }
    if (parsed.options->help) {
        std::cout << zet::demo::usage();
        return zet::demo::exitWritten;
    }
    try {
        return zet::demo::run(*parsed.options, std::cout, std::cerr);
    } catch (std::exception const& e) {
        // Nothing that runs here reads input: what fails is making the files.
        std::cerr << "zetdraw-demo: " << e.what() << "\n";
        return zet::demo::exitOutputFailed;
    }
}
