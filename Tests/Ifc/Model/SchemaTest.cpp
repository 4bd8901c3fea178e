#include <gtest/gtest.h>

#include "Geometry/GeometryTestSupport.h"

#include <string>

namespace zet::ifc::test {
namespace {

// An IFC2X3 file as exporters write one: a wall with an extruded body styled through a presentation style
// assignment and a rendering (2X3's shading has no Transparency of its own), a furniture type whose map one chair
// places at x = 3000 and a second map of which no product uses.
constexpr std::string_view ifc2x3Model =
    "#10=IFCWALLSTANDARDCASE('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$);\n"
    "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#12,#13));\n"
    "#12=IFCSHAPEREPRESENTATION($,'Axis','Curve2D',(#14));\n"
    "#13=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n"
    "#14=IFCPOLYLINE((#92,#92));\n"
    "#20=IFCEXTRUDEDAREASOLID(#21,#91,#23,3000.);\n"
    "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,#22,4000.,200.);\n#22=IFCAXIS2PLACEMENT2D(#24,$);\n"
    "#23=IFCDIRECTION((0.,0.,1.));\n#24=IFCCARTESIANPOINT((2000.,100.));\n"
    "#30=IFCSTYLEDITEM(#20,(#31),$);\n#31=IFCPRESENTATIONSTYLEASSIGNMENT((#32));\n"
    "#32=IFCSURFACESTYLE('brick',.BOTH.,(#33));\n"
    "#33=IFCSURFACESTYLERENDERING(#34,0.25,$,$,$,$,$,$,.FLAT.);\n#34=IFCCOLOURRGB($,0.8,0.4,0.2);\n"
    "#40=IFCFURNITURETYPE('3aB2YO$MX4xv5uCqZZG05x',$,'chair type',$,$,$,(#41,#45),$,$,.NOTDEFINED.);\n"
    "#41=IFCREPRESENTATIONMAP(#91,#42);#42=IFCSHAPEREPRESENTATION($,'Body','CSG',(#43));\n"
    "#43=IFCBLOCK(#91,500.,500.,900.);\n"
    "#44=IFCSTYLEDITEM(#43,(#46),$);\n#46=IFCPRESENTATIONSTYLEASSIGNMENT((#47));\n"
    "#47=IFCSURFACESTYLE('wood',.POSITIVE.,(#48));#48=IFCSURFACESTYLESHADING(#34);\n"
    "#45=IFCREPRESENTATIONMAP(#91,#49);#49=IFCSHAPEREPRESENTATION($,'Body','CSG',(#55));\n"
    "#55=IFCSPHERE(#91,100.);\n"
    "#50=IFCFURNISHINGELEMENT('0aB2YO$MX4xv5uCqZZG05x',$,'chair',$,$,#51,#53,$);\n"
    "#51=IFCLOCALPLACEMENT(#90,#52);#52=IFCAXIS2PLACEMENT3D(#56,$,$);#56=IFCCARTESIANPOINT((3000.,0.,0.));\n"
    "#53=IFCPRODUCTDEFINITIONSHAPE($,$,(#54));\n"
    "#54=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#57));\n"
    "#57=IFCMAPPEDITEM(#41,#58);#58=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n";

TEST(Schema, ReadsAnIfc2x3FileInItsOwnAttributeOrder)
{
    ExtractOptions types;
    types.includeUnusedTypeMaps = true; // the chair type's map that no chair uses
    TessellatedModel const model = extractAs("IFC2X3", ifc2x3Model, types);
    EXPECT_EQ(model.schema, "IFC2X3");
    EXPECT_DOUBLE_EQ(model.lengthUnitInMetres, 0.001);
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    ASSERT_EQ(model.products.size(), 3u);

    Product const& wall = model.products[0];
    EXPECT_EQ(wall.type, "IFCWALLSTANDARDCASE");
    ASSERT_TRUE(wall.items[0].style);
    SurfaceStyle const& brick = model.styles[*wall.items[0].style];
    EXPECT_EQ(brick.name, "brick");
    ASSERT_TRUE(brick.surfaceColour);
    EXPECT_DOUBLE_EQ(brick.surfaceColour->green, 0.4);
    EXPECT_EQ(brick.transparency, 0.25);

    Product const& chair = model.products[1];
    EXPECT_EQ(chair.type, "IFCFURNISHINGELEMENT");
    ASSERT_TRUE(chair.items[0].style);
    EXPECT_EQ(model.styles[*chair.items[0].style].name, "wood");
    EXPECT_FALSE(model.styles[*chair.items[0].style].transparency);
    EXPECT_EQ(chair.items[0].transform[9], 3000.0);

    Product const& type = model.products[2];
    EXPECT_TRUE(type.isType);
    EXPECT_EQ(type.name, "chair type");
    ASSERT_EQ(type.items.size(), 1u); // the unused map only
    EXPECT_EQ(model.geometries[type.items[0].geometry].sourceType, "IFCSPHERE");

    // The wall's profile centred on (2000, 100) runs from the origin; the chair stands at x = 3000.
    TessellatedModel placed = model;
    placed.products.pop_back();
    geometry::Mesh const mesh = placedMesh(placed);
    EXPECT_NEAR(geometry::signedVolume(mesh), 4000. * 200. * 3000. + 500. * 500. * 900., 1e-3);
    auto const [low, high] = extentOf(mesh);
    EXPECT_EQ(low, (Vector3{0, 0, 0}));
    EXPECT_EQ(high, (Vector3{4000, 500, 3000}));
}

} // namespace
} // namespace zet::ifc::test
