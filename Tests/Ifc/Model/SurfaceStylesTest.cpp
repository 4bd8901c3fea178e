#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <string>

namespace zet::ifc {
namespace {

using test::extract;
using test::hasDiagnostic;

std::string const twoTriangles = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                                 "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
                                 "#12=IFCTRIANGULATEDFACESET(#10,$,$,((3,2,1)),$);\n";

std::string const proxyShowing11And12 =
    "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy',$,$,#90,#101,$,$);\n"
    "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));\n"
    "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#12));\n";

TEST(SurfaceStyles, ReadsColourAndTransparencyInBothStyleForms)
{
    // IFC4: the styled item holds the surface style; IFC2x3: a presentation style assignment holds it, behind a
    // curve style that is passed over.
    TessellatedModel const model = extract(
        twoTriangles + proxyShowing11And12 +
        "#40=IFCSTYLEDITEM(#11,(#41),$);#41=IFCSURFACESTYLE('red',.BOTH.,(#42));\n"
        "#42=IFCSURFACESTYLESHADING(#43,0.25);#43=IFCCOLOURRGB($,1.,0.,0.);\n"
        "#50=IFCSTYLEDITEM(#12,(#54),$);#54=IFCPRESENTATIONSTYLEASSIGNMENT((#55,#51));#55=IFCCURVESTYLE($,$,$,$,$);\n"
        "#51=IFCSURFACESTYLE('glass',.POSITIVE.,(#52));\n"
        "#52=IFCSURFACESTYLERENDERING(#53,0.5,$,$,$,$,$,$,.NOTDEFINED.);#53=IFCCOLOURRGB('c',0.,0.5,1);\n");
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    ASSERT_EQ(model.products.size(), 1U);
    ASSERT_EQ(model.styles.size(), 2U);
    auto const& items = model.products[0].items;
    ASSERT_EQ(items.size(), 2U);
    ASSERT_TRUE(items[0].style && items[1].style);
    SurfaceStyle const& red = model.styles[*items[0].style];
    EXPECT_EQ(red.entityId, 41U);
    EXPECT_EQ(red.name, "red");
    ASSERT_TRUE(red.surfaceColour);
    EXPECT_EQ(red.surfaceColour->red, 1.0);
    EXPECT_EQ(red.surfaceColour->green, 0.0);
    EXPECT_EQ(red.transparency, 0.25);
    SurfaceStyle const& glass = model.styles[*items[1].style];
    EXPECT_EQ(glass.name, "glass");
    ASSERT_TRUE(glass.surfaceColour);
    EXPECT_EQ(glass.surfaceColour->blue, 1.0);
    EXPECT_EQ(glass.transparency, 0.5);
}

TEST(SurfaceStyles, GivesAMappedItemsStyleToUnstyledItemsInside)
{
    TessellatedModel const model =
        extract(twoTriangles + "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#92,$,$);"
                               "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#12));\n"
                               "#70=IFCMAPPEDITEM(#60,#71);#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
                               "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy',$,$,#90,#101,$,$);\n"
                               "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));#102=IFCSHAPEREPRESENTATION($,'Body','"
                               "MappedRepresentation',(#70));\n"
                               "#40=IFCSTYLEDITEM(#70,(#41),$);#41=IFCSURFACESTYLE('outer',.BOTH.,(#42));\n"
                               "#42=IFCSURFACESTYLESHADING(#43,$);#43=IFCCOLOURRGB($,1.,1.,1.);\n"
                               "#50=IFCSTYLEDITEM(#12,(#51),$);#51=IFCSURFACESTYLE('inner',.BOTH.,(#52));\n"
                               "#52=IFCSURFACESTYLESHADING(#53,$);#53=IFCCOLOURRGB($,0.,0.,0.);\n"
                               "#56=IFCSTYLEDITEM(#12,(#41),$);\n");
    ASSERT_EQ(model.products.size(), 1U);
    auto const& items = model.products[0].items;
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(model.styles[*items[0].style].name, "outer");
    EXPECT_EQ(model.styles[*items[1].style].name, "inner"); // its own style, and the first that styles it
    EXPECT_FALSE(model.styles[*items[0].style].transparency);
}

TEST(SurfaceStyles, ClampsOutOfRangeValuesAndSharesStyles)
{
    TessellatedModel const model =
        extract(twoTriangles + proxyShowing11And12 +
                "#40=IFCSTYLEDITEM(#11,(#41),$);#44=IFCSTYLEDITEM(#12,(#41),$);#41=IFCSURFACESTYLE($,.BOTH.,(#42));\n"
                "#42=IFCSURFACESTYLESHADING(#43,1.5);#43=IFCCOLOURRGB($,2.,-1.,0.5);\n");
    ASSERT_EQ(model.styles.size(), 1U);
    EXPECT_EQ(model.products[0].items[0].style, 0U);
    EXPECT_EQ(model.products[0].items[1].style, 0U);
    EXPECT_EQ(model.styles[0].surfaceColour->red, 1.0);
    EXPECT_EQ(model.styles[0].surfaceColour->green, 0.0);
    EXPECT_EQ(model.styles[0].transparency, 1.0);
    EXPECT_TRUE(hasDiagnostic(model, 43, "Red 2.000000 lies outside [0, 1]: clamped"));
    EXPECT_TRUE(hasDiagnostic(model, 42, "Transparency 1.500000 lies outside [0, 1]"));
}

} // namespace
} // namespace zet::ifc
