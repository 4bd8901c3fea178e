#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

namespace zet::ifc::test {
namespace {

// A product placed at #90 whose body is the item #20.
constexpr std::string_view productWithItem20 = "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n"
                                               "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
                                               "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n";

TEST(ExtrudedAreaSolid, RectangleVolumeIsAreaTimesDepthAlsoWhenSheared)
{
    struct Case {
        char const* direction;
        double volume; // x · y · depth · |dz|
    };
    for (Case const c : {Case{"(0.,0.,1.)", 2000. * 300. * 1000.}, Case{"(0.,0.,-1.)", 2000. * 300. * 1000.},
                         Case{"(0.6,0.,0.8)", 2000. * 300. * 1000. * 0.8}}) {
        SCOPED_TRACE(c.direction);
        TessellatedModel const model = extract(std::string(productWithItem20) +
                                               "#20=IFCEXTRUDEDAREASOLID(#21,#24,#23,1000.);\n"
                                               "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,#22,2000.,300.);\n"
                                               "#22=IFCAXIS2PLACEMENT2D(#92,$);\n"
                                               "#23=IFCDIRECTION(" +
                                               c.direction +
                                               ");\n"
                                               "#24=IFCAXIS2PLACEMENT3D(#92,$,$);\n");
        ASSERT_EQ(model.products.size(), 1u);
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_NEAR(geometry::signedVolume(mesh), c.volume, c.volume * 1e-9);
    }
}

} // namespace
} // namespace zet::ifc::test
