/*
 * Checks extruded solids by building small IFC texts, extracting them and comparing the placed
 * mesh with volumes and face counts worked out by hand. Two tests append their own #20 and its
 * profile to a shared wall text; the last writes a whole project, because there the length unit is
 * what varies. The signed volume tests winding as well as size, since a mesh turned inside out
 * would come out negative.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>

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
    // Depth is measured along the direction, so the volume is the base area times the rise in z:
    // (0.6, 0, 0.8) lifts 1000 by 800, giving 2000 · 300 · 800 = 4.8e8. The downward case expects
    // the same positive volume, so its faces must be wound outward too.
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

TEST(ExtrudedAreaSolid, TaperedOneIsAFrustumBetweenItsProfiles)
{
    // Circles of 200 and 100 cut into n segments, 1000 apart: a frustum of regular n-gons, h/3·(A + a + √(A·a)),
    // closed and outward also when extruded downwards.
    double const n = static_cast<double>(segmentsPerTurn);
    // The n-gon is n triangles of ½ · r² · sin(2π/n) each. The sum holds only if the extraction
    // cuts circles into exactly n segments, hence evenlyCut() below.
    double const big = 0.5 * n * 200 * 200 * std::sin(2 * std::numbers::pi / n);
    // Half the radius gives a quarter of the area.
    double const small = big / 4;
    // With a = A/4 the root is A/2, so the sum is 1.75 · A and the volume about 583.3 · A.
    double const frustum = 1000. / 3 * (big + small + std::sqrt(big * small));
    for (char const* direction : {"(0.,0.,1.)", "(0.,0.,-1.)"}) {
        SCOPED_TRACE(direction);
        TessellatedModel const model = extract(std::string(productWithItem20) +
                                                   "#20=IFCEXTRUDEDAREASOLIDTAPERED(#21,$,#23,1000.,#22);\n"
                                                   "#21=IFCCIRCLEPROFILEDEF(.AREA.,$,$,200.);\n"
                                                   "#22=IFCCIRCLEPROFILEDEF(.AREA.,$,$,100.);\n#23=IFCDIRECTION(" +
                                                   direction + ");\n",
                                               evenlyCut());
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(edgesPairUp(mesh));
        EXPECT_NEAR(geometry::signedVolume(mesh), frustum, frustum * 1e-9);
        EXPECT_EQ(flatFaceCount(model), 2u); // the caps; the side is round
    }
    // Profiles of different shapes cannot be ruled corner to corner.
    TessellatedModel const unlike =
        extract(std::string(productWithItem20) + "#20=IFCEXTRUDEDAREASOLIDTAPERED(#21,$,#23,1000.,#22);\n"
                                                 "#21=IFCCIRCLEPROFILEDEF(.AREA.,$,$,200.);\n"
                                                 "#22=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,100.,100.);\n"
                                                 "#23=IFCDIRECTION((0.,0.,1.));\n");
    // The whole product is dropped, and the message names the solid #20 rather than either
    // profile.
    EXPECT_TRUE(unlike.products.empty());
    EXPECT_TRUE(hasDiagnostic(unlike, 20, "do not match"));
}

} // namespace
} // namespace zet::ifc::test

namespace zet::ifc::test {
namespace {

TEST(ExtrudedAreaSolid, RoundSidesAreCutAlikeInAnyLengthUnit)
{
    // The same column, radius 100 mm, in a millimetre and in a metre file: the chord rule works in metres.
    auto const faces = [](char const* prefix, char const* radius, char const* depth) {
        // Radius and depth are written in the file's own unit, so the caller has to scale them
        // together with the prefix.
        std::string const data =
            std::string("#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'project',$,$,$,$,$,#2);\n#2=IFCUNITASSIGNMENT((#3));\n"
                        "#3=IFCSIUNIT(*,.LENGTHUNIT.,") +
            prefix +
            ",.METRE.);\n#90=IFCLOCALPLACEMENT($,#91);\n#91=IFCAXIS2PLACEMENT3D(#92,$,$);\n"
            "#92=IFCCARTESIANPOINT((0.,0.,0.));\n#93=IFCDIRECTION((0.,0.,1.));\n"
            "#20=IFCEXTRUDEDAREASOLID(#21,$,#93," +
            depth + ");\n#21=IFCCIRCLEPROFILEDEF(.AREA.,$,$," + radius +
            ");\n"
            "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
            "#12=IFCCOLUMN('2XQ$n5SLP5MBLyL442paFx',$,'column',$,$,#90,#11,$,$);\n";
        // Default options are used here, unlike evenlyCut() above: a fixed number of segments
        // would agree in both units whatever the chord rule did.
        TessellatedModel const model = extractTessellatedModel(parseStepText(ifcText(data)));
        std::size_t count = 0;
        // The round side and the caps may lie in different face sets, so all sets are summed.
        for (FaceSetGeometry const& g : model.geometries) {
            count += g.faces.faceCount();
        }
        return count;
    };
    std::size_t const millimetres = faces(".MILLI.", "100.", "3000.");
    // A prefix of $ leaves plain metres, so 0.1 and 3 are the same 100 mm and 3000 mm.
    EXPECT_EQ(millimetres, faces("$", "0.1", "3."));
    // 64 sides and 2 caps make 66, the largest count that passes.
    EXPECT_LT(millimetres, 64u + 3u); // no more than the rule's most segments, plus the caps
}

} // namespace
} // namespace zet::ifc::test
