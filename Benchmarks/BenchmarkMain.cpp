// zetdraw-bench: the Google Benchmark suite, plus `--memory [triangles] [maps]`, which converts one grid
// and prints the peak resident memory against the bytes of its input and output.

#include "Inputs.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace zet::bench;

std::size_t residentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::size_t peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

template <typename T>
std::size_t bytesOf(std::vector<T> const& v)
{
    return v.size() * sizeof(T);
}

int measureMemory(std::int64_t triangleCount, bool maps)
{
    std::size_t const before = residentBytes();
    auto input = grid(triangleCount, maps);
    std::size_t const inputBytes = bytesOf(input.vertices) + bytesOf(input.normals) + bytesOf(input.texCoords) +
                                   bytesOf(input.triangles) + bytesOf(input.vertexIndexMap) +
                                   bytesOf(input.texCoordIndexMap);
    auto const output = draw::TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(input));
    std::size_t const outputBytes = bytesOf(output.vertexData.vertices) +
                                    (output.vertexData.normals ? bytesOf(*output.vertexData.normals) : 0) +
                                    (output.vertexData.texCoords ? bytesOf(*output.vertexData.texCoords) : 0) +
                                    bytesOf(output.triangles);
    std::size_t const peak = peakResidentBytes() - before;
    std::printf("{\"triangles\": %zu, \"maps\": %s, \"input_bytes\": %zu, \"output_bytes\": %zu, "
                "\"peak_bytes\": %zu, \"ratio\": %.3f}\n",
                output.triangles.size(), maps ? "true" : "false", inputBytes, outputBytes, peak,
                static_cast<double>(peak) / static_cast<double>(inputBytes + outputBytes));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "--memory") == 0) {
        std::int64_t const triangles = argc >= 3 ? std::atoll(argv[2]) : 1000000;
        bool const maps = argc >= 4 && std::strcmp(argv[3], "maps") == 0;
        return measureMemory(triangles, maps);
    }
    // glibc raises its mmap and trim thresholds as large blocks are freed, up to 32 MiB and 64 MiB, so a
    // case's share of fresh (page-faulting) memory would depend on which cases ran before it. Fixed at
    // those values from the start, every case, library or baseline, meets the same allocator.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
