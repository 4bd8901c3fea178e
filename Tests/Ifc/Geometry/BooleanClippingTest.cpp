/*
 * Builds small IFC texts in which a wall's body is a boolean result, extracts them and compares
 * the volume of the resulting mesh with one worked out by hand. Each test writes item #20 and the
 * operands special to it. withOperands puts the wall and two ready-made extrusions in front, and
 * draw turns the whole text into a model and one placed mesh. expectClosedVolume then judges
 * results that must be free of diagnostics, while tests that expect a complaint look at the
 * diagnostics themselves. All instances share one id space, so a test's own ids must stay clear of
 * #10 to #12, #30 to #34, #40 to #43 and #90 to #92.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

// A wall placed at #90 whose body is the item #20; the box #30 = [0, 1000]^3 and the wall #40 = [0, 4000] x [0, 200]
// x [0, 3000] as extrusions for operands.
std::string withOperands(std::string const& instances)
{
    // The shape representation refers to #20, which the caller's instances must define. A
    // rectangle profile is centred on its position, so the centre (500, 500) with sides of 1000
    // gives x and y in [0, 1000], and (2000, 100) with 4000 x 200 gives the wall's plan starting
    // at the origin.
    return "#10=IFCSHAPEREPRESENTATION($,'Body','Clipping',(#20));\n"
           "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
           "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n"
           "#30=IFCEXTRUDEDAREASOLID(#31,#91,#34,1000.);\n"
           "#31=IFCRECTANGLEPROFILEDEF(.AREA.,$,#32,1000.,1000.);\n"
           "#32=IFCAXIS2PLACEMENT2D(#33,$);\n"
           "#33=IFCCARTESIANPOINT((500.,500.));\n"
           "#34=IFCDIRECTION((0.,0.,1.));\n"
           "#40=IFCEXTRUDEDAREASOLID(#41,#91,#34,3000.);\n"
           "#41=IFCRECTANGLEPROFILEDEF(.AREA.,$,#42,4000.,200.);\n"
           "#42=IFCAXIS2PLACEMENT2D(#43,$);\n"
           "#43=IFCCARTESIANPOINT((2000.,100.));\n" +
           instances;
}

// An IfcHalfSpaceSolid #id bounded by the plane through `point` with normal `normal` (ids id .. id + 4).
std::string halfSpace(int id, char const* point, char const* normal, bool agreement,
                      char const* type = "IFCHALFSPACESOLID", std::string const& more = "")
{
    // Ids count up from the half space itself: id 50 gives plane #51, placement #52, point #53 and
    // normal #54. Text in `more` lands right after the agreement flag, where the subtypes have
    // their further attributes, so it must bring its own leading comma, as in ",#70".
    auto const ref = [&](int k) { return "#" + std::to_string(id + k); };
    return ref(0) + "=" + type + "(" + ref(1) + (agreement ? ",.T." : ",.F.") + more + ");\n" + ref(1) + "=IFCPLANE(" +
           ref(2) + ");\n" + ref(2) + "=IFCAXIS2PLACEMENT3D(" + ref(3) + "," + ref(4) + ",$);\n" + ref(3) +
           "=IFCCARTESIANPOINT(" + point + ");\n" + ref(4) + "=IFCDIRECTION(" + normal + ");\n";
}

// Keeps the model beside its mesh, because the checks need the diagnostics as well as the
// geometry.
struct Drawn {
    TessellatedModel model;
    geometry::Mesh mesh;
};

Drawn draw(std::string const& instances)
{
    Drawn d{extract(withOperands(instances)), {}};
    d.mesh = placedMesh(d.model);
    return d;
}

// The volume is signed, so a mesh with its faces turned inward fails even if its size is right.
// The tolerance is relative: 300e6 may be off by 0.3. Reading diagnostics[0] is no risk with an
// empty list, since the streamed message is evaluated only when the expectation fails.
void expectClosedVolume(Drawn const& d, double volume)
{
    EXPECT_TRUE(d.model.diagnostics.empty()) << d.model.diagnostics[0].toString();
    EXPECT_TRUE(d.mesh.closed);
    EXPECT_TRUE(geometry::edgesPairUp(d.mesh));
    EXPECT_NEAR(geometry::signedVolume(d.mesh), volume, volume * 1e-9);
}

TEST(BooleanClipping, AHalfSpaceTakesOffTheSideItsAgreementFlagNames)
{
    struct Case {
        char const* name;
        char const* point;
        char const* normal;
        bool agreement; // true: the material lies where the normal points away from
        double volume;
    };
    // The plane x + 2z = 1200 keeps, below it, the area integral of (1200 - x) / 2 over x in [0, 1000] per unit of y.
    double const below = (1200. * 1000. - 1000. * 1000. / 2.) / 2. * 1000.;
    // The slanted plane falls from z = 600 at x = 0 to z = 100 at x = 1000. It never leaves the
    // box through its top or bottom, so the integral needs no limits on z and `below` comes to
    // 350e6. The last plane misses the box, which must then come out whole and without a
    // diagnostic.
    for (Case const c : {Case{"level, above removed", "(0.,0.,300.)", "(0.,0.,1.)", false, 300e6},
                         Case{"level, below removed", "(0.,0.,300.)", "(0.,0.,1.)", true, 700e6},
                         Case{"slanted, above removed", "(0.,0.,600.)", "(1.,0.,2.)", false, below},
                         Case{"slanted, below removed", "(0.,0.,600.)", "(1.,0.,2.)", true, 1e9 - below},
                         Case{"above the box, above removed", "(0.,0.,2000.)", "(0.,0.,1.)", false, 1e9}}) {
        SCOPED_TRACE(c.name);
        // The clipping result is a subtype of the boolean result, so both names must give the same
        // solid for the same operands.
        for (char const* type : {"IFCBOOLEANCLIPPINGRESULT", "IFCBOOLEANRESULT"}) {
            expectClosedVolume(draw(std::string("#20=") + type + "(.DIFFERENCE.,#30,#50);\n" +
                                    halfSpace(50, c.point, c.normal, c.agreement)),
                               c.volume);
        }
    }
}

// With the flag true the material lies below z = 2000 and contains the whole box. The product is
// then expected to be absent from the model, with the diagnostic attached to the boolean #20.
TEST(BooleanClipping, ClippingThatRemovesEverythingDrawsNothingAndSaysSo)
{
    Drawn const d = draw("#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#30,#50);\n" +
                         halfSpace(50, "(0.,0.,2000.)", "(0.,0.,1.)", true));
    EXPECT_TRUE(d.model.products.empty());
    EXPECT_TRUE(hasDiagnostic(d.model, 20, "leaves nothing"));
}

// #21 is the first operand of #20, so its cut comes first and the expected rest is 240e6. The
// bounding box has edges of only 10: if it limited the second cut, at most 1000 would be taken
// away and the volume would be far off.
TEST(BooleanClipping, NestedClippingsCutInTurnAndABoxedHalfSpaceIsAHalfSpace)
{
    // z > 800 off, then x > 300: 1000 (y) x 800 (z) x 300 (x).
    expectClosedVolume(draw("#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#21,#60);\n"
                            "#21=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#30,#50);\n" +
                            halfSpace(50, "(0.,0.,800.)", "(0.,0.,1.)", false) +
                            halfSpace(60, "(300.,0.,0.)", "(1.,0.,0.)", false, "IFCBOXEDHALFSPACE", ",#70") +
                            "#70=IFCBOUNDINGBOX(#92,10.,10.,10.);\n"),
                       1000. * 800. * 300.);
}

// An IfcPolyline #id through the corners of the plan, closed by repeating the first (ids id .. id + n).
std::string polyline(int id, std::vector<std::array<double, 2>> const& corners)
{
    // Every reference in `points` ends in a comma, so the first corner's id can be appended
    // directly to close the ring. Four corners at id 70 give (#71,#72,#73,#74,#71). std::to_string
    // writes a decimal point even for whole numbers, which a STEP real requires.
    std::string points;
    std::string text;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        int const point = id + 1 + static_cast<int>(k);
        points += "#" + std::to_string(point) + ",";
        text += "#" + std::to_string(point) + "=IFCCARTESIANPOINT((" + std::to_string(corners[k][0]) + "," +
                std::to_string(corners[k][1]) + "));\n";
    }
    return "#" + std::to_string(id) + "=IFCPOLYLINE((" + points + "#" + std::to_string(id + 1) + "));\n" + text;
}

// The depth cut off at x is 3000 - (2000 + x / 4) = 1000 - x / 4, which reaches zero just at the
// wall's far end; `taken` is its integral times the thickness. For the first half that is 200 *
// (2000000 - 500000) = 300e6 out of the wall's 2400e6.
TEST(BooleanClipping, APolygonalBoundedHalfSpaceCutsTheWallOnlyWithinItsPolygon)
{
    // The roof plane z = 2000 + x / 4 above the wall [0, 4000] x [0, 200] x [0, 3000], within a polygon of the plan;
    // above the plane is cut off. Over x in [a, b] and a thickness t it takes t * (1000 (b - a) - (b^2 - a^2) / 8).
    auto const taken = [](double a, double b, double t) { return t * (1000. * (b - a) - (b * b - a * a) / 8.); };
    double const wall = 4000. * 200. * 3000.;
    struct Case {
        char const* name;
        std::vector<std::array<double, 2>> polygon;
        double volume;
    };
    // In the second case the polygon covers only y from 100 to 200 between x = 1000 and 2000, so
    // 175e6 + 62.5e6 goes. The notch of the third stops at y = 250, still outside the wall, and so
    // changes nothing. The last polygon starts at y = 500 and must leave the wall untouched
    // whichever way it winds.
    for (Case const& c : {
             Case{"over the wall's first half",
                  {{0, -1000}, {2000, -1000}, {2000, 1000}, {0, 1000}},
                  wall - taken(0, 2000, 200)},
             Case{"not convex: the second quarter over half the thickness",
                  {{0, -1000}, {1000, -1000}, {1000, 100}, {2000, 100}, {2000, 1000}, {0, 1000}},
                  wall - taken(0, 1000, 200) - taken(1000, 2000, 100)},
             Case{"not convex, around the whole wall",
                  {{-100, -100}, {4100, -100}, {4100, 300}, {2000, 250}, {-100, 300}},
                  wall - taken(0, 4000, 200)},
             Case{"clockwise, beside the wall", {{0, 500}, {0, 1000}, {4000, 1000}, {4000, 500}}, wall},
         }) {
        SCOPED_TRACE(c.name);
        Drawn const d =
            draw("#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#40,#50);\n" +
                 halfSpace(50, "(0.,0.,2000.)", "(-0.25,0.,1.)", false, "IFCPOLYGONALBOUNDEDHALFSPACE", ",#91,#70") +
                 polyline(70, c.polygon));
        expectClosedVolume(d, c.volume);
    }
}

TEST(BooleanClipping, BoundariesMayBeOtherClosedCurves)
{
    // The first half of the wall as above, bounded by an indexed poly curve whose far side is an arc bulging away
    // from the wall, by one without segments (the points in order), and by a composite curve of two polylines.
    double const volume = 4000. * 200. * 3000. - 200. * (1000. * 2000. - 2000. * 2000. / 8.);
    // The second point bulges to y = -1500 while the wall starts at y = 0. Joined by an arc or by
    // straight lines, the boundary therefore covers the same part of the wall, and one volume of
    // 2100e6 serves all curves.
    std::string const points = "((0.,-1000.),(1000.,-1500.),(2000.,-1000.),(2000.,1000.),(0.,1000.))";
    // The curves close in different ways: the line index returns to point 1, the curve without
    // segments stops at its last point and leaves the closing edge implied, and the second
    // polyline of the composite ends at #75, where the first began.
    for (std::string const& curve : std::vector<std::string>{
             "#70=IFCINDEXEDPOLYCURVE(#71,(IFCARCINDEX((1,2,3)),IFCLINEINDEX((3,4,5,1))),$);\n"
             "#71=IFCCARTESIANPOINTLIST2D(" +
                 points + ",$);\n",
             "#70=IFCINDEXEDPOLYCURVE(#71,$,$);\n#71=IFCCARTESIANPOINTLIST2D(" + points + ",$);\n",
             "#70=IFCCOMPOSITECURVE((#71,#72),.F.);\n#71=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#73);\n"
             "#72=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#74);\n"
             "#73=IFCPOLYLINE((#75,#76,#77));\n#74=IFCPOLYLINE((#77,#78,#75));\n"
             "#75=IFCCARTESIANPOINT((0.,-1000.));\n#76=IFCCARTESIANPOINT((2000.,-1000.));\n"
             "#77=IFCCARTESIANPOINT((2000.,1000.));\n#78=IFCCARTESIANPOINT((0.,1000.));\n"}) {
        SCOPED_TRACE(curve);
        expectClosedVolume(
            draw("#20=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#40,#50);\n" +
                 halfSpace(50, "(0.,0.,2000.)", "(-0.25,0.,1.)", false, "IFCPOLYGONALBOUNDEDHALFSPACE", ",#91,#70") +
                 curve),
            volume);
    }
}

// All cases start from the box #30, so drawing the first operand alone means a volume of 1e9.
// expectClosedVolume would reject them, because it allows no diagnostics.
TEST(BooleanClipping, OperandsThatAreNotCutAreReportedAndTheFirstDrawn)
{
    struct Case {
        char const* name;
        std::string instances;
        char const* message;
    };
    for (Case const& c : {
             Case{"a second operand that is no solid",
                  "#20=IFCBOOLEANRESULT(.DIFFERENCE.,#30,#60);\n#60=IFCLINE(#91,$);\n",
                  "second operand cannot be read"},
             Case{"a union with a half space",
                  "#20=IFCBOOLEANRESULT(.UNION.,#30,#50);\n" + halfSpace(50, "(0.,0.,300.)", "(0.,0.,1.)", false),
                  "has no bound"},
             Case{"a half space on a curved surface",
                  "#20=IFCBOOLEANRESULT(.DIFFERENCE.,#30,#50);\n#50=IFCHALFSPACESOLID(#51,.F.);\n"
                  "#51=IFCCYLINDRICALSURFACE(#91,100.);\n",
                  "IFCCYLINDRICALSURFACE"},
         }) {
        SCOPED_TRACE(c.name);
        Drawn const d = draw(c.instances);
        // The text may stand in any diagnostic, whichever instance it is reported for, and further
        // diagnostics do not matter.
        EXPECT_TRUE(std::any_of(d.model.diagnostics.begin(), d.model.diagnostics.end(),
                                [&](Diagnostic const& m) { return m.message.find(c.message) != std::string::npos; }));
        EXPECT_TRUE(d.mesh.closed);
        EXPECT_NEAR(geometry::signedVolume(d.mesh), 1e9, 1e-3);
    }
}

// With the flag false the half space's material is z > 300, so 1000 * 1000 * 700 stays. A
// difference with the same operands leaves the other 300e6.
TEST(BooleanClipping, AnIntersectionWithAHalfSpaceKeepsWhatLiesInIt)
{
    Drawn const d =
        draw("#20=IFCBOOLEANRESULT(.INTERSECTION.,#30,#50);\n" + halfSpace(50, "(0.,0.,300.)", "(0.,0.,1.)", false));
    expectClosedVolume(d, 700e6);
}

} // namespace
} // namespace zet::ifc::test
