#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/GeometryReaderPrivate.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

constexpr double pi = std::numbers::pi;
constexpr std::uint64_t perTurn = segmentsPerTurn;

/// Area of a half disc of radius r drawn in perTurn / 2 chords.
double halfDisc(double r)
{
    double const k = perTurn / 2.0;
    return k / 2 * r * r * std::sin(pi / k);
}

// A project in millimetres whose plane angles are in `angleUnit` (#4), and a product placed at #90 whose body is
// the extrusion #20 by 1000 of the profile #30, bounded by the curve #40.
std::string fileWith(std::string const& angleUnit, std::string const& curve)
{
    return "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'project',$,$,$,$,$,#2);\n"
           "#2=IFCUNITASSIGNMENT((#3,#4));\n"
           "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n" +
           angleUnit +
           "#90=IFCLOCALPLACEMENT($,#91);\n#91=IFCAXIS2PLACEMENT3D(#92,$,$);\n#92=IFCCARTESIANPOINT((0.,0.,0.));\n"
           "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n"
           "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
           "#12=IFCCOLUMN('2XQ$n5SLP5MBLyL442paFx',$,'column',$,$,#90,#11,$,$);\n"
           "#20=IFCEXTRUDEDAREASOLID(#30,$,#23,1000.);\n#23=IFCDIRECTION((0.,0.,1.));\n"
           "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);\n"
           "#31=IFCAXIS2PLACEMENT2D(#32,$);\n#32=IFCCARTESIANPOINT((0.,0.));\n#33=IFCCIRCLE(#31,100.);\n" +
           curve;
}

std::string const radians = "#4=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n";
std::string const degrees = "#4=IFCCONVERSIONBASEDUNIT(#5,.PLANEANGLEUNIT.,'DEGREE',#6);\n"
                            "#5=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n"
                            "#6=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925199433),#7);\n"
                            "#7=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n";

TessellatedModel extractFile(std::string const& data)
{
    return extractTessellatedModel(parseStepText(ifcText(data)), evenlyCut());
}

TEST(Curves, TrimmedCircleIsTheSameArcInDegreesRadiansAndPoints)
{
    // Each trims the circle #33 (radius 100 round the origin) to a half and closes it straight across.
    struct Case {
        char const* name;
        std::string const& unit;
        char const* trims; // Trim1, Trim2, SenseAgreement, MasterRepresentation
    };
    std::vector<Case> const cases{
        {"degrees", degrees, "(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(180.)),.T.,.PARAMETER."},
        {"radians", radians, "(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(3.14159265358979)),.T.,.PARAMETER."},
        {"degrees round through zero", degrees, "(IFCPARAMETERVALUE(270.)),(IFCPARAMETERVALUE(450.)),.T.,.PARAMETER."},
        {"degrees against the sense", degrees, "(IFCPARAMETERVALUE(90.)),(IFCPARAMETERVALUE(270.)),.F.,.PARAMETER."},
        {"points against the sense", degrees, "(#34),(#35),.F.,.CARTESIAN."},
        {"points preferred to wrong parameters", degrees,
         "(#34,IFCPARAMETERVALUE(10.)),(#35,IFCPARAMETERVALUE(20.)),.T.,.CARTESIAN."},
        {"parameters preferred to points", radians,
         "(#36,IFCPARAMETERVALUE(0.)),(#36,IFCPARAMETERVALUE(3.14159265358979)),.T.,.PARAMETER."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        TessellatedModel const model = extractFile(
            fileWith(c.unit, std::string("#40=IFCTRIMMEDCURVE(#33,") + c.trims +
                                 ");\n#34=IFCCARTESIANPOINT((-100.,0.));\n#35=IFCCARTESIANPOINT((100.,0.));\n"
                                 "#36=IFCCARTESIANPOINT((0.,-100.));\n"));
        for (Diagnostic const& d : model.diagnostics) {
            ADD_FAILURE() << d.toString();
        }
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_NEAR(geometry::signedVolume(mesh), halfDisc(100) * 1000, halfDisc(100) * 1e-6);
    }
}

TEST(Curves, CompositeCurveFollowsSegmentsAgainstTheirSense)
{
    // A D: up the straight side, then back down the arc that the file gives from bottom to top (SameSense false);
    // and a square of four polylines, two of them given backwards.
    std::string const d = "#40=IFCCOMPOSITECURVE((#41,#42),.F.);\n"
                          "#41=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#43);\n"
                          "#42=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#44);\n"
                          "#43=IFCPOLYLINE((#45,#46));\n#45=IFCCARTESIANPOINT((0.,-100.));\n"
                          "#46=IFCCARTESIANPOINT((0.,100.));\n"
                          "#44=IFCTRIMMEDCURVE(#33,(#45),(#46),.T.,.CARTESIAN.);\n";
    std::string const square = "#40=IFCCOMPOSITECURVE((#41,#42,#43,#44),.F.);\n"
                               "#41=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#51);\n"
                               "#42=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#52);\n"
                               "#43=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#53);\n"
                               "#44=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#54);\n"
                               "#51=IFCPOLYLINE((#61,#62));\n#52=IFCPOLYLINE((#63,#62));\n"
                               "#53=IFCPOLYLINE((#63,#64));\n#54=IFCPOLYLINE((#61,#64));\n"
                               "#61=IFCCARTESIANPOINT((0.,0.));\n#62=IFCCARTESIANPOINT((100.,0.));\n"
                               "#63=IFCCARTESIANPOINT((100.,100.));\n#64=IFCCARTESIANPOINT((0.,100.));\n";
    struct Case {
        char const* name;
        std::string const& curve;
        double area;
        std::size_t roundSides;
        std::size_t flatFaces; // sides and caps
    };
    for (Case const c :
         {Case{"D", d, halfDisc(100), perTurn / 2, 1 + 2}, Case{"square", square, 100. * 100., 0, 4 + 2}}) {
        SCOPED_TRACE(c.name);
        TessellatedModel const model = extractFile(fileWith(radians, c.curve));
        for (Diagnostic const& diagnostic : model.diagnostics) {
            ADD_FAILURE() << diagnostic.toString();
        }
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_NEAR(geometry::signedVolume(mesh), c.area * 1000, c.area * 1e-6);
        // The arc's pieces make the round sides, the straight ones (and the caps) the flat faces; a segment followed
        // the wrong way would go back and forth, which adds sides but no area.
        std::size_t smooth = 0;
        std::size_t flat = 0;
        for (FaceSetGeometry const& g : model.geometries) {
            (g.smooth ? smooth : flat) += g.faces.faceCount();
        }
        EXPECT_EQ(smooth, c.roundSides);
        EXPECT_EQ(flat, c.flatFaces);
    }
}

// The loops of profile #30 of `data` (after the millimetre project), read through a GeometryReader of its own.
std::optional<geometry::Profile> profileOf(std::string const& data, std::vector<Diagnostic>& diagnostics)
{
    StepFile const file = parseStepText(ifcText(std::string(projectInMillimetres) + data));
    ExtractContext const context(file, diagnostics);
    PlacementResolver placements(context);
    std::vector<FaceSetGeometry> geometries;
    ExtractOptions const options = evenlyCut();
    geometry::GeometryReader reader(context, placements, geometries, options.geometry);
    return reader.profile(*file.find(30));
}

TEST(Curves, MirroredProfileKeepsOuterLoopsCounterClockwiseHolesClockwiseAndRoundEdgesRound)
{
    // A hollow rectangle with rounded corners inside and out, moved off centre and mirrored about the y axis.
    std::string const data = "#30=IFCDERIVEDPROFILEDEF(.AREA.,$,#33,#34,$);\n"
                             "#33=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#31,200.,100.,10.,5.,15.);\n"
                             "#31=IFCAXIS2PLACEMENT2D(#32,$);\n#32=IFCCARTESIANPOINT((300.,50.));\n"
                             "#34=IFCCARTESIANTRANSFORMATIONOPERATOR2D(#35,$,#36,$);\n"
                             "#35=IFCDIRECTION((-1.,0.));\n#36=IFCCARTESIANPOINT((0.,0.));\n";
    std::vector<Diagnostic> diagnostics;
    std::optional<geometry::Profile> const profile = profileOf(data, diagnostics);
    ASSERT_TRUE(profile) << diagnostics.at(0).toString();
    ASSERT_EQ(profile->areas.size(), 1u);
    geometry::ProfileArea const& area = profile->areas[0];
    ASSERT_EQ(area.holes.size(), 1u);
    EXPECT_GT(geometry::signedArea(area.outer), 0);
    EXPECT_LT(geometry::signedArea(area.holes[0]), 0);
    // Mirrored to the other side of the y axis.
    EXPECT_LT(area.outer.points[0][0], 0);
    // Chords of the rounds are shorter than 2, the straight sides longer than 60: a flag that moved to another edge
    // when the loop was turned round shows.
    for (geometry::Loop2 const* loop : {&area.outer, &area.holes[0]}) {
        std::size_t const n = loop->points.size();
        ASSERT_EQ(loop->curved.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            geometry::Point2 const& a = loop->points[i];
            geometry::Point2 const& b = loop->points[(i + 1) % n];
            double const length = std::hypot(b[0] - a[0], b[1] - a[1]);
            EXPECT_EQ(loop->curved[i] != 0, length < 2) << "edge " << i << " of length " << length;
        }
    }
    TessellatedModel const model =
        extract("#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
                "#12=IFCMEMBER('2XQ$n5SLP5MBLyL442paFx',$,'member',$,$,#90,#11,$,$);\n"
                "#20=IFCEXTRUDEDAREASOLID(#30,$,#23,1000.);\n#23=IFCDIRECTION((0.,0.,1.));\n" +
                    data,
                evenlyCut());
    geometry::Mesh const mesh = placedMesh(model);
    EXPECT_TRUE(mesh.closed);
    EXPECT_NEAR(geometry::signedVolume(mesh), geometry::area(*profile) * 1000, geometry::area(*profile) * 1e-6);
    EXPECT_GT(geometry::signedVolume(mesh), 0);
}

} // namespace
} // namespace zet::ifc::test
