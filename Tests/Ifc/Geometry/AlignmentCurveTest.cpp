#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/Alignment/AlignmentCurvePrivate.h"
#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace zet::ifc::test {
namespace {

using geometry::AlignmentCurve;
using geometry::AlignmentCurves;
using geometry::CurveFrame;

// A horizontal layout of a line, a clothoid into a right-hand arc of radius 500 and the arc, each segment placed
// where the previous one ends, and a gradient curve over it (a falling grade, a sag arc, a rising grade).
constexpr std::string_view layout =
    "#1=IFCCARTESIANPOINT((0.,0.));\n#2=IFCDIRECTION((1.,0.));\n#3=IFCAXIS2PLACEMENT2D(#1,#2);\n"
    "#4=IFCVECTOR(#2,1.);\n#5=IFCLINE(#1,#4);\n"
    "#10=IFCCURVESEGMENT(.CONTINUOUS.,#3,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(400.),#5);\n"
    "#11=IFCCARTESIANPOINT((400.,0.));\n#12=IFCAXIS2PLACEMENT2D(#11,#2);\n#13=IFCCLOTHOID(#3,-273.861278752584);\n"
    "#14=IFCCURVESEGMENT(.CONTINUOUS.,#12,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(150.),#13);\n"
    "#15=IFCCARTESIANPOINT((549.662851380011,-7.48795505445));\n"
    "#16=IFCDIRECTION((9.88771077936042E-1,-1.49438132473604E-1));\n#17=IFCAXIS2PLACEMENT2D(#15,#16);\n"
    "#18=IFCCIRCLE(#3,500.000000000002);\n"
    "#19=IFCCURVESEGMENT(.CONTINUOUS.,#17,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(-400.),#18);\n"
    "#20=IFCCOMPOSITECURVE((#10,#14,#19),.F.);\n"
    "#30=IFCCARTESIANPOINT((0.,150.));\n#31=IFCDIRECTION((9.99999500000375E-1,-9.99999499995919E-4));\n"
    "#32=IFCAXIS2PLACEMENT2D(#30,#31);\n"
    "#33=IFCCURVESEGMENT(.CONTINUOUS.,#32,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(450.000218741065),#5);\n"
    "#34=IFCCARTESIANPOINT((449.999993741124,149.550000006261));\n#35=IFCAXIS2PLACEMENT2D(#34,#31);\n"
    "#36=IFCCIRCLE(#3,69230.7996321627);\n"
    "#37=IFCCURVESEGMENT(.CONTINUOUS.,#35,IFCLENGTHMEASURE(326173.226503),IFCLENGTHMEASURE(100.00001881),#36);\n"
    "#38=IFCCARTESIANPOINT((550.,149.522222225005));\n#39=IFCDIRECTION((9.99999901234583E-1,4.44444400554072E-4));\n"
    "#40=IFCAXIS2PLACEMENT2D(#38,#39);\n"
    "#41=IFCCURVESEGMENT(.CONTINUOUS.,#40,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(400.000039506171),#5);\n"
    "#42=IFCGRADIENTCURVE((#33,#37,#41),.F.,#20,$);\n";

struct Curves {
    StepFile file;
    std::vector<Diagnostic> diagnostics;
    ExtractContext context;
    PlacementResolver placements;
    AlignmentCurves curves;

    explicit Curves(std::string_view data)
        : file(parseStepText(ifcText(data, "IFC4X3_ADD2"))), context(file, diagnostics), placements(context),
          curves(context, placements)
    {}
    AlignmentCurve const* curve(std::uint64_t id) { return curves.curve(*file.find(id)); }
};

void expectNear(Vector3 const& a, Vector3 const& b, double tolerance)
{
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(a[k], b[k], tolerance) << "coordinate " << k;
    }
}

TEST(AlignmentCurve, SegmentsJoinWhereTheFileSaysAndKeepTheirDirection)
{
    Curves c(layout);
    AlignmentCurve const* horizontal = c.curve(20);
    ASSERT_NE(horizontal, nullptr);
    EXPECT_NEAR(horizontal->length(), 950, 1e-9);
    // The clothoid's end (turning right to radius 500) is where the arc's placement starts, along its direction.
    CurveFrame const joint = horizontal->at(550);
    expectNear(joint.position, {549.662851380011, -7.48795505445, 0}, 1e-6);
    expectNear(joint.tangent, {9.88771077936042E-1, -1.49438132473604E-1, 0}, 1e-9);
    // On both sides of every joint the curve is continuous in position and direction.
    for (double const d : {400.0, 550.0}) {
        CurveFrame const before = horizontal->at(d - 1e-7);
        CurveFrame const after = horizontal->at(d + 1e-7);
        expectNear(before.position, after.position, 1e-6);
        expectNear(before.tangent, after.tangent, 1e-6);
    }
    // The arc of radius 500 run backwards turns right by 400 / 500 rad: its end against its closed form.
    double const heading = std::atan2(-1.49438132473604E-1, 9.88771077936042E-1) - 400.0 / 500.0;
    CurveFrame const end = horizontal->at(950);
    EXPECT_NEAR(std::atan2(end.tangent[1], end.tangent[0]), heading, 1e-9);
    Vector3 const centre{549.662851380011 + 500 * std::sin(heading + 0.8),
                         -7.48795505445 - 500 * std::cos(heading + 0.8), 0};
    EXPECT_NEAR(std::hypot(end.position[0] - centre[0], end.position[1] - centre[1]), 500, 1e-6);
}

TEST(AlignmentCurve, ClothoidAgainstItsFresnelIntegrals)
{
    // x(s) = ∫ cos(t² / 2A²), y(s) = -∫ sin(t² / 2A²) for A < 0; series of the Fresnel integrals to many terms.
    Curves c(layout);
    AlignmentCurve const* horizontal = c.curve(20);
    ASSERT_NE(horizontal, nullptr);
    double const a = 273.861278752584;
    for (double const s : {50.0, 150.0}) {
        double x = 0;
        double y = 0;
        // ∫₀ˢ cos(t²/(2a²)) dt = Σ (-1)^n s^(4n+1) / ((2a²)^(2n) (2n)! (4n+1)), sin likewise with 4n+3 and (2n+1)!.
        double const k = 1 / (2 * a * a);
        double term = s;
        for (int n = 0; n < 20; ++n) {
            x += term / (4 * n + 1);
            double const next = term * k * s * s / (2 * n + 1);
            y += next / (4 * n + 3);
            term = -next * k * s * s / (2 * n + 2);
        }
        CurveFrame const f = horizontal->at(400 + s);
        EXPECT_NEAR(f.position[0], 400 + x, 1e-7) << s;
        EXPECT_NEAR(f.position[1], -y, 1e-7) << s;
        EXPECT_NEAR(std::atan2(f.tangent[1], f.tangent[0]), -s * s / (2 * a * a), 1e-10) << s;
    }
}

TEST(AlignmentCurve, GradientCurveGivesHeightsAndUpAlongTheStation)
{
    Curves c(layout);
    AlignmentCurve const* gradient = c.curve(42);
    ASSERT_NE(gradient, nullptr) << (c.diagnostics.empty() ? "" : c.diagnostics[0].message);
    CurveFrame const start = gradient->at(0);
    expectNear(start.position, {0, 0, 150}, 1e-9);
    expectNear(start.tangent, {0.999999500000375, 0, -0.000999999499995919}, 1e-9);
    expectNear(start.up, {0.000999999499995919, 0, 0.999999500000375}, 1e-9);
    EXPECT_NEAR(gradient->at(200).position[2], 150 - 0.2, 1e-6);
    // Vertical joints: heights continuous; the sag arc turns the grade from falling to rising.
    EXPECT_NEAR(gradient->at(450 - 1e-6).position[2], gradient->at(450 + 1e-6).position[2], 1e-6);
    EXPECT_NEAR(gradient->at(550).position[2], 149.522222225005, 1e-5);
    EXPECT_GT(gradient->at(700).tangent[2], 0);
}

TEST(AlignmentCurve, StationsFollowCurvature)
{
    Curves c(layout);
    AlignmentCurve const* horizontal = c.curve(20);
    ASSERT_NE(horizontal, nullptr);
    auto const rule = [](double radius) { return math::CurveDiscretization().numberOfCircleSegments(radius); };
    EXPECT_EQ(horizontal->stations(0, 400, rule).size(), 2u); // a straight run: two stations
    EXPECT_GT(horizontal->stations(550, 950, rule).size(), 10u);
}

TEST(AlignmentCurve, LinearPlacementFollowsTheCurveAndItsOffsets)
{
    std::string const data = std::string(layout) +
                             "#50=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(200.),2.,3.,$,#42);\n"
                             "#51=IFCAXIS2PLACEMENTLINEAR(#50,$,$);\n#52=IFCLINEARPLACEMENT($,#51,$);\n"
                             "#53=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(5000.),$,$,$,#42);\n"
                             "#54=IFCAXIS2PLACEMENTLINEAR(#53,$,$);\n#55=IFCLINEARPLACEMENT($,#54,$);\n"
                             "#60=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                             "#61=IFCTRIANGULATEDFACESET(#60,$,$,((1,2,3)),$);\n"
                             "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#61));\n"
                             "#63=IFCPRODUCTDEFINITIONSHAPE($,$,(#62));\n"
                             "#64=IFCBUILDINGELEMENTPROXY('0p5K1mcNnERfYZs0eeYPWx',$,'sleeper',$,$,#52,#63,$,$);\n"
                             "#65=IFCBUILDINGELEMENTPROXY('1p5K1mcNnERfYZs0eeYPWx',$,'beyond',$,$,#55,#63,$,$);\n";
    TessellatedModel const model = extractTessellatedModel(parseStepText(ifcText(data, "IFC4X3_ADD2")));
    ASSERT_EQ(model.products.size(), 2u);
    Transform const& t = model.products[0].items[0].transform;
    // 2 to the left (+y on this straight, falling run) and 3 up, square to the grade.
    double const grade = -0.000999999499995919 / 0.999999500000375;
    EXPECT_NEAR(t[9], 200 - 3 * grade / std::sqrt(1 + grade * grade), 1e-6);
    EXPECT_NEAR(t[10], 2, 1e-9);
    EXPECT_NEAR(t[11], 150 + 200 * grade + 3 / std::sqrt(1 + grade * grade), 1e-6);
    EXPECT_TRUE(hasDiagnostic(model, 55, "outside the curve"));
    Curves c(layout);
    EXPECT_NEAR(model.products[1].items[0].transform[9], c.curve(42)->at(950).position[0], 1e-6);
}

} // namespace
} // namespace zet::ifc::test

namespace zet::ifc::test {
namespace {

TEST(GridPlacement, PlacesAtTheIntersectionOfOffsetAxesInTheGridsCoordinates)
{
    // Axes A (along y at x = 0) and 1 (along x at y = 0) of a grid placed at (1000, 2000, 0); the column sits 500
    // to the left of A's direction (-x) and 300 to the left of 1's (+y), 100 up. IFC4X3 put PlacementRelTo first.
    for (auto const& [schema, placement] :
         {std::pair{"IFC4X3_ADD2", "IFCGRIDPLACEMENT($,#42,$)"}, std::pair{"IFC4", "IFCGRIDPLACEMENT(#42,$)"},
          std::pair{"IFC2X3", "IFCGRIDPLACEMENT(#42,$)"}}) {
        SCOPED_TRACE(schema);
        TessellatedModel const model = extractAs(
            schema,
            "#30=IFCCARTESIANPOINT((0.,-5000.));\n#31=IFCCARTESIANPOINT((0.,5000.));\n#32=IFCPOLYLINE((#30,#31));\n"
            "#33=IFCCARTESIANPOINT((-5000.,0.));\n#34=IFCCARTESIANPOINT((5000.,0.));\n#35=IFCPOLYLINE((#33,#34));\n"
            "#36=IFCGRIDAXIS('A',#32,.T.);\n#37=IFCGRIDAXIS('1',#35,.T.);\n"
            "#38=IFCCARTESIANPOINT((1000.,2000.,0.));\n#39=IFCAXIS2PLACEMENT3D(#38,$,$);\n"
            "#40=IFCLOCALPLACEMENT($,#39);\n"
            "#41=IFCGRID('3XQ$n5SLP5MBLyL442paFx',$,'grid',$,$,#40,$,(#36),(#37),$,$);\n"
            "#42=IFCVIRTUALGRIDINTERSECTION((#36,#37),(500.,300.,100.));\n#43=" +
                std::string(placement) +
                ";\n"
                "#50=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                "#51=IFCTRIANGULATEDFACESET(#50,$,$,((1,2,3)),$);\n"
                "#52=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#51));\n#53=IFCPRODUCTDEFINITIONSHAPE($,$,(#52));"
                "\n"
                "#54=IFCCOLUMN('0p5K1mcNnERfYZs0eeYPWx',$,'column',$,$,#43,#53,$,$);\n");
        ASSERT_EQ(model.products.size(), 1u);
        Transform const& t = model.products[0].items[0].transform;
        EXPECT_NEAR(t[9], 1000 - 500, 1e-9);
        EXPECT_NEAR(t[10], 2000 + 300, 1e-9);
        EXPECT_NEAR(t[11], 100, 1e-9);
    }
}

TEST(LinearPlacement, SampleReferentMatchesItsCartesianPosition)
{
    std::filesystem::path const file =
        std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry" / "sectioned-solid-horizontal.ifc";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "sample not found: " << file;
    }
    StepFile const step = readStepFile(file);
    std::vector<Diagnostic> diagnostics;
    ExtractContext const context(step, diagnostics);
    PlacementResolver placements(context);
    std::vector<FaceSetGeometry> geometries;
    geometry::GeometryReader reader(context, placements, geometries);
    // The referent's linear placement at distance 0 of the gradient curve: its CartesianPosition (#3007) says
    // (0, 0, 150) with the grade's tangent as x and the square up as z.
    std::optional<Transform> const t = reader.placementOf(*step.find(3003));
    ASSERT_TRUE(t);
    expectNear({(*t)[9], (*t)[10], (*t)[11]}, {0, 0, 150}, 1e-9);
    expectNear({(*t)[0], (*t)[1], (*t)[2]}, {0.999999500000375, 0, -0.000999999499995919}, 1e-9);
    expectNear({(*t)[6], (*t)[7], (*t)[8]}, {0.000999999499995919, 0, 0.999999500000375}, 1e-9);
    EXPECT_TRUE(diagnostics.empty()) << diagnostics[0].message;
}

} // namespace
} // namespace zet::ifc::test
