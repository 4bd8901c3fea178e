#include "OutputFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace zet::demo {
namespace {

// A fresh folder per test, so that tests may run side by side.
std::filesystem::path folder()
{
    auto const path = std::filesystem::path(ZETDRAW_DEMO_TEST_OUTPUT) /
                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    return path;
}

std::size_t entries(std::filesystem::path const& path)
{
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(path), std::filesystem::directory_iterator()));
}

TEST(OutputFile, AppearsUnderItsNameOnlyWhenComplete)
{
    auto const dir = folder();
    auto const target = dir / "model.glb";
    std::vector<unsigned char> bytes(3 << 20); // larger than the buffer: written out on the way
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 7);
    }
    {
        std::ofstream(target) << "an older file";
        OutputFile file(target);
        ASSERT_TRUE(file.ok()) << file.error();
        EXPECT_TRUE(file.write(bytes.data(), bytes.size()));
        EXPECT_TRUE(file.writeZeros(3));
        EXPECT_EQ(file.size(), bytes.size() + 3);
        EXPECT_EQ(entries(dir), 2u); // the older file and the temporary one
        std::ifstream older(target);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "an older file");
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(entries(dir), 1u);
    std::ifstream written(target, std::ios::binary);
    std::vector<unsigned char> back((std::istreambuf_iterator<char>(written)), {});
    ASSERT_EQ(back.size(), bytes.size() + 3);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));

    // Not committed (an exception unwinding, say): nothing is left, and the older file stays.
    {
        OutputFile file(target);
        file.write(bytes.data(), 10);
    }
    EXPECT_EQ(entries(dir), 1u);
    EXPECT_EQ(std::filesystem::file_size(target), bytes.size() + 3);
    std::filesystem::remove_all(dir);
}

TEST(OutputFile, BytesWrittenBeforeCanBeReplacedButNotBeyondTheEnd)
{
    auto const dir = folder();
    auto const target = dir / "patched.bin";
    std::vector<unsigned char> bytes((3 << 20) + 5, 1); // past the buffer: most bytes on disk, the last not yet
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(i * 13);
    }
    OutputFile file(target);
    // A few bytes held, a long write that goes to the file as it is (after them), then a few held again.
    std::size_t const longWrite = 3 << 20;
    ASSERT_TRUE(file.write(bytes.data(), 3));
    ASSERT_TRUE(file.write(bytes.data() + 3, longWrite));
    ASSERT_TRUE(file.write(bytes.data() + 3 + longWrite, bytes.size() - 3 - longWrite));
    unsigned char const head[4] = {9, 8, 7, 6};
    EXPECT_TRUE(file.overwrite(0, head, 4));
    EXPECT_TRUE(file.overwrite(bytes.size() - 2, head, 2));  // the last bytes, from the buffer
    EXPECT_FALSE(file.overwrite(bytes.size() - 2, head, 4)); // two of them not written yet
    EXPECT_TRUE(file.ok());                                  // refused, not failed
    EXPECT_TRUE(file.write(head, 4));
    EXPECT_EQ(file.size(), bytes.size() + 4);
    ASSERT_TRUE(file.commit()) << file.error();

    std::ifstream written(target, std::ios::binary);
    std::vector<unsigned char> back((std::istreambuf_iterator<char>(written)), {});
    ASSERT_EQ(back.size(), bytes.size() + 4);
    std::copy(head, head + 4, bytes.begin());
    std::copy(head, head + 2, bytes.end() - 2);
    bytes.insert(bytes.end(), head, head + 4);
    EXPECT_EQ(back, bytes);
    std::filesystem::remove_all(dir);
}

TEST(OutputFile, AFileThatCannotBeMadeSaysWhy)
{
    OutputFile file("/nonexistent-folder/model.glb");
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.error(), "cannot create /nonexistent-folder/model.glb: No such file or directory");
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.commit());
}

// Writes more than a file-size limit allows and exits with 0 when the write and the commit failed and nothing is
// left in `dir`; the error goes to standard error.
[[noreturn]] void writeBeyondALimit(std::filesystem::path const& dir)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit const limit{100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile file(dir / "model.glb");
    std::vector<unsigned char> const bytes(1 << 20, 1);
    bool const written = file.write(bytes.data(), bytes.size());
    bool const committed = file.commit();
    std::fprintf(stderr, "%s\n", file.error().c_str());
    std::exit(!written && !committed && entries(dir) == 0 ? 0 : 1);
}

TEST(OutputFileDeathTest, AWriteBeyondAFileSizeLimitFailsAndLeavesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto const dir = folder();
    // In a child: the limit would apply to the whole test program otherwise.
    EXPECT_EXIT(writeBeyondALimit(dir), ::testing::ExitedWithCode(0), "cannot write .*model.glb: File too large");
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace zet::demo
