#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>

namespace zet::ifc::test {
namespace {

constexpr double pi = std::numbers::pi;

// A wall at #90 whose body is the revolved solid #20 of profile #21 about the axis through #31 along #32.
std::string revolved(std::string_view profile, std::string_view axisDirection, std::string_view angle)
{
    return "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n"
           "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
           "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n"
           "#20=IFCREVOLVEDAREASOLID(#21,$,#30," +
           std::string(angle) + ");\n" + std::string(profile) +
           "#30=IFCAXIS1PLACEMENT(#31,#32);\n#31=IFCCARTESIANPOINT((0.,0.,0.));\n#32=IFCDIRECTION(" +
           std::string(axisDirection) + ");\n";
}

// A 200 × 100 rectangle centred on (x, y).
std::string rectangleAt(double x, double y, double xDim = 200)
{
    return "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,#22," + std::to_string(xDim) +
           ",100.);\n#22=IFCAXIS2PLACEMENT2D(#23,$);\n#23=IFCCARTESIANPOINT((" + std::to_string(x) + "," +
           std::to_string(y) + "));\n";
}

// The right triangle (0, 0), (300, 0), (0, 300): its edge x = 0 lies on the y axis.
constexpr std::string_view triangleOnTheAxis =
    "#21=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#24);\n#24=IFCPOLYLINE((#25,#26,#27,#25));\n"
    "#25=IFCCARTESIANPOINT((0.,0.));\n#26=IFCCARTESIANPOINT((300.,0.));\n#27=IFCCARTESIANPOINT((0.,300.));\n";

// `data` with its IfcAxis1Placement #30 made an IfcAxis2Placement3D.
std::string withAxisPlacement3D(std::string data)
{
    std::string_view const axis = "IFCAXIS1PLACEMENT(#31,#32)";
    return data.replace(data.find(axis), axis.size(), "IFCAXIS2PLACEMENT3D(#31,#32,$)");
}

// A circle of radius 100 and a 200 × 100 rectangle with walls of 10, centred on (500, 0).
std::string const circleAt500 = "#21=IFCCIRCLEPROFILEDEF(.AREA.,$,#22,100.);\n#22=IFCAXIS2PLACEMENT2D(#23,$);\n"
                                "#23=IFCCARTESIANPOINT((500.,0.));\n";
std::string const hollowAt500 = "#21=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#22,200.,100.,10.,$,$);\n"
                                "#22=IFCAXIS2PLACEMENT2D(#23,$);\n#23=IFCCARTESIANPOINT((500.,0.));\n";

ExtractOptions segments(std::uint64_t n)
{
    ExtractOptions options;
    options.geometry.discretization = math::CurveDiscretization::fixed(n);
    return options;
}

TEST(RevolvedAreaSolid, VolumeIsPappusOverTheInscribedRingsClosedAndOutward)
{
    // Revolving in m equal steps of δ sweeps area A at mean distance ρ from the axis into m·sin δ·A·ρ, which tends
    // to Pappus' A·ρ·|angle| as δ shrinks. 16 segments per full turn.
    struct Case {
        char const* what;
        std::string profile;
        char const* axis;
        char const* angle;
        double area;
        double distance;
        std::uint32_t steps;
        std::size_t flatFaces; // the two caps of a partial turn, none for a full one
    };
    for (Case const& c : {
             Case{"full turn", rectangleAt(500, 0), "(0.,1.,0.)", "6.283185307179586", 20000, 500, 16, 0},
             Case{"quarter turn", rectangleAt(500, 0), "(0.,1.,0.)", "1.5707963267948966", 20000, 500, 4, 2},
             Case{"backwards", rectangleAt(500, 0), "(0.,1.,0.)", "-1.5707963267948966", 20000, 500, 4, 2},
             Case{"profile on the other side", rectangleAt(-500, 0), "(0.,1.,0.)", "1.5707963267948966", 20000, 500, 4,
                  2},
             Case{"axis along x", rectangleAt(0, 500), "(1.,0.,0.)", "3.141592653589793", 20000, 500, 8, 2},
             Case{"reversed axis, other side", rectangleAt(0, -500), "(-1.,0.,0.)", "3.141592653589793", 20000, 500, 8,
                  2},
             Case{"touching the axis: a cylinder", rectangleAt(200, 0, 400), "(0.,1.,0.)", "6.283185307179586", 40000,
                  200, 16, 0},
             Case{"an edge on the axis: a cone", std::string(triangleOnTheAxis), "(0.,1.,0.)", "6.283185307179586",
                  45000, 100, 16, 0},
             Case{"an edge on the axis, partial", std::string(triangleOnTheAxis), "(0.,1.,0.)", "-2.", 45000, 100, 6,
                  2},
             Case{"over a full turn: one", rectangleAt(500, 0), "(0.,1.,0.)", "7.", 20000, 500, 16, 0},
             Case{"a circle: a torus", circleAt500, "(0.,1.,0.)", "6.283185307179586",
                  8 * 100 * 100 * std::sin(2 * pi / 16), 500, 16, 0},
             Case{"a hollow rectangle: caps with holes", hollowAt500, "(0.,1.,0.)", "1.5707963267948966",
                  200 * 100 - 180 * 80, 500, 4, 2},
         }) {
        SCOPED_TRACE(c.what);
        TessellatedModel const model = extract(revolved(c.profile, c.axis, c.angle), segments(16));
        ASSERT_EQ(model.products.size(), 1u);
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_TRUE(edgesPairUp(mesh));
        double const sweep = std::min(std::abs(std::stod(c.angle)), 2 * pi);
        double const expected = c.steps * std::sin(sweep / c.steps) * c.area * c.distance;
        EXPECT_NEAR(geometry::signedVolume(mesh), expected, expected * 1e-9);
        EXPECT_EQ(flatFaceCount(model), c.flatFaces);
    }
}

TEST(RevolvedAreaSolid, TurnsByTheRightHandRuleAboutTheAxis)
{
    // A quarter turn of the rectangle at x = 500 about +y carries it from +x towards -z.
    TessellatedModel const model = extract(revolved(rectangleAt(500, 0), "(0.,1.,0.)", "1.5707963267948966"));
    auto const [low, high] = extentOf(placedMesh(model));
    EXPECT_NEAR(low[2], -600, 1e-6);
    EXPECT_NEAR(high[2], 0, 1e-6);
    EXPECT_NEAR(low[0], 0, 1e-6);
    EXPECT_NEAR(high[0], 600, 1e-6);
}

TEST(RevolvedAreaSolid, ReadsTheAngleInTheFilesPlaneAngleUnit)
{
    // A quarter turn, once as 90 in a file that measures plane angles in degrees, once as π/2 in radians.
    for (auto const& [unit, angle] :
         {std::pair{
              "#4=IFCCONVERSIONBASEDUNIT(#5,.PLANEANGLEUNIT.,'degree',#6);\n#5=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);"
              "\n#6=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#7);\n"
              "#7=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n",
              "90."},
          std::pair{"#4=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n", "1.5707963267948966"}}) {
        SCOPED_TRACE(angle);
        std::string text =
            std::string(projectInMillimetres) + unit + revolved(rectangleAt(500, 0), "(0.,1.,0.)", angle);
        text.replace(text.find("(#3)"), 4, "(#3,#4)");
        TessellatedModel const model = extractTessellatedModel(parseStepText(ifcText(text)), segments(16));
        double const expected = 4 * std::sin(pi / 8) * 20000 * 500;
        EXPECT_NEAR(geometry::signedVolume(placedMesh(model)), expected, expected * 1e-9);
    }
}

TEST(RevolvedAreaSolid, RingsFollowTheChordRuleForTheLargestRadius)
{
    // Rings whose chords stay within d of the largest radius R lose at most about 4/3·d/R of the volume: d is the
    // default 2 mm in this millimetre file; the plain rule asks for 0.005 mm but stops at 256 rings, within 0.05 mm.
    double const pappus = 20000 * 500 * 2 * pi;
    for (auto const& [options, loss] :
         {std::pair{ExtractOptions{}, 4. / 3 * 2 / 600}, std::pair{finelyCut(), 4. / 3 * 0.05 / 600}}) {
        SCOPED_TRACE(loss);
        TessellatedModel const model =
            extract(revolved(rectangleAt(500, 0), "(0.,1.,0.)", "6.283185307179586"), options);
        double const volume = geometry::signedVolume(placedMesh(model));
        EXPECT_LT(volume, pappus);
        EXPECT_GT(volume, pappus * (1 - loss));
        EXPECT_LT(volume, pappus * (1 - loss / 20)); // and not much finer than asked
    }
}

// `revolved` made tapered: its end profile #26, a rectangle of xDim × yDim centred on (x, y).
std::string tapered(std::string data, double x, double y, double xDim, double yDim)
{
    std::string_view const solid = "#20=IFCREVOLVEDAREASOLID(";
    std::size_t const at = data.find(solid);
    data.replace(at, solid.size(), "#20=IFCREVOLVEDAREASOLIDTAPERED(");
    data.insert(data.find(");", at), ",#26");
    return data + "#26=IFCRECTANGLEPROFILEDEF(.AREA.,$,#27," + std::to_string(xDim) + "," + std::to_string(yDim) +
           ");\n#27=IFCAXIS2PLACEMENT2D(#28,$);\n#28=IFCCARTESIANPOINT((" + std::to_string(x) + "," +
           std::to_string(y) + "));\n";
}

TEST(RevolvedAreaSolid, TaperedTheProfileBlendsLinearlyFromStartToEnd)
{
    // Corners move linearly with the angle in the revolution's cylindrical coordinates: at a share τ of the turn the
    // rectangle spans w(τ) across the axis and h(τ) along it, centred ρ(τ) from it, each linear in τ. Pappus over the
    // slices gives V = angle · ∫ w·h·ρ dτ, a cubic in τ that Simpson's rule integrates exactly.
    struct Case {
        char const* what;
        double rho0, w0, h0, rho1, w1, h1; // start and end: centre's distance from the axis, width, height
        char const* angle;
    };
    for (Case const& c : {
             Case{"a quarter turn, narrowing and growing", 500, 200, 100, 400, 100, 200, "1.5707963267948966"},
             Case{"backwards, moving along the axis too", 500, 200, 100, 700, 300, 50, "-1.5707963267948966"},
             Case{"a full turn keeps both caps", 500, 200, 100, 300, 200, 100, "6.283185307179586"},
         }) {
        SCOPED_TRACE(c.what);
        std::string const data =
            tapered(revolved(rectangleAt(c.rho0, 0, c.w0), "(0.,1.,0.)", c.angle), c.rho1, 80, c.w1, c.h1);
        std::string const withHeight = [&] {
            std::string d = data;
            std::string_view const start = ",100.);\n#22=";
            d.replace(d.find(start), start.size(), "," + std::to_string(c.h0) + ");\n#22=");
            return d;
        }();
        TessellatedModel const model = extract(withHeight, segments(4096));
        ASSERT_EQ(model.products.size(), 1U);
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_TRUE(edgesPairUp(mesh));
        EXPECT_EQ(flatFaceCount(model), 2U);
        auto const moment = [&](double t) {
            return (c.w0 + (c.w1 - c.w0) * t) * (c.h0 + (c.h1 - c.h0) * t) * (c.rho0 + (c.rho1 - c.rho0) * t);
        };
        double const expected = std::abs(std::stod(c.angle)) * (moment(0) + 4 * moment(0.5) + moment(1)) / 6;
        // The side quads twist as the corners move, and split along one diagonal they miss the ruled surface by
        // an amount of the first order in the step: some 1e-4 of the volume at 4096 steps per turn, against the
        // percents that a profile blended wrongly (or not at all) would be off.
        EXPECT_NEAR(geometry::signedVolume(mesh), expected, expected * 1.5e-4);
    }
}

TEST(RevolvedAreaSolid, TaperedProfilesMustCorrespond)
{
    std::string data = tapered(revolved(rectangleAt(500, 0), "(0.,1.,0.)", "1."), 500, 0, 100, 100);
    data.replace(data.find("#26=IFCRECTANGLEPROFILEDEF(.AREA.,$,#27,100.000000,100.000000)"),
                 std::string("#26=IFCRECTANGLEPROFILEDEF(.AREA.,$,#27,100.000000,100.000000)").size(),
                 "#26=IFCCIRCLEPROFILEDEF(.AREA.,$,#27,50.)");
    TessellatedModel const model = extract(data);
    EXPECT_TRUE(model.products.empty());
    EXPECT_TRUE(hasDiagnostic(model, 20, "do not match the start profile's"));
    EXPECT_TRUE(model.skippedItemTypes.empty() || model.skippedItemTypes[0].first == "IFCREVOLVEDAREASOLIDTAPERED");
}

TEST(RevolvedAreaSolid, LeavesOutWhatCannotBeRevolvedAndSaysWhy)
{
    struct Case {
        std::string data;
        std::uint64_t entity;
        char const* message;
    };
    for (Case const& c : {
             Case{revolved(rectangleAt(50, 0), "(0.,1.,0.)", "1."), 20, "both sides of the axis"},
             Case{revolved(rectangleAt(500, 0), "(0.,1.,0.)", "0."), 20, "Angle"},
             Case{revolved(rectangleAt(500, 0), "(0.,0.,1.)", "1."), 20, "does not lie in the profile's plane"},
             Case{withAxisPlacement3D(revolved(rectangleAt(500, 0), "(0.,1.,0.)", "1.")), 20,
                  "not an IfcAxis1Placement"},
         }) {
        SCOPED_TRACE(c.message);
        TessellatedModel const model = extract(c.data);
        EXPECT_TRUE(model.products.empty());
        EXPECT_TRUE(hasDiagnostic(model, c.entity, c.message));
        EXPECT_TRUE(hasDiagnostic(model, 20, "not drawn"));
    }
}

} // namespace
} // namespace zet::ifc::test
