/*
 * Checks the command-line parser by handing it argument lists and reading the result: either a set
 * of options, or none and an error text. One test fixes the defaults, one the accepted spellings,
 * one the lists that must be refused. The lists hold the arguments alone, with no program name in
 * front.
 */
#include "Options.h"

#include <gtest/gtest.h>

#include <vector>

namespace zet::demo {
namespace {

ParsedOptions parse(std::vector<char const*> const& arguments)
{
    return parseOptions(arguments);
}

TEST(Options, DefaultsWithoutArguments)
{
    auto const parsed = parse({});
    ASSERT_TRUE(parsed.options.has_value());
    EXPECT_EQ(parsed.options->outputDirectory, "zetdraw-out");
    EXPECT_EQ(parsed.options->width, 1280);
    EXPECT_EQ(parsed.options->height, 800);
    EXPECT_TRUE(parsed.options->writeGlb);
    EXPECT_TRUE(parsed.options->writePng);
    EXPECT_FALSE(parsed.options->help);
    EXPECT_FALSE(parsed.options->showBackFaces);
}

TEST(Options, EachOptionWithItsValueApartOrJoined)
{
    // `--only png` switches the .glb off, while without `--only` both outputs stay on. The ASSERT
    // stands before the first dereference, since a refused list leaves the optional empty.
    auto const parsed = parse({"--out", "here", "--size=160x100", "--only", "png"});
    ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
    EXPECT_EQ(parsed.options->outputDirectory, "here");
    EXPECT_EQ(parsed.options->width, 160);
    EXPECT_EQ(parsed.options->height, 100);
    EXPECT_FALSE(parsed.options->writeGlb);
    EXPECT_TRUE(parsed.options->writePng);

    auto const joined = parse({"--out=there", "--size", "64X48", "--only=glb", "--show-back-faces", "-h"});
    ASSERT_TRUE(joined.options.has_value()) << joined.error;
    EXPECT_EQ(joined.options->outputDirectory, "there");
    EXPECT_EQ(joined.options->width, 64);
    EXPECT_EQ(joined.options->height, 48);
    EXPECT_TRUE(joined.options->writeGlb);
    EXPECT_FALSE(joined.options->writePng);
    EXPECT_TRUE(joined.options->help);
    EXPECT_TRUE(joined.options->showBackFaces);

    auto const picture = parse({"--view=left", "--edges"});
    ASSERT_TRUE(picture.options.has_value()) << picture.error;
    EXPECT_EQ(picture.options->view, View::left);
    EXPECT_TRUE(picture.options->edges);
}

TEST(Options, BadArgumentsSayWhatIsWrong)
{
    // Refused here: a side of 0, a size with one number, a width of 8193, a second `--only`, a
    // value missing or empty, a stray file name, and a value joined to a flag that takes none.
    std::vector<std::vector<char const*>> const cases{
        {"--size", "0x100"}, {"--size", "100"}, {"--size", "8193x10"}, {"--size", "10x-1"},
        {"--size", "1e3x5"}, {"--size"},        {"--only", "obj"},     {"--only", "glb", "--only", "png"},
        {"--out"},           {"--out="},        {"--colour"},          {"picture.png"},
        {"--view", "up"},    {"--view"},        {"--edges=1"},
    };
    for (auto const& arguments : cases) {
        auto const parsed = parse(arguments);
        EXPECT_FALSE(parsed.options.has_value()) << arguments[0];
        EXPECT_NE(parsed.error, "") << arguments[0];
    }
}

} // namespace
} // namespace zet::demo
