// Runs a harness over files without libFuzzer, with any compiler: the seed corpus and the regression
// inputs become ordinary tests. `--write-seeds DIR` writes the harness's seed corpus instead.
//
//   fuzz-<name>-replay [--write-seeds DIR] [FILE | DIR]...

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

int writeSeeds(fs::path const& dir)
{
    fs::create_directories(dir);
    auto const all = zet::fuzz::seeds();
    for (std::size_t i = 0; i < all.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%02zu", i);
        std::ofstream out(dir / name, std::ios::binary);
        out.write(reinterpret_cast<char const*>(all[i].data()), static_cast<std::streamsize>(all[i].size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    std::printf("%zu seeds written to %s\n", all.size(), dir.c_str());
    return 0;
}

void collect(fs::path const& path, std::vector<fs::path>& files)
{
    if (fs::is_directory(path)) {
        std::vector<fs::path> found;
        for (auto const& entry : fs::recursive_directory_iterator(path)) {
            if (entry.is_regular_file()) {
                found.push_back(entry.path());
            }
        }
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    } else if (fs::exists(path)) {
        files.push_back(path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        std::string const arg = argv[i];
        if (arg == "--write-seeds" && i + 1 < argc) {
            return writeSeeds(argv[++i]);
        }
        collect(arg, files);
    }
    // The seeds themselves always run, so that a harness is exercised even without a corpus.
    auto const all = zet::fuzz::seeds();
    for (auto const& seed : all) {
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
    }
    for (auto const& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::fprintf(stderr, "running %s (%zu bytes)\n", file.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("%zu seeds and %zu files ran\n", all.size(), files.size());
    return 0;
}
