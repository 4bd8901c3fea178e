/*
 * Builds small IFC models as text, extracts them and checks which surface style each geometry item
 * ends with and what values that style carries. The string builders write fixed entity ids, so
 * their pieces can be joined as long as the ids stay apart. An item holds an optional index into
 * the model's style list, and the tests follow that index to colour, transparency and reflectance.
 * The item's styleSource tells where the style was found: on the item, on the mapped item around
 * it, in a material, in the type's material or in the class colours.
 */
#include <gtest/gtest.h>

#include "Ifc/Model/ClassStylesPrivate.h"
#include "IfcFixture.h"

#include <string>
#include <vector>

namespace zet::ifc {
namespace {

using test::extract;
using test::hasDiagnostic;

// Both sets share the point list #10 and differ in id and winding, so a test can style one of them
// and leave the other alone.
std::string const twoTriangles = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                                 "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
                                 "#12=IFCTRIANGULATEDFACESET(#10,$,$,((3,2,1)),$);\n";

// The items come out in the order of this list, #11 as items[0] and #12 as items[1], and the tests
// index them by that. The placement #90 is used but not defined in this string, so ids added here
// must keep clear of it.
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
    // The message is evaluated only when the check fails, so diagnostics[0] exists whenever it is
    // read.
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    ASSERT_EQ(model.products.size(), 1U);
    // One entry each for #41 and #51; the assignment #54 and the curve style #55 add none.
    ASSERT_EQ(model.styles.size(), 2U);
    auto const& items = model.products[0].items;
    ASSERT_EQ(items.size(), 2U);
    // Both indices are dereferenced below, and * on an empty optional is undefined, so the test
    // has to stop here if one is missing.
    ASSERT_TRUE(items[0].style && items[1].style);
    SurfaceStyle const& red = model.styles[*items[0].style];
    // The id is that of the surface style, not of the styled item #40 that refers to it or of the
    // shading #42 that holds the colour.
    EXPECT_EQ(red.entityId, 41U);
    EXPECT_EQ(red.name, "red");
    ASSERT_TRUE(red.surfaceColour);
    EXPECT_EQ(red.surfaceColour->red, 1.0);
    EXPECT_EQ(red.surfaceColour->green, 0.0);
    EXPECT_EQ(red.transparency, 0.25);
    SurfaceStyle const& glass = model.styles[*items[1].style];
    EXPECT_EQ(glass.name, "glass");
    ASSERT_TRUE(glass.surfaceColour);
    // The file writes this component as 1 without a decimal point, so the reader has to take an
    // integer where a real is expected.
    EXPECT_EQ(glass.surfaceColour->blue, 1.0);
    EXPECT_EQ(glass.transparency, 0.5);
}

TEST(SurfaceStyles, GivesAMappedItemsStyleToUnstyledItemsInside)
{
    // The mapped item #70 shows #11 and #12 through the map #60. Only #12 has styled items of its
    // own, #50 and then #56. Since #56 leads to 'outer' as well, both taking the last styled item
    // and letting the mapped item override would give 'outer' for items[1] and fail the check.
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
    // A $ for Transparency stays an empty optional; it does not become 0.
    EXPECT_FALSE(model.styles[*items[0].style].transparency);
}

TEST(SurfaceStyles, ClampsOutOfRangeValuesAndSharesStyles)
{
    // The red 2 is clamped to 1, the green -1 to 0 and the transparency 1.5 to 1, while the blue
    // 0.5 is within range. Two styled items refer to the one surface style #41, which must give
    // one entry in the style list and not two.
    TessellatedModel const model =
        extract(twoTriangles + proxyShowing11And12 +
                "#40=IFCSTYLEDITEM(#11,(#41),$);#44=IFCSTYLEDITEM(#12,(#41),$);#41=IFCSURFACESTYLE($,.BOTH.,(#42));\n"
                "#42=IFCSURFACESTYLESHADING(#43,1.5);#43=IFCCOLOURRGB($,2.,-1.,0.5);\n");
    ASSERT_EQ(model.styles.size(), 1U);
    // Comparing an optional with a value is false when it is empty, so this checks that a style is
    // present as well as its index.
    EXPECT_EQ(model.products[0].items[0].style, 0U);
    EXPECT_EQ(model.products[0].items[1].style, 0U);
    EXPECT_EQ(model.styles[0].surfaceColour->red, 1.0);
    EXPECT_EQ(model.styles[0].surfaceColour->green, 0.0);
    EXPECT_EQ(model.styles[0].transparency, 1.0);
    // A diagnostic names the entity that holds the bad value, here the colour #43 and below the
    // shading #42, and not the style #41 that uses them.
    EXPECT_TRUE(hasDiagnostic(model, 43, "Red 2.000000 lies outside [0, 1]: clamped"));
    EXPECT_TRUE(hasDiagnostic(model, 42, "Transparency 1.500000 lies outside [0, 1]"));
}

// A surface style #N named `name` of the colour (red, 0, 0), in IFC4 form or, with `assignment`, inside an IFC2X3
// presentation style assignment #N+3; the styled item refers to #N (or the assignment).
std::string redStyle(int n, std::string const& name, double red)
{
    // One call takes up the three ids n to n + 2: redStyle(40, "type", 0.1) writes the style #40,
    // its shading #41 and the colour #42 with red 0.100000. std::to_string keeps six decimals, so
    // a finer value of red would not come back exactly.
    std::string const id = "#" + std::to_string(n);
    return id + "=IFCSURFACESTYLE('" + name + "',.BOTH.,(#" + std::to_string(n + 1) + "));#" + std::to_string(n + 1) +
           "=IFCSURFACESTYLESHADING(#" + std::to_string(n + 2) + ",$);#" + std::to_string(n + 2) + "=IFCCOLOURRGB($," +
           std::to_string(red) + ",0.,0.);\n";
}

// IfcMaterial #id named `name`, with a definition representation whose styled item gives the style #style.
std::string styledMaterial(int id, std::string const& name, int style, std::string const& styles = "")
{
    // One call takes up the four ids from id to id + 3: for 220 these are the material #220, its
    // definition representation #221, the styled representation #222 and the styled item #223. The
    // material does not refer to its style; #221 points back at the material, so the reader has to
    // search in that direction. The context #500 must be defined by the caller. A non-empty
    // `styles` is written as the reference list and `style` is then ignored.
    std::string const m = std::to_string(id);
    return "#" + m + "=IFCMATERIAL('" + name + "',$,$);\n#" + std::to_string(id + 1) +
           "=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#" + std::to_string(id + 2) + "),#" + m + ");\n#" +
           std::to_string(id + 2) + "=IFCSTYLEDREPRESENTATION(#500,$,$,(#" + std::to_string(id + 3) + "));\n#" +
           std::to_string(id + 3) + "=IFCSTYLEDITEM($,(" + (styles.empty() ? "#" + std::to_string(style) : styles) +
           "),$);\n";
}

// Each case keeps the sources that rank below the one it tests. The 'item' case, for instance,
// also holds a mapped item's style, a material and a type's material, so a wrong order shows up as
// another name and another source.
TEST(SurfaceStyles, ResolvesItemMappedItemMaterialTypeAndClassInThatOrder)
{
    // A wall #100 shows the set #11 through the mapped item #70 of the map #60; the wall's type #300 has the material
    // #330 ('type'). Each case adds what it names; the style the item ends with tells which path won.
    std::string const wall = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                             "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
                             "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#92,$,$);"
                             "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
                             "#70=IFCMAPPEDITEM(#60,#71);#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
                             "#100=IFCWALL('1kTvXnbbzCWw8lcMd1dR4o',$,'wall',$,$,#90,#101,$,$);\n"
                             "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));#102=IFCSHAPEREPRESENTATION($,'Body','"
                             "MappedRepresentation',(#70));\n"
                             "#500=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#91,$);\n";
    // The type reaches the wall through #301 and its material through #302. This text is part of
    // every case in the table, so a material found on the wall itself has to win over it. It uses
    // the ids 330 to 333 and 40 to 42.
    std::string const type = "#300=IFCWALLTYPE('2kTvXnbbzCWw8lcMd1dR4o',$,'type',$,$,$,$,$,$,.STANDARD.);\n"
                             "#301=IFCRELDEFINESBYTYPE('3kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#100),#300);\n"
                             "#302=IFCRELASSOCIATESMATERIAL('4kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#300),#330);\n" +
                             styledMaterial(330, "type material", 40) + redStyle(40, "type", 0.1);
    // Relation #200 ties the wall to `associated`. With the default #210, `definition` must define
    // that id; the plain IfcMaterial case passes #220 instead and leaves the definition empty. The
    // styled material takes 220 to 223 and its style 50 to 52, so a definition can use 210 to 213
    // freely.
    auto const materialOfWall = [](std::string const& definition, std::string const& associated = "#210") {
        return "#200=IFCRELASSOCIATESMATERIAL('5kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#100)," + associated + ");\n" +
               definition + styledMaterial(220, "plain", 50) + redStyle(50, "material", 0.2) +
               // A material without a style comes first in the sets: the first one that has a style counts.
               "#230=IFCMATERIAL('unstyled',$,$);\n";
    };
    // `path` only labels the case in a failure message; `style` and `source` are the expected
    // results.
    struct Case {
        char const* path;
        std::string data;
        std::string style;
        StyleSource source;
    };
    // The material cases all expect the same name, 'material', because each wraps the same #220 in
    // another kind of set. Where a set has two members, the first has the unstyled #230 or, in
    // IfcMaterialLayerSet, no material at all. The reader must go on to the second member and must
    // not fall back to the type's material.
    std::vector<Case> const cases{
        {"item",
         "#80=IFCSTYLEDITEM(#11,(#81),$);" + redStyle(81, "item", 0.3) + "#85=IFCSTYLEDITEM(#70,(#86),$);" +
             redStyle(86, "mapped", 0.4) + materialOfWall("#210=IFCMATERIALLIST((#220));\n"),
         "item", StyleSource::item},
        {"mapped item",
         "#85=IFCSTYLEDITEM(#70,(#86),$);" + redStyle(86, "mapped", 0.4) +
             materialOfWall("#210=IFCMATERIALLIST((#220));\n"),
         "mapped", StyleSource::mappedItem},
        {"IfcMaterial", materialOfWall("", "#220"), "material", StyleSource::material},
        {"IfcMaterialList", materialOfWall("#210=IFCMATERIALLIST((#230,#220));\n"), "material", StyleSource::material},
        {"IfcMaterialLayerSetUsage",
         materialOfWall("#210=IFCMATERIALLAYERSETUSAGE(#211,.AXIS2.,.POSITIVE.,0.,$);\n"
                        "#211=IFCMATERIALLAYERSET((#212,#213),'layers',$);\n"
                        "#212=IFCMATERIALLAYER(#230,10.,$,$,$,$,$);#213=IFCMATERIALLAYER(#220,200.,$,$,$,$,$);\n"),
         "material", StyleSource::material},
        {"IfcMaterialLayerSet",
         materialOfWall("#210=IFCMATERIALLAYERSET((#212,#213),'layers',$);\n"
                        "#212=IFCMATERIALLAYER($,10.,$,$,$,$,$);#213=IFCMATERIALLAYER(#220,200.,$,$,$,$,$);\n"),
         "material", StyleSource::material},
        {"IfcMaterialConstituentSet",
         materialOfWall("#210=IFCMATERIALCONSTITUENTSET('set',$,(#212,#213));\n"
                        "#212=IFCMATERIALCONSTITUENT('a',$,#230,$,$);#213=IFCMATERIALCONSTITUENT('b',$,#220,$,$);\n"),
         "material", StyleSource::material},
        {"IfcMaterialProfileSetUsage",
         materialOfWall("#210=IFCMATERIALPROFILESETUSAGE(#211,$,$);\n"
                        "#211=IFCMATERIALPROFILESET('profiles',$,(#212),$);\n"
                        "#212=IFCMATERIALPROFILE($,$,#220,#213,$,$);#213=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1.,1.);\n"),
         "material", StyleSource::material},
        {"IfcMaterialProfileSet",
         materialOfWall("#210=IFCMATERIALPROFILESET('profiles',$,(#212),$);\n"
                        "#212=IFCMATERIALPROFILE($,$,#220,#213,$,$);#213=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1.,1.);\n"),
         "material", StyleSource::material},
        {"type", "", "type", StyleSource::typeMaterial},
    };
    // Each case is extracted into a model of its own, so no style carries over. An ASSERT that
    // fails in here leaves the whole test, and the cases after it do not run.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.path);
        TessellatedModel const model = extract(wall + type + c.data);
        // A material without a style, or a layer without a material, is ordinary input and must
        // not be reported.
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
        ASSERT_EQ(model.products.size(), 1U);
        ASSERT_EQ(model.products[0].items.size(), 1U);
        GeometryItem const& item = model.products[0].items[0];
        ASSERT_TRUE(item.style);
        EXPECT_EQ(model.styles[*item.style].name, c.style);
        EXPECT_EQ(item.styleSource, c.source);
    }

    // Nothing in the file: the class colour, windows translucent, type objects as their occurrences.
    TessellatedModel const plain = extract(wall);
    // The file now has neither a styled item nor a material, so the search runs through to its
    // last step.
    GeometryItem const& item = plain.products[0].items[0];
    EXPECT_EQ(item.styleSource, StyleSource::classColour);
    EXPECT_EQ(plain.styles[*item.style].name, "IfcWall (class colour)");
    // The style comes from no instance in the file, which the id 0 marks.
    EXPECT_EQ(plain.styles[*item.style].entityId, 0U);
    // These checks ask the class table directly, without a model. A type name leads to the row of
    // its occurrence class: IFCWALLTYPE to IfcWall and IFCWINDOWSTYLE to IfcWindow.
    EXPECT_EQ(classStyle(classRow("IFCWALLTYPE")).name, "IfcWall (class colour)");
    EXPECT_EQ(classStyle(classRow("IFCWINDOWSTYLE")).name, "IfcWindow (class colour)");
    // With value_or(0) a missing transparency fails the comparison instead of being dereferenced.
    EXPECT_GT(classStyle(classRow("IFCWINDOW")).transparency.value_or(0), 0.0);
    // A class without a colour of its own shares the row for other classes and still gets a style.
    EXPECT_EQ(classStyle(classRow("IFCBOILER")).name, "other classes (class colour)");
    ExtractOptions noClassColours;
    noClassColours.classColours = false;
    // With class colours off, an item that nothing styles has an empty style, so users of the
    // model must test it before they index the style list.
    EXPECT_FALSE(extract(wall, noClassColours).products[0].items[0].style);
}

TEST(SurfaceStyles, ReadsMaterialStylesOfIfc2x3ThroughPresentationStyleAssignments)
{
    // IFC2X3: IfcMaterial(Name), IfcMaterialLayer(Material, LayerThickness, IsVentilated), the styled item's
    // surface style inside an IfcPresentationStyleAssignment.
    std::string const data =
        std::string(test::projectInMillimetres) +
        "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
        "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
        "#100=IFCSLAB('1kTvXnbbzCWw8lcMd1dR4o',$,'slab',$,$,#90,#101,$,$);\n"
        "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
        "#200=IFCRELASSOCIATESMATERIAL('5kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#100),#210);\n"
        "#210=IFCMATERIALLAYERSETUSAGE(#211,.AXIS3.,.POSITIVE.,0.);#211=IFCMATERIALLAYERSET((#212),'slab');\n"
        "#212=IFCMATERIALLAYER(#220,200.,$);#220=IFCMATERIAL('concrete');\n"
        "#221=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#222),#220);\n"
        "#222=IFCSTYLEDREPRESENTATION(#500,$,$,(#223));#223=IFCSTYLEDITEM($,(#224),$);\n"
        "#224=IFCPRESENTATIONSTYLEASSIGNMENT((#40));\n" +
        redStyle(40, "concrete", 0.5) + "#500=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#91,$);\n";
    // The schema name has to be passed to ifcText, so the text is parsed and extracted step by
    // step here, with the project put in front by hand. The way to the style runs from the slab's
    // #200 over #210, #211 and #212 to the material #220, then back through #221 to #222, #223,
    // the assignment #224 and at last #40.
    StepFile const file = parseStepText(test::ifcText(data, "IFC2X3"));
    TessellatedModel const model = extractTessellatedModel(file);
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    // at() throws on an empty list, which the framework reports as a failed test.
    GeometryItem const& item = model.products.at(0).items.at(0);
    EXPECT_EQ(item.styleSource, StyleSource::material);
    EXPECT_EQ(model.styles[*item.style].name, "concrete");
    EXPECT_EQ(model.styles[*item.style].surfaceColour->red, 0.5);
}

TEST(SurfaceStyles, ReadsTheRenderingOfAStyle)
{
    // The select types decide which field is filled: a colour gives diffuseColour, a ratio gives
    // diffuseFactor, and the highlight becomes an exponent or a roughness by its type name. The
    // steel uses one branch of each choice and the glass the other. The second shading #45 is
    // black, so had it won, the steel's blue would be 0 and not 0.7.
    TessellatedModel const model =
        extract(twoTriangles + proxyShowing11And12 +
                "#40=IFCSTYLEDITEM(#11,(#41),$);#41=IFCSURFACESTYLE('steel',.BOTH.,(#42,#45));\n"
                "#45=IFCSURFACESTYLESHADING(#46,$);#46=IFCCOLOURRGB($,0.,0.,0.);\n"
                "#42=IFCSURFACESTYLERENDERING(#43,0.,#44,$,$,$,IFCNORMALISEDRATIOMEASURE(0.5),"
                "IFCSPECULAREXPONENT(64.),.METAL.);#43=IFCCOLOURRGB($,0.6,0.6,0.7);#44=IFCCOLOURRGB($,0.5,0.5,0.5);\n"
                "#50=IFCSTYLEDITEM(#12,(#51),$);#51=IFCSURFACESTYLE('glass',.BOTH.,(#52));\n"
                "#52=IFCSURFACESTYLERENDERING(#43,0.7,IFCNORMALISEDRATIOMEASURE(0.8),$,$,$,#44,"
                "IFCSPECULARROUGHNESS(0.1),.GLASS.);\n");
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    ASSERT_EQ(model.products[0].items.size(), 2U);
    SurfaceStyle const& steel = model.styles[*model.products[0].items[0].style];
    EXPECT_EQ(steel.surfaceColour->blue, 0.7); // the rendering wins over the shading listed after it
    // Written as 0. in the file, so it is a present zero and differs from the empty value that $
    // gives.
    EXPECT_EQ(steel.transparency, 0.0);
    EXPECT_EQ(steel.diffuseColour->red, 0.5);
    // The diffuse value was a colour, so the factor stays empty and is not set to a default of 1
    // or 0.
    EXPECT_FALSE(steel.diffuseFactor);
    EXPECT_EQ(steel.specularFactor, 0.5);
    EXPECT_EQ(steel.specularExponent, 64.0);
    EXPECT_FALSE(steel.specularRoughness);
    EXPECT_EQ(steel.reflectance, ReflectanceMethod::metal);
    SurfaceStyle const& glass = model.styles[*model.products[0].items[1].style];
    EXPECT_EQ(glass.transparency, 0.7);
    EXPECT_EQ(glass.diffuseFactor, 0.8);
    // #44 is the diffuse colour of the steel and the specular colour of the glass; its place in
    // the rendering decides, not the entity.
    EXPECT_EQ(glass.specularColour->green, 0.5);
    EXPECT_EQ(glass.specularRoughness, 0.1);
    EXPECT_EQ(glass.reflectance, ReflectanceMethod::glass);
}

} // namespace
} // namespace zet::ifc
