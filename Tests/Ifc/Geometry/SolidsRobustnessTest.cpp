#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <set>
#include <string>

namespace zet::ifc::test {
namespace {

TEST(SolidsRobustness, MutatedSolidsAreDrawnOrReportedWithFiniteCoordinates)
{
    // Revolutions (a full turn with a hole and a corner on the axis, a partial one backwards), a tapered extrusion,
    // a CSG solid and every primitive; each mutation puts one significant character in place of another, and
    // whatever still parses must extract without throwing, with finite coordinates and indices in range.
    std::string const model =
        "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20,#21,#22,#23,#24,#25,#26,#27,#28));\n"
        "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
        "#12=IFCBUILDINGELEMENTPROXY('2XQ$n5SLP5MBLyL442paFx',$,'solids',$,$,#90,#11,$,$);\n"
        "#13=IFCDIRECTION((0.,1.,0.));#14=IFCAXIS1PLACEMENT(#92,#13);#15=IFCDIRECTION((0.,0.,1.));\n"
        "#16=IFCCARTESIANPOINT((50.,0.));#17=IFCAXIS2PLACEMENT2D(#16,$);\n"
        "#18=IFCAXIS2PLACEMENT3D(#19,#15,$);#19=IFCCARTESIANPOINT((10.,20.,30.));\n"
        "#20=IFCREVOLVEDAREASOLID(#40,#18,#14,6.2831853071796);\n"
        "#40=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#17,100.,40.,5.,$,$);\n"
        "#21=IFCREVOLVEDAREASOLID(#41,$,#14,-1.);\n"
        "#41=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#42);#42=IFCPOLYLINE((#92,#43,#44,#92));\n"
        "#43=IFCCARTESIANPOINT((30.,0.));#44=IFCCARTESIANPOINT((0.,30.));\n"
        "#22=IFCEXTRUDEDAREASOLIDTAPERED(#45,$,#15,100.,#46);#45=IFCCIRCLEPROFILEDEF(.AREA.,$,$,20.);\n"
        "#46=IFCCIRCLEPROFILEDEF(.AREA.,$,$,10.);\n"
        "#23=IFCCSGSOLID(#24);\n"
        "#24=IFCBLOCK(#18,10.,20.,30.);\n"
        "#25=IFCRECTANGULARPYRAMID(#18,10.,20.,30.);\n"
        "#26=IFCRIGHTCIRCULARCYLINDER(#18,30.,5.);\n"
        "#27=IFCRIGHTCIRCULARCONE(#18,30.,5.);\n"
        "#28=IFCSPHERE(#18,5.);\n";
    std::string const text = ifcText(std::string(projectInMillimetres) + model);
    ExtractOptions options;
    options.geometry.discretization = math::CurveDiscretization::fixed(12);
    TessellatedModel const original = extractTessellatedModel(parseStepText(text), options);
    ASSERT_EQ(original.products.size(), 1U);
    EXPECT_TRUE(original.diagnostics.empty()) << original.diagnostics[0].toString();
    std::set<std::uint64_t> drawn;
    for (GeometryItem const& item : original.products[0].items) {
        drawn.insert(original.geometries[item.geometry].entityId);
    }
    EXPECT_EQ(drawn, (std::set<std::uint64_t>{20, 21, 22, 23, 24, 25, 26, 27, 28}));

    EXPECT_GT(extractMutations(text, options, 2718, 3000), 500U);
}

} // namespace
} // namespace zet::ifc::test
