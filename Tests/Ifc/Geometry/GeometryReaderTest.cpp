/*
 * Checks that a solid whose coordinates overflow is left out and reported while its sibling in the
 * same representation is still drawn.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

namespace zet::ifc::test {
namespace {

// The largest double is about 1.8E308, so the top at 1.7E308 + 1.7E308 = 3.4E308 becomes infinity.
TEST(GeometryReader, LeavesOutSolidsWhosePointsAreNotFinite)
{
    // Every parameter is finite, but the top of the extrusion, 1.7E308 above a position 1.7E308 up, is not.
    TessellatedModel const model = extract("#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20,#30));\n"
                                           "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
                                           "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n"
                                           "#20=IFCEXTRUDEDAREASOLID(#21,#24,#23,1.7E308);\n"
                                           "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,2000.,300.);\n"
                                           "#23=IFCDIRECTION((0.,0.,1.));\n"
                                           "#24=IFCAXIS2PLACEMENT3D(#25,$,$);#25=IFCCARTESIANPOINT((0.,0.,1.7E308));\n"
                                           "#30=IFCEXTRUDEDAREASOLID(#21,$,#23,1000.);\n");
    ASSERT_EQ(model.products.size(), 1u);
    ASSERT_FALSE(model.products[0].items.empty());
    // The loop would pass on an empty list, hence the check before it. #30 extrudes the same
    // profile by 1000, so only the position and depth of #20 can be what rules it out.
    for (GeometryItem const& item : model.products[0].items) {
        EXPECT_EQ(model.geometries[item.geometry].entityId, 30u);
    }
    EXPECT_TRUE(hasDiagnostic(model, 20, "the item's points are not finite numbers once scaled to metres"));
}

} // namespace
} // namespace zet::ifc::test
