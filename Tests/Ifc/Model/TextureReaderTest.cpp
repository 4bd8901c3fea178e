/*
 * Checks how texture references become image data in the model: as local files, as blobs or as
 * pixels written in the file. The first test covers only the step from a URL to a local path; the
 * others extract a model in which a triangle set applies a list of textures. A texture that can't
 * be read keeps its place in the list with format none and no data, and a diagnostic on its entity
 * gives the reason. Texture maps refer to textures by index, which depends on those places being
 * kept.
 */
#include <gtest/gtest.h>

#include "Ifc/Model/TextureReaderPrivate.h"
#include "IfcFixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zet::ifc {
namespace {

using test::extract;
using test::hasDiagnostic;

namespace fs = std::filesystem;

TEST(TextureReader, FollowsOnlyLocalPaths)
{
    // No file or directory is created for this test: the paths are worked out from the text alone.
    fs::path const dir = "/models/site";
    struct Case {
        char const* url;
        std::optional<fs::path> path;
    };
    // A relative path starts at `dir` and is normalised, so ../textures leads from /models/site to
    // /models/textures. Backslashes count as separators, and in file URLs the escapes are decoded,
    // as %20 to a space. Everything up to a colon counts as a scheme, which also turns away a
    // drive letter such as C:. Refused as well are a host other than localhost, an incomplete
    // escape (%2), an escaped zero byte (%00) and the empty string.
    std::vector<Case> const cases{
        {"wood.png", dir / "wood.png"},
        {"../textures/wood.png", fs::path("/models/textures/wood.png")},
        {"textures\\wood.png", dir / "textures/wood.png"},
        {"/srv/wood.png", fs::path("/srv/wood.png")},
        {"file:///srv/my%20wood.png", fs::path("/srv/my wood.png")},
        {"FILE://localhost/srv/wood.png", fs::path("/srv/wood.png")},
        {"file:wood.png", dir / "wood.png"},
        {"a:b/wood.png", std::nullopt}, // a scheme, however short
        {"C:\\textures\\wood.png", std::nullopt},
        {"http://example.com/wood.png", std::nullopt},
        {"https://example.com/wood.png", std::nullopt},
        {"data:image/png;base64,iVBORw0KGgo=", std::nullopt},
        {"file://example.com/srv/wood.png", std::nullopt},
        {"file:///srv/wood%2", std::nullopt},
        {"file:///srv/wood%00.png", std::nullopt},
        {"", std::nullopt},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.url);
        LocalPath const local = localPathOf(c.url, dir);
        EXPECT_EQ(local.path, c.path);
        // Exactly one of the two is set: a path or the reason for its rejection.
        EXPECT_EQ(local.rejection.empty(), c.path.has_value());
    }
}

// A triangle set #11 whose texture map applies the textures `maps` (their ids) defined in `textures`.
std::string texturedWith(std::string const& maps, std::string const& textures)
{
    // `maps` goes into the list as it stands, for example "#50,#51", and `textures` has to define
    // those ids and end its last statement. The proxy #100 is there so that the set #11 belongs to
    // a product and gets into the model.
    return "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
           "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
           "#20=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(0.,1.)));\n"
           "#21=IFCINDEXEDTRIANGLETEXTUREMAP((" +
           maps + "),#11,#20,$);\n" + textures +
           "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy',$,$,#90,#101,$,$);\n"
           "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));\n"
           "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n";
}

TEST(TextureReader, ReadsImageFilesBesideTheModel)
{
    // The process id in the name keeps test runs that go on at the same time out of each other's
    // files.
    fs::path const dir = fs::temp_directory_path() / ("zetifc-textures-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    // The stream is a temporary that is destroyed at the end of the statement, so the file is
    // flushed and closed before the model reads it. It creates no directories, so 'sub' has to
    // exist first.
    auto const write = [&](char const* name, std::vector<std::uint8_t> const& bytes) {
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    };
    // The eight bytes of the PNG signature and two more: enough to recognise the format, though
    // not an image that could be decoded.
    std::vector<std::uint8_t> const png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
    write("a.png", png);
    write("sub/b.jpg", {0xFF, 0xD8, 0xFF, 0xE0});
    write("notes.txt", {'h', 'i'});
    ExtractOptions options;
    options.textureDirectory = dir;
    TessellatedModel const model =
        extract(texturedWith("#50,#51,#52,#53,#54,#55", "#50=IFCIMAGETEXTURE(.T.,.T.,'DIFFUSE',$,$,'a.png');\n"
                                                        "#51=IFCIMAGETEXTURE(.F.,.T.,$,$,$,'sub/../sub\\\\b.jpg');\n"
                                                        "#52=IFCIMAGETEXTURE(.T.,.T.,$,$,$,'notes.txt');\n"
                                                        "#53=IFCIMAGETEXTURE(.T.,.T.,$,$,$,'missing.png');\n"
                                                        "#54=IFCIMAGETEXTURE(.T.,.T.,$,$,$,'sub');\n"
                                                        "#55=IFCIMAGETEXTURE(.T.,.T.,$,$,$,'http://x.org/a.png');\n"),
                options);
    // The directory can go before the checks because the model holds the bytes itself, and a
    // failing ASSERT below then leaves nothing behind.
    fs::remove_all(dir);
    ASSERT_EQ(model.textures.size(), 6U);
    // All six indices are there, including those of the four textures that could not be read.
    EXPECT_EQ(model.geometries.at(0).textureMaps.at(0).textures, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(model.textures[0].format, ImageFormat::png);
    EXPECT_EQ(model.textures[0].data, png);
    EXPECT_EQ(model.textures[0].mode, "DIFFUSE");
    EXPECT_EQ(model.textures[1].format, ImageFormat::jpeg);
    // The four backslashes in the source are two in the file, which a STEP string reads as one.
    // That one is then taken as a separator, and sub/../sub/b.jpg is normalised to sub/b.jpg.
    EXPECT_EQ(fs::path(model.textures[1].path), dir / "sub/b.jpg");
    EXPECT_FALSE(model.textures[1].repeatS);
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(model.textures[i].format, ImageFormat::none) << i;
        EXPECT_TRUE(model.textures[i].data.empty()) << i;
    }
    EXPECT_TRUE(hasDiagnostic(model, 52, "is no PNG or JPEG file"));
    EXPECT_TRUE(hasDiagnostic(model, 53, "does not exist or is no regular file"));
    // 'sub' does exist, but as a directory.
    EXPECT_TRUE(hasDiagnostic(model, 54, "does not exist or is no regular file"));
    EXPECT_TRUE(hasDiagnostic(model, 55, "not URLs of scheme 'http'"));
    EXPECT_TRUE(model.textures[5].path.empty());
}

TEST(TextureReader, ReadsBlobsAndPixelsWrittenInTheFile)
{
    // In a STEP binary the first hex digit gives the number of unused leading bits. "089504E..."
    // is therefore whole bytes, while "1FF" has 8 - 1 = 7 bits and is refused. #53 starts like a
    // JPEG, so only the limit of 16 bytes can turn it down.
    ExtractOptions options;
    options.maxImageBytes = 16;
    TessellatedModel const model =
        extract(texturedWith("#50,#51,#52,#53,#54,#55,#56,#57",
                             "#50=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',\"089504E470D0A1A0A0000\");\n"
                             "#51=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'BMP',\"0424D\");\n"
                             "#52=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'PNG',\"1FF\");\n"
                             "#53=IFCBLOBTEXTURE(.T.,.T.,$,$,$,'JPG',\"0FFD8FF000000000000000000000000000000\");\n"
                             "#54=IFCPIXELTEXTURE(.T.,.T.,$,$,$,2,1,4,(\"0FF000080\",\"00000FFFF\"));\n"
                             "#55=IFCPIXELTEXTURE(.T.,.T.,$,$,$,2,1,1,(\"0FF\",\"2F\"));\n" // fewer bits: a number
                             "#56=IFCPIXELTEXTURE(.T.,.T.,$,$,$,2,2,1,(\"0FF\",\"0FF\",\"0FF\"));\n"
                             "#57=IFCPIXELTEXTURE(.T.,.T.,$,$,$,2,1,1,(\"0FF\",\"0FFFF\"));\n"),
                options);
    ASSERT_EQ(model.textures.size(), 8U);
    EXPECT_EQ(model.textures[0].source, TextureSource::blob);
    EXPECT_EQ(model.textures[0].format, ImageFormat::png);
    EXPECT_EQ(model.textures[0].data.size(), 10U);
    EXPECT_TRUE(hasDiagnostic(model, 51, "RasterCode holds no PNG or JPEG image (RasterFormat 'BMP')"));
    EXPECT_TRUE(hasDiagnostic(model, 52, "RasterCode is not a whole number of bytes"));
    EXPECT_TRUE(hasDiagnostic(model, 53, "RasterCode is larger than 16 bytes"));
    Texture const& rgba = model.textures[4];
    EXPECT_EQ(rgba.format, ImageFormat::raw);
    EXPECT_EQ(rgba.width, 2U);
    EXPECT_EQ(rgba.height, 1U);
    EXPECT_EQ(rgba.components, 4U);
    // Two pixels of four components each, joined in the order of the list: 2 * 1 * 4 = 8 bytes.
    EXPECT_EQ(rgba.data, (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF}));
    // "2F" has two unused bits, which leaves the binary 11 of the digit F; as a number in one byte
    // that is 0x03.
    EXPECT_EQ(model.textures[5].data, (std::vector<std::uint8_t>{0xFF, 0x03}));
    EXPECT_TRUE(hasDiagnostic(model, 56, "Pixel holds 3 values for 2 x 2 pixels"));
    // The pixels are counted from 1 in the message. One component allows 8 bits, and "0FFFF" has
    // 16.
    EXPECT_TRUE(hasDiagnostic(model, 57, "pixel 2 is not a binary of at most 8 bits"));
    for (std::size_t i : {1U, 2U, 3U, 6U, 7U}) {
        EXPECT_EQ(model.textures[i].format, ImageFormat::none) << i;
    }
}

TEST(TextureReader, ReadsTheShorterTexturesOfIfc2x3)
{
    // IFC2X3's IfcSurfaceTexture(RepeatS, RepeatT, TextureType, TextureTransform) has no Parameter.
    StepFile const file = parseStepText(
        test::ifcText(std::string(test::projectInMillimetres) +
                          texturedWith("#50,#51", "#50=IFCIMAGETEXTURE(.T.,.F.,.DIFFUSE.,$,'wood.png');\n"
                                                  "#51=IFCPIXELTEXTURE(.T.,.T.,.DIFFUSE.,$,1,1,3,(\"0102030\"));\n"),
                      "IFC2X3"));
    // Read in the longer order with a Parameter, the URL and the pixel sizes would each be looked
    // for one attribute too late.
    TessellatedModel const model = extractTessellatedModel(file);
    ASSERT_EQ(model.textures.size(), 2U);
    EXPECT_EQ(model.textures[0].url, "wood.png");
    // The enumeration value .DIFFUSE. gives the same text as the string 'DIFFUSE' does in the
    // longer form.
    EXPECT_EQ(model.textures[0].mode, "DIFFUSE");
    EXPECT_FALSE(model.textures[0].repeatT);
    EXPECT_EQ(model.textures[1].data, (std::vector<std::uint8_t>{0x10, 0x20, 0x30}));
}

} // namespace
} // namespace zet::ifc
