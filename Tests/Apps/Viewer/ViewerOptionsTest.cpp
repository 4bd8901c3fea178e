/*
 * Feeds argument lists, without a program name, to parseViewerOptions and checks what comes back:
 * either a set of options or an error text. The first two tests read accepted command lines field
 * by field and compare them with what a bare file name gives; the last walks a table of refused
 * command lines and compares the error texts word for word, so a message reworded in the parser
 * has to be reworded here too.
 */
#include "ViewerOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zet::viewer {
namespace {

ParsedViewerOptions parse(std::vector<char const*> const& arguments)
{
    return parseViewerOptions(arguments);
}

TEST(ViewerOptions, ReadsTheFileAndTheOptionsInAnyOrder)
{
    // The file stands between options, and values come both as the next argument and after an
    // equals sign; both forms have to give the same result.
    auto const parsed =
        parse({"--size", "640x400", "model.ifc", "--show-back-faces", "--out=pictures", "--only", "png"});
    // ASSERT, not EXPECT: the lines below dereference the optional, so the test must stop here
    // when parsing failed.
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_TRUE(parsed.options->showBackFaces);
    EXPECT_EQ(parsed.options->input, "model.ifc");
    EXPECT_EQ(parsed.options->outputDirectory, "pictures");
    EXPECT_EQ(parsed.options->width, 640);
    EXPECT_EQ(parsed.options->height, 400);
    EXPECT_FALSE(parsed.options->writeGlb);
    EXPECT_TRUE(parsed.options->writePng);
    EXPECT_EQ(parsed.options->threads, 0U); // every core

    auto const large = parse({"model.ifc", "--threads=8", "--flatten", "--quiet", "--max-memory", "1.5G"});
    ASSERT_TRUE(large.options) << large.error;
    EXPECT_EQ(large.options->threads, 8U);
    // Sizes may have a fraction and count in powers of two: 1.5G is 1.5 × 2^30 = 3 × 2^29 =
    // 1610612736 bytes.
    EXPECT_EQ(large.options->maxMemory, 3ULL << 29);
    EXPECT_EQ(memoryBudget(*large.options), 3ULL << 29);
    // This command line set no --max-memory, so memoryBudget has to find a figure of its own, and
    // zero would leave nothing to work with.
    EXPECT_GT(memoryBudget(*parsed.options), 0U); // a share of the machine's
    EXPECT_TRUE(large.options->flatten);
    EXPECT_TRUE(large.options->quiet);

    auto const glb = parse({"model.ifc", "--no-gpu-instancing", "--compress", "--lod"});
    ASSERT_TRUE(glb.options) << glb.error;
    EXPECT_FALSE(glb.options->gpuInstancing);
    EXPECT_TRUE(glb.options->compress && glb.options->lod);
    EXPECT_FALSE(parse({"model.ifc", "--compress=yes"}).options); // a switch takes no value

    auto const picture = parse({"model.ifc", "--view", "top", "--frame=all", "--edges"});
    ASSERT_TRUE(picture.options) << picture.error;
    EXPECT_EQ(picture.options->view, demo::View::top);
    EXPECT_TRUE(picture.options->frameAll);
    EXPECT_TRUE(picture.options->edges);

    auto const defaults = parse({"model.ifc"});
    ASSERT_TRUE(defaults.options);
    EXPECT_EQ(defaults.options->outputDirectory, "zetdraw-out");
    EXPECT_EQ(defaults.options->width, 1280);
    EXPECT_TRUE(defaults.options->writeGlb && defaults.options->writePng);
    EXPECT_FALSE(defaults.options->showBackFaces);
    EXPECT_EQ(defaults.options->view, demo::View::iso);
    EXPECT_FALSE(defaults.options->frameAll || defaults.options->edges);
    EXPECT_TRUE(defaults.options->gpuInstancing);
    EXPECT_FALSE(defaults.options->compress || defaults.options->lod);
    // --help is accepted without a file, whereas an empty argument list is refused in the last
    // test.
    EXPECT_TRUE(parse({"--help"}).options->help);
}

TEST(ViewerOptions, ReadsClassFiltersAndTypes)
{
    // A list is split at commas with its spelling kept, and a repeated --exclude adds to the names
    // before it. --include-types begins like --include, so it must be matched by its whole name.
    auto const parsed = parse(
        {"model.ifc", "--include=IfcWall,ifcslab", "--exclude", "IfcSpace", "--exclude=IfcRailing", "--include-types"});
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->includedClasses, (std::vector<std::string>{"IfcWall", "ifcslab"}));
    EXPECT_EQ(parsed.options->excludedClasses, (std::vector<std::string>{"IfcSpace", "IfcRailing"}));
    EXPECT_TRUE(parsed.options->includeTypes);

    auto const none = parse({"model.ifc", "--exclude", "none"});
    ASSERT_TRUE(none.options) << none.error;
    // An absent optional does not compare equal to an empty vector, so this also proves that
    // "none" gives a list that is present and empty: exclude nothing. Without the option the list
    // is absent, as checked below, which means something else.
    EXPECT_EQ(none.options->excludedClasses, std::vector<std::string>{});
    auto const defaults = parse({"model.ifc"});
    EXPECT_FALSE(defaults.options->excludedClasses); // the reader's own
    EXPECT_FALSE(defaults.options->includeTypes);
}

TEST(ViewerOptions, RefusesWhatItCannotUse)
{
    struct Case {
        std::vector<char const*> arguments;
        char const* error;
    };
    // Limits are tried just outside their range: 0 and 1025 threads for 1 to 1024, 10M for a
    // minimum of 64M, a width of 0 for 1 to 8192. A switch given a value is reported as an unknown
    // argument with its whole text.
    std::vector<Case> const cases{
        {{}, "which IFC file? Give its path"},
        {{"a.ifc", "b.ifc"}, "one IFC file at a time, not also b.ifc"},
        {{"a.ifc", "--size", "0x100"}, "--size needs WIDTHxHEIGHT, each from 1 to 8192, such as 1280x800"},
        {{"a.ifc", "--size"}, "--size needs WIDTHxHEIGHT, each from 1 to 8192, such as 1280x800"},
        {{"a.ifc", "--out"}, "--out needs a directory"},
        {{"a.ifc", "--only", "obj"}, "--only needs glb or png, once"},
        {{"a.ifc", "--fast"}, "unknown argument: --fast"},
        {{"a.ifc", "--threads", "0"}, "--threads needs a number of threads from 1 to 1024"},
        {{"a.ifc", "--threads", "1025"}, "--threads needs a number of threads from 1 to 1024"},
        {{"a.ifc", "--threads", "-2"}, "--threads needs a number of threads from 1 to 1024"},
        {{"a.ifc", "--threads"}, "--threads needs a number of threads from 1 to 1024"},
        {{"a.ifc", "--max-memory", "10M"}, "--max-memory needs a size of at least 64M, such as 6G or 800M"},
        {{"a.ifc", "--max-memory=lots"}, "--max-memory needs a size of at least 64M, such as 6G or 800M"},
        {{"a.ifc", "--flatten=yes"}, "unknown argument: --flatten=yes"},
        {{"a.ifc", "--view", "below"}, "--view needs iso, top, front, back, left or right"},
        {{"a.ifc", "--view"}, "--view needs iso, top, front, back, left or right"},
        {{"a.ifc", "--frame", "some"}, "--frame needs all"},
        {{"a.ifc", "--edges=no"}, "unknown argument: --edges=no"},
        {{""}, "the file name is empty"},
        {{"a.ifc", "--exclude", "IfcSpase"},
         "--exclude: IfcSpase is not an IFC product class of IFC2X3, IFC4 or IFC4X3; the closest are IfcSpace"},
        {{"a.ifc", "--include=IfcWall,IfcWal"},
         "--include: IfcWal is not an IFC product class of IFC2X3, IFC4 or IFC4X3; the closest are IfcWall, IfcFan, "
         "IfcRail"},
        {{"a.ifc", "--include"}, "--include needs IFC class names, separated by commas, such as IfcSpace,IfcWall"},
        {{"a.ifc", "--exclude=IfcWall,"}, "--exclude has an empty class name in IfcWall,"},
        {{"a.ifc", "--include-types=yes"}, "unknown argument: --include-types=yes"},
    };
    // EXPECT lets the loop go on, so one wrong message does not hide the others.
    for (Case const& c : cases) {
        auto const parsed = parse(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, c.error);
    }
}

} // namespace
} // namespace zet::viewer
