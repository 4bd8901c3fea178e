/*
 * Feeds damaged and oversized text to the STEP parser and to the extraction behind it, and checks
 * that they answer with a StepError or with a model that holds together. The first test extracts
 * the intact text as a baseline, then alters it 3000 times and passes whatever still parses
 * through the extraction and the index checks. The second puts a very long type name and URL into
 * otherwise small files and checks that messages quote them cut, while the model keeps the whole
 * URL.
 */
#include <gtest/gtest.h>

#include "IfcFixture.h"
#include "Support/RichIfcModel.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zet::ifc {
namespace {

// Two index bases meet here: item.geometry and item.style count from 0 into the model's vectors,
// while point and texture indices count from 1, so 0 is out of range for them. A failed ASSERT
// leaves just this function; the caller's loop goes on with its next round.
void expectConsistent(TessellatedModel const& model)
{
    for (Product const& product : model.products) {
        for (GeometryItem const& item : product.items) {
            ASSERT_LT(item.geometry, model.geometries.size());
            ASSERT_TRUE(!item.style || *item.style < model.styles.size());
            FaceSetGeometry const& g = model.geometries[item.geometry];
            std::size_t const points = g.pointCount();
            // pnIndex is bounded by the coordinate list, but triangle corners and face indices are
            // bounded by pointCount(), since they pass through pnIndex when there is one.
            for (std::uint64_t p : g.pnIndex) {
                ASSERT_TRUE(p >= 1 && p <= g.coordinates.size());
            }
            for (auto const& t : g.triangles) {
                for (std::uint64_t p : t) {
                    ASSERT_TRUE(p >= 1 && p <= points);
                }
            }
            for (std::uint64_t p : g.faces.indices) {
                ASSERT_TRUE(p >= 1 && p <= points);
            }
            ASSERT_TRUE(g.normals.empty() || g.normals.size() == points);
            for (TriangleTextureMap const& map : g.textureMaps) {
                ASSERT_TRUE(map.texCoordIndex.empty() || map.texCoordIndex.size() == g.triangles.size());
                for (auto const& t : map.texCoordIndex) {
                    for (std::uint64_t i : t) {
                        ASSERT_TRUE(i >= 1 && i <= map.texCoords.size());
                    }
                }
            }
        }
    }
}

TEST(Robustness, MutatedFilesParseOrFailCleanlyAndExtractConsistently)
{
    std::string const text =
        test::ifcText(std::string(test::projectInMillimetres) + std::string(zet::test::richIfcModel));
    // The intact text has to give this known result first; otherwise the rounds below could pass
    // without reaching much of the extraction.
    TessellatedModel const original = extractTessellatedModel(parseStepText(text));
    ASSERT_EQ(original.products.size(), 1U); // the type's maps are mapped, so the type is not given
    EXPECT_EQ(original.products[0].items.size(), 5U);
    EXPECT_EQ(original.diagnostics.size(), 2U);
    EXPECT_TRUE(test::hasDiagnostic(original, 71, "Scale2 is not positive (-1.000000): used as given"));
    EXPECT_TRUE(test::hasDiagnostic(original, 71, "Axis2 lies in the plane of Axis1 and Axis3"));

    // Each mutation puts one syntactically significant character in place of another.
    std::uint64_t state = 12345;
    std::size_t parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        try {
            // Every round alters the intact text again, so damage does not pile up from one round
            // to the next.
            StepFile const file = parseStepText(test::mutated(text, state));
            ++parsed;
            expectConsistent(extractTessellatedModel(file));
        } catch (StepError const& e) {
            // Only StepError is accepted: another exception type escapes the loop and fails the
            // test. Lines count from 1, so 0 would mean an error without a position.
            EXPECT_GE(e.line, 1U);
        }
    }
    // Guards against a loop that passes because nearly every round is rejected: more than one in
    // six must get past the parser.
    EXPECT_GT(parsed, 500U); // many mutations stay well-formed and reach the extraction
}

TEST(Robustness, QuotesLongTextsOfTheFileShortenedAndCopiesNoneOfThemPerUse)
{
    // Messages name the type of what a reference finds: a type name as long as the file is quoted cut, however many
    // references find it. A texture is read once, its URL quoted cut.
    std::string const longType = "IFC" + std::string(100000, 'X');
    // The sizes return in the expected messages: 3 + 100000 = 100003 bytes for the type name, 7 +
    // 5000 = 5007 for the URL.
    std::string const url = "http://" + std::string(5000, 'u');
    ExtractOptions options;
    options.textureDirectory = std::filesystem::temp_directory_path();
    // #11 and #12 both refer to the long-named #10, so the same name is quoted for two entities.
    // #14 has a proper point list and carries the texture.
    TessellatedModel const model =
        test::extract("#10=" + longType +
                          "(((0.,0.,0.)));\n#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,1,1)),$);\n"
                          "#12=IFCTRIANGULATEDFACESET(#10,$,$,((1,1,1)),$);\n"
                          "#13=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                          "#14=IFCTRIANGULATEDFACESET(#13,$,$,((1,2,3)),$);\n"
                          "#20=IFCIMAGETEXTURE(.T.,.T.,'DIFFUSE',$,$,'" +
                          url +
                          "');#21=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(0.,1.)));\n"
                          "#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#14,#21,$);\n"
                          "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'p',$,$,#90,#101,$,$);\n"
                          "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));\n"
                          "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#12,#14));\n",
                      options);
    EXPECT_TRUE(test::hasDiagnostic(model, 11, "XXX... (100003 bytes), which is not of an expected type"));
    EXPECT_TRUE(test::hasDiagnostic(model, 12, "XXX... (100003 bytes), which is not of an expected type"));
    // The limit covers all diagnostics, and either long text quoted whole would exceed it.
    for (Diagnostic const& d : model.diagnostics) {
        EXPECT_LE(d.message.size(), 512U) << d.message.substr(0, 200);
    }
    ASSERT_EQ(model.textures.size(), 1U);
    EXPECT_EQ(model.textures[0].url, url);
    EXPECT_TRUE(test::hasDiagnostic(model, 20, "URLReference 'http://uuu"));
    EXPECT_TRUE(test::hasDiagnostic(model, 20, "... (5007 bytes)' is not followed"));

    // The parser's messages quote names the same way.
    try {
        (void)parseStepText(test::ifcText("#1=IFCWALL(" + longType + " 1);"));
        // Reached only when the parser accepts the text, so a missing exception cannot pass
        // unnoticed.
        ADD_FAILURE() << "a typed parameter without parentheses parsed";
    } catch (StepError const& e) {
        EXPECT_LT(e.reason.size(), 200U);
        EXPECT_NE(e.reason.find("(100003 bytes)"), std::string::npos) << e.reason.substr(0, 200);
    }
}

} // namespace
} // namespace zet::ifc
