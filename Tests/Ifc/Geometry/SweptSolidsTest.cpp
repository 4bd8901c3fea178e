#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>

namespace zet::ifc::test {
namespace {

// A product at #90 whose body is item #20, in millimetres.
std::string withBody(std::string_view items)
{
    return std::string(items) + "#10=IFCSHAPEREPRESENTATION($,'Body','AdvancedSweptSolid',(#20));\n"
                                "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
                                "#12=IFCRAIL('2XQ$n5SLP5MBLyL442paFx',$,'rail',$,$,#90,#11,$,$);\n";
}

// The area of a regular n-gon inscribed in a circle of radius r.
double inscribed(double r, std::uint64_t n)
{
    return 0.5 * static_cast<double>(n) * r * r * std::sin(2 * std::numbers::pi / static_cast<double>(n));
}

// A straight alignment along x of 10 m (in mm) with a vertical layout of constant grade 2 %.
constexpr std::string_view straightAlignment =
    "#40=IFCCARTESIANPOINT((0.,0.));\n#41=IFCDIRECTION((1.,0.));\n#42=IFCAXIS2PLACEMENT2D(#40,#41);\n"
    "#43=IFCVECTOR(#41,1.);\n#44=IFCLINE(#40,#43);\n"
    "#45=IFCCURVESEGMENT(.CONTINUOUS.,#42,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(10000.),#44);\n"
    "#46=IFCCOMPOSITECURVE((#45),.F.);\n"
    "#47=IFCDIRECTION((0.999800059980007,0.0199960011996001));\n#48=IFCAXIS2PLACEMENT2D(#40,#47);\n"
    "#49=IFCCURVESEGMENT(.CONTINUOUS.,#48,IFCLENGTHMEASURE(0.),IFCLENGTHMEASURE(10002.),#44);\n"
    "#50=IFCGRADIENTCURVE((#49),.F.,#46,$);\n";

TEST(SweptSolids, SectionedSolidOnAStraightRunHasItsPrismsVolume)
{
    // Two equal 400 × 200 sections at 1 m and 7 m: a prism 6 m long standing upright on the grade.
    TessellatedModel const model = extract(withBody(
        std::string(straightAlignment) +
        "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,400.,200.);\n"
        "#22=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(1000.),$,$,$,#50);\n#23=IFCAXIS2PLACEMENTLINEAR(#22,$,$);\n"
        "#24=IFCPOINTBYDISTANCEEXPRESSION(IFCLENGTHMEASURE(7000.),$,$,$,#50);\n#25=IFCAXIS2PLACEMENTLINEAR(#24,$,$);\n"
        "#20=IFCSECTIONEDSOLIDHORIZONTAL(#50,(#21,#21),(#23,#25));\n"));
    ASSERT_EQ(model.products.size(), 1u) << (model.diagnostics.empty() ? "" : model.diagnostics[0].message);
    geometry::Mesh const mesh = placedMesh(model);
    EXPECT_NEAR(geometry::signedVolume(mesh), 400. * 200. * 6000., 1.0);
}

TEST(SweptSolids, SweptDiskAlongABentBarKeepsItsCrossSection)
{
    // A bar of radius 10 with a hole of radius 4: 1 m along x, then 0.5 m up, joined by a 90° bend of radius 100.
    TessellatedModel const model = extract(withBody(
        "#30=IFCCARTESIANPOINT((0.,0.,0.));\n#31=IFCCARTESIANPOINT((900.,0.,0.));\n"
        "#32=IFCPOLYLINE((#30,#31));\n"
        "#33=IFCCARTESIANPOINT((900.,0.,100.));\n#34=IFCDIRECTION((0.,-1.,0.));\n#35=IFCDIRECTION((0.,0.,-1.));\n"
        "#36=IFCAXIS2PLACEMENT3D(#33,#34,#35);\n#37=IFCCIRCLE(#36,100.);\n"
        "#38=IFCTRIMMEDCURVE(#37,(IFCPARAMETERVALUE(0.)),(IFCPARAMETERVALUE(1.5707963267949)),.T.,.PARAMETER.);\n"
        "#39=IFCCARTESIANPOINT((1000.,0.,100.));\n#40=IFCCARTESIANPOINT((1000.,0.,600.));\n"
        "#41=IFCPOLYLINE((#39,#40));\n"
        "#42=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#32);\n#43=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#38);\n"
        "#44=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#41);\n#45=IFCCOMPOSITECURVE((#42,#43,#44),.F.);\n"
        "#20=IFCSWEPTDISKSOLID(#45,10.,4.,$,$);\n"), finelyCut());
    ASSERT_EQ(model.products.size(), 1u) << (model.diagnostics.empty() ? "" : model.diagnostics[0].message);
    geometry::Mesh const mesh = placedMesh(model);
    math::CurveDiscretization const rule;
    double const section =
        inscribed(10, rule.numberOfCircleSegments(10)) - inscribed(4, rule.numberOfCircleSegments(4));
    // Pappus over the bend (the chords of the bent centre line shorten it a little), straight runs exactly.
    double const bendLength = 100 * std::numbers::pi / 2;
    double const volume = geometry::signedVolume(mesh);
    EXPECT_NEAR(volume, section * (900 + bendLength + 500), section * bendLength * 0.01);
    // Its extent: from x = 0 to 1000 + 10, up to 600.
    double maxX = -1e9;
    double maxZ = -1e9;
    for (Vector3 const& p : mesh.points) {
        maxX = std::max(maxX, p[0]);
        maxZ = std::max(maxZ, p[2]);
    }
    EXPECT_NEAR(maxX, 1010, 0.5);
    EXPECT_NEAR(maxZ, 600, 1e-6);
}

TEST(SweptSolids, ATrimmedCircleGoesRoundOnceAtMost)
{
    // Trims a quarter turn apart, plus a million turns, or beyond the doubles: the same quarter turn, or no arc, and
    // never millions of turns of facets.
    auto const bar = [](std::string const& trim2) {
        return extract(withBody("#33=IFCCARTESIANPOINT((0.,0.,0.));#36=IFCAXIS2PLACEMENT3D(#33,$,$);"
                                "#37=IFCCIRCLE(#36,100.);\n#38=IFCTRIMMEDCURVE(#37,(IFCPARAMETERVALUE(0.)),"
                                "(IFCPARAMETERVALUE(" +
                                trim2 + ")),.T.,.PARAMETER.);\n#20=IFCSWEPTDISKSOLID(#38,10.,$,$,$);\n"));
    };
    TessellatedModel const quarter = bar("1.5707963267949");
    TessellatedModel const turns = bar(std::to_string(std::numbers::pi / 2 + 2e6 * std::numbers::pi));
    ASSERT_EQ(quarter.products.size(), 1u);
    ASSERT_EQ(turns.products.size(), 1u);
    EXPECT_NEAR(geometry::signedVolume(placedMesh(turns)), geometry::signedVolume(placedMesh(quarter)),
                1e-3 * geometry::signedVolume(placedMesh(quarter)));
    TessellatedModel const beyond = bar("1.E999");
    EXPECT_TRUE(beyond.products.empty());
    EXPECT_TRUE(hasDiagnostic(beyond, 38, "neither a point nor a finite parameter"));
}

TEST(SweptSolids, FixedReferenceSweepAlongAPolylineFacesOutward)
{
    TessellatedModel const model = extract(withBody(
        "#30=IFCCARTESIANPOINT((0.,0.,0.));\n#31=IFCCARTESIANPOINT((0.,0.,3000.));\n#32=IFCPOLYLINE((#30,#31));\n"
        "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,300.,500.);\n#33=IFCDIRECTION((1.,0.,0.));\n"
        "#20=IFCFIXEDREFERENCESWEPTAREASOLID(#21,$,#32,$,$,#33);\n"));
    ASSERT_EQ(model.products.size(), 1u) << (model.diagnostics.empty() ? "" : model.diagnostics[0].message);
    EXPECT_NEAR(geometry::signedVolume(placedMesh(model)), 300. * 500. * 3000., 1.0);
}

TEST(SweptSolids, ADirectrixThatCannotBeFollowedIsReported)
{
    TessellatedModel const model = extract(withBody("#30=IFCBSPLINECURVEWITHKNOTS(3,(),.UNSPECIFIED.,.F.,.F.,(),(),"
                                                    ".UNSPECIFIED.);\n#20=IFCSWEPTDISKSOLID(#30,10.,$,$,$);\n"));
    EXPECT_TRUE(model.products.empty());
    EXPECT_TRUE(hasDiagnostic(model, 30, "do not fit together"));

    // A directrix of one point, or trimmed to one, has no first edge to orient the sweep by.
    struct Case {
        char const* sweep;
        std::uint64_t entity;
        char const* diagnostic;
    };
    for (Case const c :
         {Case{"#20=IFCSWEPTDISKSOLID(#32,10.,$,$,$);", 32, "fewer than two distinct points"},
          Case{"#20=IFCDIRECTRIXCURVESWEPTAREASOLID(#21,$,#32,$,$);", 32, "fewer than two distinct points"},
          Case{"#20=IFCSWEPTDISKSOLID(#33,10.,$,0.,0.);", 20, "too short to sweep along"}}) {
        TessellatedModel const point =
            extract(withBody("#30=IFCCARTESIANPOINT((0.,0.,0.));#31=IFCCARTESIANPOINT((900.,0.,0.));"
                             "#32=IFCPOLYLINE((#30));#33=IFCPOLYLINE((#30,#31));\n"
                             "#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,300.,500.);\n" +
                             std::string(c.sweep) + "\n"));
        EXPECT_TRUE(point.products.empty()) << c.sweep;
        EXPECT_TRUE(hasDiagnostic(point, c.entity, c.diagnostic)) << c.sweep;
    }
}

} // namespace
} // namespace zet::ifc::test
