/*
 * Checks which products, items and names extraction gives for small STEP texts. Each test joins
 * the shared triangle instances with a few products or types, passes the text to extract and reads
 * the returned model with its counts of what was left out and its diagnostics. An item refers to
 * its shape by an index into the model's geometries, whose entityId tells which face set was
 * taken. Schema and length unit come from the fixture, not from these texts.
 */
#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <string>

namespace zet::ifc {
namespace {

using test::extract;

// The two face sets share one point list and differ only in winding, so an entityId of 11 or 12
// shows which one a product got. #13 is an item kind that is counted as skipped.
std::string const triangles = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                              "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
                              "#12=IFCTRIANGULATEDFACESET(#10,$,$,((3,2,1)),$);\n"
                              "#13=IFCSECTIONEDSPINE($,$,$);\n";

TEST(TessellatedModelReader, GivesEachProductWithTessellatedGeometry)
{
    TessellatedModel const model = extract(
        triangles +
        "#100=IFCWALL('3vB2YO$MX4xv5uCqZZG05x',$,'W\\X2\\00E4\\X0\\nd',$,$,#90,#101,$,$);\n"
        "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102,#103));\n"
        "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#13));\n"
        "#103=IFCSHAPEREPRESENTATION($,'Clearance','Tessellation',(#12));\n"
        "#200=IFCSLAB('0aB2YO$MX4xv5uCqZZG05x',$,$,$,$,#90,#201,$,$);\n"
        "#201=IFCPRODUCTDEFINITIONSHAPE($,$,(#202,#203));\n"
        "#202=IFCSHAPEREPRESENTATION($,'Axis','Curve2D',(#12));\n"
        "#203=IFCSHAPEREPRESENTATION($,'Facetation','Tessellation',(#12));\n"
        "#300=IFCCOLUMN('1aB2YO$MX4xv5uCqZZG05x',$,$,$,$,#90,#301,$,$);\n"
        "#301=IFCPRODUCTDEFINITIONSHAPE($,$,(#302));#302=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#13));\n"
        "#400=IFCOPENINGELEMENT('2aB2YO$MX4xv5uCqZZG05x',$,$,$,$,#90,#401,$,$);\n"
        "#401=IFCPRODUCTDEFINITIONSHAPE($,$,(#402));#402=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n");
    EXPECT_EQ(model.schema, "IFC4");
    EXPECT_DOUBLE_EQ(model.lengthUnitInMetres, 0.001);
    // Four products go in and two come out: the column's only item is the skipped #13, and the
    // opening's class is excluded by default.
    ASSERT_EQ(model.products.size(), 2U);
    Product const& wall = model.products[0];
    EXPECT_EQ(wall.entityId, 100U);
    EXPECT_EQ(wall.type, "IFCWALL");
    EXPECT_EQ(wall.globalId, "3vB2YO$MX4xv5uCqZZG05x");
    EXPECT_EQ(wall.name, "W\xC3\xA4nd");
    EXPECT_FALSE(wall.isType);
    ASSERT_EQ(wall.items.size(), 1U); // 'Body' wins over 'Clearance'
    EXPECT_EQ(model.geometries[wall.items[0].geometry].entityId, 11U);
    EXPECT_EQ(wall.items[0].styleSource, StyleSource::classColour); // nothing in the file styles it
    Product const& slab = model.products[1];
    EXPECT_EQ(slab.type, "IFCSLAB");
    EXPECT_TRUE(slab.name.empty());
    ASSERT_EQ(slab.items.size(), 1U); // no 'Body': 'Facetation' is used, 'Axis' is not
    EXPECT_EQ(model.geometries[slab.items[0].geometry].entityId, 12U);
    // Uses are counted, not instances: the one #13 stands in the wall's body and in the column's.
    EXPECT_EQ(model.skippedItemTypes, (std::vector<std::pair<std::string, std::uint64_t>>{{"IFCSECTIONEDSPINE", 2}}));

    EXPECT_EQ(model.leftOutByClass, (std::vector<std::pair<std::string, std::uint64_t>>{{"IFCOPENINGELEMENT", 1}}));

    // The same opening becomes a product once no class is excluded, so its class and not its shape
    // kept it out.
    ExtractOptions everything;
    everything.excludedClasses.clear();
    EXPECT_EQ(extract(triangles + "#400=IFCOPENINGELEMENT('2aB2YO$MX4xv5uCqZZG05x',$,$,$,$,#90,#401,$,$);\n"
                                  "#401=IFCPRODUCTDEFINITIONSHAPE($,$,(#402));"
                                  "#402=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n",
                      everything)
                  .products.size(),
              1U);
}

std::string const typeWithMap =
    triangles + "#50=IFCBUILDINGELEMENTPROXYTYPE('3aB2YO$MX4xv5uCqZZG05x',$,'type',$,$,$,(#60),$,$,.NOTDEFINED.);\n"
                "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#63,$,$);"
                "#63=IFCCARTESIANPOINT((0.,0.,7.));\n"
                "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n";

TEST(TessellatedModelReader, GivesTypeMapsThatNoProductUsesAtTheirOriginOnlyWhenAsked)
{
    // A type is no product: by default its maps are drawn only where occurrences map them.
    EXPECT_TRUE(extract(typeWithMap).products.empty());

    ExtractOptions types;
    types.includeUnusedTypeMaps = true;
    TessellatedModel const model = extract(typeWithMap, types);
    ASSERT_EQ(model.products.size(), 1U);
    Product const& type = model.products[0];
    EXPECT_TRUE(type.isType);
    EXPECT_EQ(type.type, "IFCBUILDINGELEMENTPROXYTYPE");
    EXPECT_EQ(type.name, "type");
    ASSERT_EQ(type.items.size(), 1U);
    // Elements 9 to 11 of the transform are the translation; element 11 is z and takes the 7 of
    // the map origin's point #63.
    EXPECT_EQ(type.items[0].transform[11], 7.0);

    // Once a placed product maps it, the type is not given again.
    TessellatedModel const used =
        extract(typeWithMap + "#70=IFCMAPPEDITEM(#60,#71);#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
                              "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'p',$,$,#90,#101,$,$);\n"
                              "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));"
                              "#102=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#70));\n",
                types);
    // The option is still on, yet only the proxy is given, since #70 uses the type's one map.
    ASSERT_EQ(used.products.size(), 1U);
    EXPECT_FALSE(used.products[0].isType);
}

TEST(TessellatedModelReader, ToleratesBrokenProductStructure)
{
    TessellatedModel const model =
        extract(triangles + "#100=IFCWALL('3vB2YO$MX4xv5uCqZZG05x',$,$,$,$,#90,#101,$,$);\n"
                            "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102,#103,#104));\n"
                            "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#999,5,#12));\n"
                            "#103=IFCTOPOLOGYREPRESENTATION($,'Body','Face',(#11));\n"
                            "#104=(IFCA()IFCB());\n"
                            "#200=IFCWALL('3vB2YO$MX4xv5uCqZZG05x',$,$,$,$,#90,#999,$,$);\n"
                            "#300=IFCWALL('3vB2YO$MX4xv5uCqZZG05x',$,$,$,$,#999,#101,$,$);\n");
    // Walls 100 and 300 remain although they share a GlobalId; wall 200 is dropped, as its shape
    // refers to the absent #999. A missing placement does not cost wall 300 its geometry.
    ASSERT_EQ(model.products.size(), 2U);
    // Of the four elements of #102 only #11 and #12 survive. The topology representation #103 adds
    // nothing, although it is also called 'Body' and holds #11.
    EXPECT_EQ(model.products[0].items.size(), 2U);
    // A fault is reported on the instance whose attribute holds it, not on the absent target.
    EXPECT_TRUE(test::hasDiagnostic(model, 102, "an element of Items refers to #999"));
    EXPECT_TRUE(test::hasDiagnostic(model, 102, "an element of Items is not an instance reference"));
    EXPECT_TRUE(test::hasDiagnostic(model, 300, "ObjectPlacement refers to #999"));
}

} // namespace
} // namespace zet::ifc
