/*
 * Checks that a STEP text with one character changed either fails to parse with a StepError or
 * gives a model whose appearance data still holds together. One hand-written model is first
 * extracted unchanged and must come out without diagnostics, which shows that its colours,
 * textures and materials are really read. Then 3000 changed copies go to the parser, and those it
 * accepts go through extraction and the same consistency check. That check compares parts of the
 * model with each other, so it needs no expected result for a changed file.
 */
#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <cstdint>
#include <string>

namespace zet::ifc {
namespace {

/// A model that touches every reader of appearance: material sets and a type's material, colour maps, a polygonal
/// texture map with a hole, blob and pixel textures.
std::string const appearanceModel =
    "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(4.,0.,0.),(4.,4.,0.),(0.,4.,0.),(1.,1.,0.),(1.,2.,0.),(2.,2.,0.)));\n"
    "#11=IFCPOLYGONALFACESET(#10,.F.,(#12,#13),$);\n"
    "#12=IFCINDEXEDPOLYGONALFACEWITHVOIDS((1,2,3,4),((5,6,7)));#13=IFCINDEXEDPOLYGONALFACE((1,2,3));\n"
    "#14=IFCTRIANGULATEDFACESET(#10,$,.T.,((1,2,3),(1,3,4)),$);\n"
    "#20=IFCCOLOURRGBLIST(((1.,0.,0.),(0.,1.,0.)));#21=IFCINDEXEDCOLOURMAP(#11,0.5,#20,(2,1));\n"
    "#22=IFCINDEXEDCOLOURMAP(#14,$,#20,(1,2));\n"
    "#30=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.),(0.,1.)));\n"
    "#31=IFCINDEXEDPOLYGONALTEXTUREMAP((#32,#33),#11,#30,(#34,#35));\n"
    "#32=IFCBLOBTEXTURE(.T.,.F.,$,$,$,'PNG',\"089504E470D0A1A0A00\");\n"
    "#33=IFCPIXELTEXTURE(.T.,.T.,$,$,$,2,1,3,(\"0FF0000\",\"000FF00\"));\n"
    "#34=IFCTEXTURECOORDINATEINDICESWITHVOIDS((1,2,3,4),#12,((1,2,3)));#35=IFCTEXTURECOORDINATEINDICES((1,2,3),#13);\n"
    "#36=IFCINDEXEDTRIANGLETEXTUREMAP((#33),#14,#30,((1,2,3),(1,3,4)));\n"
    "#40=IFCSURFACESTYLE('m',.BOTH.,(#41));#41=IFCSURFACESTYLERENDERING(#42,0.3,#42,$,$,$,IFCNORMALISEDRATIOMEASURE(0."
    "5),"
    "IFCSPECULARROUGHNESS(0.2),.METAL.);#42=IFCCOLOURRGB($,0.1,0.2,0.3);\n"
    "#50=IFCMATERIAL('a',$,$);#51=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#52),#50);\n"
    "#52=IFCSTYLEDREPRESENTATION(#91,$,$,(#53));#53=IFCSTYLEDITEM($,(#40),$);\n"
    "#54=IFCMATERIALLAYERSETUSAGE(#55,.AXIS2.,.POSITIVE.,0.,$);#55=IFCMATERIALLAYERSET((#56),'s',$);\n"
    "#56=IFCMATERIALLAYER(#50,1.,$,$,$,$,$);\n"
    "#57=IFCMATERIALCONSTITUENTSET('c',$,(#58));#58=IFCMATERIALCONSTITUENT('k',$,#50,$,$);\n"
    "#100=IFCWALL('1kTvXnbbzCWw8lcMd1dR4o',$,'w',$,$,#90,#101,$,$);\n"
    "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
    "#103=IFCRELASSOCIATESMATERIAL('2kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#100),#54);\n"
    "#110=IFCWINDOW('3kTvXnbbzCWw8lcMd1dR4o',$,'n',$,$,#90,#111,$,$,$,$,$,$);\n"
    "#111=IFCPRODUCTDEFINITIONSHAPE($,$,(#112));#112=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#14));\n"
    "#113=IFCWINDOWTYPE('4kTvXnbbzCWw8lcMd1dR4o',$,'t',$,$,$,$,$,$,.WINDOW.,.NOTDEFINED.,$,$);\n"
    "#114=IFCRELDEFINESBYTYPE('5kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#110),#113);\n"
    "#115=IFCRELASSOCIATESMATERIAL('6kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#113),#57);\n";

// A NaN fails both comparisons and so counts as outside, as do the infinities.
bool inUnitInterval(double v)
{
    return v >= 0 && v <= 1;
}

// Goes from products to items to their geometries, then over the model's styles and textures
// directly, so that entries no item refers to are checked too. ASSERT returns from this function
// only: a failure ends the check of this model, and the caller carries on.
void expectAppearanceConsistent(TessellatedModel const& model)
{
    for (Product const& product : model.products) {
        for (GeometryItem const& item : product.items) {
            ASSERT_LT(item.geometry, model.geometries.size());
            // A style and the source it came from are set together or not at all.
            ASSERT_EQ(item.style.has_value(), item.styleSource != StyleSource::none);
            ASSERT_TRUE(!item.style || *item.style < model.styles.size());
            FaceSetGeometry const& g = model.geometries[item.geometry];
            for (TextureMap const& map : g.textureMaps) {
                for (std::uint32_t t : map.textures) {
                    ASSERT_LT(t, model.textures.size());
                }
                // When filled, the list runs parallel to the loop corners, so one position serves
                // both lists. Its entries count from 1, while the texture, style and geometry
                // indices count from 0.
                ASSERT_TRUE(map.loopTexCoords.empty() || map.loopTexCoords.size() == g.faces.indices.size());
                for (std::uint64_t t : map.loopTexCoords) {
                    ASSERT_TRUE(t >= 1 && t <= map.texCoords.size());
                }
            }
            if (g.colourMap) {
                // There is one colour per face that was kept; adding both counts serves
                // triangulated and polygonal sets alike.
                ASSERT_EQ(g.colourMap->faceColours.size(), g.triangles.size() + g.faces.faceCount());
                for (std::uint32_t c : g.colourMap->faceColours) {
                    ASSERT_LT(c, g.colourMap->colours.size());
                }
                for (Colour const& c : g.colourMap->colours) {
                    ASSERT_TRUE(inUnitInterval(c.red) && inUnitInterval(c.green) && inUnitInterval(c.blue));
                }
                ASSERT_TRUE(inUnitInterval(g.colourMap->opacity.value_or(1)));
            }
        }
    }
    for (SurfaceStyle const& s : model.styles) {
        for (auto const& c : {s.surfaceColour, s.diffuseColour, s.specularColour}) {
            ASSERT_TRUE(!c || (inUnitInterval(c->red) && inUnitInterval(c->green) && inUnitInterval(c->blue)));
        }
        for (auto const& r : {s.transparency, s.diffuseFactor, s.specularFactor, s.specularRoughness}) {
            ASSERT_TRUE(inUnitInterval(r.value_or(0)));
        }
    }
    for (Texture const& t : model.textures) {
        // The width is widened first, so the whole product is computed as std::size_t. The pixel
        // texture #33, 2 by 1 pixels of 3 components, has to hold 6 bytes.
        ASSERT_TRUE(t.format != ImageFormat::raw || (t.components >= 1 && t.components <= 4 &&
                                                     t.data.size() == std::size_t{t.width} * t.height * t.components));
    }
}

TEST(AppearanceRobustness, MutatedFilesKeepEveryAppearanceIndexInRange)
{
    std::string const text = test::ifcText(std::string(test::projectInMillimetres) + appearanceModel);
    TessellatedModel const original = extractTessellatedModel(parseStepText(text));
    // The message is evaluated only when the expectation fails, so diagnostics[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(original.diagnostics.empty()) << original.diagnostics[0].toString();
    ASSERT_EQ(original.products.size(), 2U);
    // The wall is associated with its material directly (#103), whereas the window gets one only
    // through its type (#114, then #115).
    EXPECT_EQ(original.products[0].items.at(0).styleSource, StyleSource::material);
    EXPECT_EQ(original.products[1].items.at(0).styleSource, StyleSource::typeMaterial);
    // Both texture maps name #33, yet it is stored once; the blob #32 is the other texture.
    EXPECT_EQ(original.textures.size(), 2U);
    expectAppearanceConsistent(original);

    // Each mutation puts one syntactically significant character in place of another.
    std::string const replacements = "#(),'$*.;0179-E\"F";
    // The fixed seed makes every run try the same 3000 texts, so a failure can be repeated.
    std::uint64_t state = 54321;
    std::size_t parsed = 0;
    for (int round = 0; round < 3000; ++round) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Each round starts again from the intact text, so changes do not pile up.
        std::string mutated = text;
        // Position and replacement come from the upper bits of the state, because the low bits of
        // a generator modulo 2^64 repeat after short periods.
        mutated[static_cast<std::size_t>((state >> 33) % mutated.size())] =
            replacements[static_cast<std::size_t>((state >> 17) % replacements.size())];
        // Only StepError is an accepted outcome; an exception of another type leaves the loop and
        // fails the test.
        try {
            StepFile const file = parseStepText(mutated);
            ++parsed;
            expectAppearanceConsistent(extractTessellatedModel(file));
        } catch (StepError const&) {
            // A malformed file is the parser's to reject.
        }
    }
    // Guards against a test that passes because nearly every text was rejected before extraction.
    EXPECT_GT(parsed, 500U);
}

} // namespace
} // namespace zet::ifc
