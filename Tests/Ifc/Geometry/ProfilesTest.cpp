/*
 * Checks how profiles become solids by wrapping each one in the same 1000 long extrusion and
 * measuring the mesh that comes out. The expected areas are worked out by hand from rectangles
 * plus or minus disc() and fillet(), which describe the drawn polygons and not true arcs, so the
 * comparison can be nearly exact. Tables of cases cover valid shapes, the IFC2X3 attribute orders
 * and dimensions that must be refused with a diagnostic. A last test feeds altered text through
 * the reader after first pinning down what the unaltered text gives.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

constexpr double pi = std::numbers::pi;

// The same count that evenlyCut() gives the reader; disc() and fillet() are right only while the
// two agree.
constexpr std::uint64_t perTurn = segmentsPerTurn;

/// Area of the inscribed polygon of `perTurn` sides that stands for a circle of radius r.
double disc(double r)
{
    // Each of the 64 triangles from the centre has the area r² / 2 · sin(2π / 64). For r = 50 the
    // sum is about 7841.4, against 7854.0 for the true circle, a gap far wider than the tolerance
    // of the tests.
    return perTurn / 2.0 * r * r * std::sin(2 * pi / perTurn);
}

/// Area between a right-angled corner and the drawn fillet of radius r (a quarter turn in perTurn / 4 chords): what
/// the fillet takes from a convex corner and adds to a concave one.
double fillet(double r)
{
    // The corner square r² loses a fan of k = 16 triangles, each r² / 2 · sin(π / 32), which
    // leaves about 0.21586 r², or 21.59 for r = 10. Four fillets and one disc of the same radius
    // add up to the square 4r², so rounding all corners of a rectangle agrees with disc().
    double const k = perTurn / 4.0;
    return r * r * (1 - k / 2 * std::sin(pi / 2 / k));
}

// A product placed at #90 whose body is the extrusion #20 of the profile #30 by 1000 along z; #31 is a centred
// position for profiles.
std::string extrusionOf(std::string const& profile)
{
    // The profile text must define #30 and may use ids from #33 on that the surrounding text
    // leaves free; #31 and #32 are there for it to refer to. #90 is not defined here, so the
    // result is complete only once it is joined to the project's records. The profile can come
    // last because STEP records may refer forward.
    return "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n"
           "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
           "#12=IFCMEMBER('2XQ$n5SLP5MBLyL442paFx',$,'member',$,$,#90,#11,$,$);\n"
           "#20=IFCEXTRUDEDAREASOLID(#30,$,#23,1000.);\n"
           "#23=IFCDIRECTION((0.,0.,1.));\n"
           "#31=IFCAXIS2PLACEMENT2D(#32,$);\n"
           "#32=IFCCARTESIANPOINT((0.,0.));\n" +
           profile;
}

// A valid profile and the area of its drawn outline, in square file units, with arcs counted as
// their chords.
struct AreaCase {
    char const* name;
    std::string profile; // #30 and what it refers to
    double area;
};

TEST(Profiles, ExtrudedVolumeIsTheAreaOfTheProfileTimesTheDepth)
{
    // The C starts as a 200 × 80 outline less its 194 × 74 inside, then loses the opening between
    // the two 20 long lips, 3 · (200 - 40) = 480. Its inner radius 4 grows by the wall of 3 to 7
    // outside, so fillet(7) is taken off and fillet(4) added at four corners. The stadium's radius
    // 50 uses up the whole side of 100, the largest rounding that fits. The ellipse is a 64-sided
    // disc of radius 80 squeezed by 40 / 80, which scales the polygon's area by the same factor.
    std::vector<AreaCase> const cases{
        {"rectangle", "#30=IFCRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.);", 200. * 100.},
        {"rounded rectangle", "#30=IFCROUNDEDRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.,10.);",
         200. * 100. - 4 * fillet(10)},
        {"rounded rectangle as a stadium", "#30=IFCROUNDEDRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.,50.);",
         200. * 100. - 4 * fillet(50)},
        {"rectangle hollow", "#30=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#31,200.,100.,10.,5.,15.);",
         (200. * 100. - 4 * fillet(15)) - (180. * 80. - 4 * fillet(5))},
        {"rectangle hollow, sharp", "#30=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#31,200.,100.,10.,$,$);",
         200. * 100. - 180. * 80.},
        {"circle", "#30=IFCCIRCLEPROFILEDEF(.AREA.,$,#31,50.);", disc(50)},
        {"circle hollow", "#30=IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,#31,50.,5.);", disc(50) - disc(45)},
        {"ellipse", "#30=IFCELLIPSEPROFILEDEF(.AREA.,$,#31,80.,40.);", disc(80) * 40. / 80.},
        {"I with fillets", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,8.5,12.,$,$);",
         2 * 100. * 8.5 + 183. * 5.6 + 4 * fillet(12)},
        {"I with fillets and flange edges", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,8.5,12.,4.,$);",
         2 * 100. * 8.5 + 183. * 5.6 + 4 * fillet(12) - 4 * fillet(4)},
        // A tapered flange keeps its thickness halfway out, so its area is that of the parallel one.
        {"I with sloped flanges", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,8.5,$,$,0.08);",
         2 * 100. * 8.5 + 183. * 5.6},
        {"asymmetric I", "#30=IFCASYMMETRICISHAPEPROFILEDEF(.AREA.,$,#31,200.,300.,8.,15.,10.,100.,10.,6.,$,$,$,$);",
         200. * 15. + 100. * 10. + (300. - 25.) * 8. + 2 * fillet(10) + 2 * fillet(6)},
        {"L", "#30=IFCLSHAPEPROFILEDEF(.AREA.,$,#31,100.,80.,10.,8.,4.,$);",
         80. * 10. + 90. * 10. + fillet(8) - 2 * fillet(4)},
        {"L of equal legs", "#30=IFCLSHAPEPROFILEDEF(.AREA.,$,#31,100.,$,10.,$,$,$);", 100. * 10. + 90. * 10.},
        {"T", "#30=IFCTSHAPEPROFILEDEF(.AREA.,$,#31,200.,150.,8.,12.,10.,5.,3.,$,$);",
         150. * 12. + 188. * 8. + 2 * fillet(10) - 2 * fillet(5) - 2 * fillet(3)},
        {"U", "#30=IFCUSHAPEPROFILEDEF(.AREA.,$,#31,200.,75.,8.5,11.5,11.5,6.,$);",
         2 * 75. * 11.5 + 177. * 8.5 + 2 * fillet(11.5) - 2 * fillet(6)},
        {"U with sloped flanges", "#30=IFCUSHAPEPROFILEDEF(.AREA.,$,#31,200.,75.,8.5,11.5,$,$,0.08);",
         2 * 75. * 11.5 + 177. * 8.5},
        {"C", "#30=IFCCSHAPEPROFILEDEF(.AREA.,$,#31,200.,80.,3.,20.,4.);",
         200. * 80. - 194. * 74. - 3. * (200. - 40.) - 4 * fillet(7) + 4 * fillet(4)},
        {"Z", "#30=IFCZSHAPEPROFILEDEF(.AREA.,$,#31,200.,70.,6.,9.,8.,4.);",
         2 * 70. * 9. + 182. * 6. + 2 * fillet(8) - 2 * fillet(4)},
        {"polyline",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);#40=IFCPOLYLINE((#41,#42,#43,#41));"
         "#41=IFCCARTESIANPOINT((0.,0.));#42=IFCCARTESIANPOINT((100.,0.));#43=IFCCARTESIANPOINT((0.,50.));",
         2500.},
        {"voids of a polyline and a circle",
         "#30=IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$,#40,(#50,#60));"
         "#40=IFCPOLYLINE((#41,#42,#43,#44,#41));#41=IFCCARTESIANPOINT((0.,0.));#42=IFCCARTESIANPOINT((100.,0.));"
         "#43=IFCCARTESIANPOINT((100.,100.));#44=IFCCARTESIANPOINT((0.,100.));"
         "#50=IFCPOLYLINE((#51,#52,#53,#54,#51));#51=IFCCARTESIANPOINT((10.,10.));#52=IFCCARTESIANPOINT((10.,40.));"
         "#53=IFCCARTESIANPOINT((40.,40.));#54=IFCCARTESIANPOINT((40.,10.));"
         "#60=IFCCIRCLE(#61,10.);#61=IFCAXIS2PLACEMENT2D(#62,$);#62=IFCCARTESIANPOINT((70.,70.));",
         100. * 100. - 30. * 30. - disc(10)},
        {"indexed poly curve of two arcs",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);"
         "#40=IFCINDEXEDPOLYCURVE(#41,(IFCARCINDEX((1,2,3)),IFCARCINDEX((3,4,1))),$);"
         "#41=IFCCARTESIANPOINTLIST2D(((50.,0.),(0.,50.),(-50.,0.),(0.,-50.)));",
         disc(50)},
        {"indexed poly curve without segments",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);#40=IFCINDEXEDPOLYCURVE(#41,$,$);"
         "#41=IFCCARTESIANPOINTLIST2D(((0.,0.),(100.,0.),(100.,30.),(0.,30.)),$);",
         3000.},
        {"composite of two placed rectangles",
         "#30=IFCCOMPOSITEPROFILEDEF(.AREA.,$,(#33,#34),$);#33=IFCRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.);"
         "#34=IFCRECTANGLEPROFILEDEF(.AREA.,$,#35,10.,20.);#35=IFCAXIS2PLACEMENT2D(#36,#37);"
         "#36=IFCCARTESIANPOINT((500.,0.));#37=IFCDIRECTION((0.,1.));",
         200. * 100. + 10. * 20.},
        {"derived, scaled non-uniformly",
         "#30=IFCDERIVEDPROFILEDEF(.AREA.,$,#33,#34,$);#33=IFCRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.);"
         "#34=IFCCARTESIANTRANSFORMATIONOPERATOR2DNONUNIFORM($,$,#32,2.,3.);",
         200. * 100. * 6.},
        {"mirrored L",
         "#30=IFCMIRROREDPROFILEDEF(.AREA.,$,#33,*,$);"
         "#33=IFCLSHAPEPROFILEDEF(.AREA.,$,#31,100.,80.,10.,8.,4.,$);",
         80. * 10. + 90. * 10. + fillet(8) - 2 * fillet(4)},
    };
    for (AreaCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // A chord rule that depended on the radius would give each fillet its own number of
        // pieces, and the formulas would no longer hold.
        TessellatedModel const model = extract(extrusionOf(c.profile), evenlyCut());
        // A valid profile must draw without any report, even if its volume happens to be right.
        for (Diagnostic const& d : model.diagnostics) {
            ADD_FAILURE() << d.toString();
        }
        geometry::Mesh const mesh = placedMesh(model);
        // placedMesh() starts out closed, so a model without products would pass this line; the
        // volume below is what shows that something was drawn.
        EXPECT_TRUE(mesh.closed);
        // The tolerance is relative: the plain rectangle has a volume of 2e7 and may be off by
        // 0.02. The expected value is positive, so a volume of the wrong sign fails too.
        EXPECT_NEAR(geometry::signedVolume(mesh), c.area * 1000., c.area * 1000. * 1e-9);
    }
}

TEST(Profiles, Ifc2x3AttributeOrdersGiveTheSameAreas)
{
    // IFC2X3 has no edge radii or slopes on I shapes, an asymmetric I that ends in CentreOfGravityInY where IFC4 has
    // edge radii, and centres of gravity after the dimensions of L, T, U and C shapes.
    std::vector<AreaCase> const cases{
        {"I", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,8.5,12.);",
         2 * 100. * 8.5 + 183. * 5.6 + 4 * fillet(12)},
        {"asymmetric I", "#30=IFCASYMMETRICISHAPEPROFILEDEF(.AREA.,$,#31,200.,300.,8.,15.,10.,100.,10.,6.,120.);",
         200. * 15. + 100. * 10. + (300. - 25.) * 8. + 2 * fillet(10) + 2 * fillet(6)},
        {"L", "#30=IFCLSHAPEPROFILEDEF(.AREA.,$,#31,100.,80.,10.,8.,4.,$,30.,30.);",
         80. * 10. + 90. * 10. + fillet(8) - 2 * fillet(4)},
        {"T", "#30=IFCTSHAPEPROFILEDEF(.AREA.,$,#31,200.,150.,8.,12.,10.,5.,3.,$,$,60.);",
         150. * 12. + 188. * 8. + 2 * fillet(10) - 2 * fillet(5) - 2 * fillet(3)},
        {"U", "#30=IFCUSHAPEPROFILEDEF(.AREA.,$,#31,200.,75.,8.5,11.5,11.5,6.,$,20.);",
         2 * 75. * 11.5 + 177. * 8.5 + 2 * fillet(11.5) - 2 * fillet(6)},
        {"C", "#30=IFCCSHAPEPROFILEDEF(.AREA.,$,#31,200.,80.,3.,20.,4.,25.);",
         200. * 80. - 194. * 74. - 3. * (200. - 40.) - 4 * fillet(7) + 4 * fillet(4)},
    };
    for (AreaCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // The schema name goes into the text through ifcText(), so the text is built and parsed
        // here step by step.
        TessellatedModel const model = extractTessellatedModel(
            parseStepText(ifcText(std::string(projectInMillimetres) + extrusionOf(c.profile), "IFC2X3")), evenlyCut());
        for (Diagnostic const& d : model.diagnostics) {
            ADD_FAILURE() << d.toString();
        }
        EXPECT_NEAR(geometry::signedVolume(placedMesh(model)), c.area * 1000., c.area * 1000. * 1e-9);
    }
}

// A profile that must be refused, the id of the record the diagnostic has to name, and a fragment
// of its message. The id is often that of a nested record, such as the curve #40 or the hole #50,
// and not #30.
struct FaultCase {
    char const* name;
    std::string profile;
    std::uint64_t entity;
    char const* reason;
};

TEST(Profiles, DimensionsThatMakeNoShapeAreReportedAndTheSolidLeftOut)
{
    // Many cases sit exactly on a limit, where a wall or opening shrinks to nothing: two walls of
    // 50 fill the depth of 100, and two flanges of 100 fill 200. Others go past it: rounding by 60
    // needs 120 of a side of 100, and a fillet of 60 exceeds the flange's overhang of (100 - 5.6)
    // / 2 = 47.2. The trims at ±1E308 are finite, but their difference of 2E308 overflows to
    // infinity.
    std::vector<FaultCase> const cases{
        {"no width", "#30=IFCRECTANGLEPROFILEDEF(.AREA.,$,#31,0.,100.);", 30, "XDim is not a positive length"},
        {"wall as thick as the radius", "#30=IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,#31,50.,50.);", 30,
         "as thick as the radius"},
        {"walls meeting", "#30=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#31,200.,100.,50.,$,$);", 30,
         "walls are as thick"},
        {"rounding too large", "#30=IFCROUNDEDRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.,60.);", 30,
         "fillet radii are larger"},
        {"negative fillet", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,8.5,-1.,$,$);", 30,
         "FilletRadius is not a length of zero or more"},
        {"web as wide as the flanges", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,100.,8.5,$,$,$);", 30,
         "web is as wide"},
        {"flanges filling the depth", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,100.,$,$,$);", 30,
         "flanges are as thick"},
        {"fillet longer than the flange", "#30=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,8.5,60.,$,$);", 30,
         "fillet radii are larger"},
        {"leg as thick as the width", "#30=IFCLSHAPEPROFILEDEF(.AREA.,$,#31,100.,10.,10.,$,$,$);", 30,
         "legs are as thick"},
        {"lips shorter than the wall", "#30=IFCCSHAPEPROFILEDEF(.AREA.,$,#31,200.,80.,3.,2.,$);", 30, "lips"},
        {"a line as outer curve",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);#40=IFCPOLYLINE((#41,#42,#43));"
         "#41=IFCCARTESIANPOINT((0.,0.));#42=IFCCARTESIANPOINT((1.,1.));#43=IFCCARTESIANPOINT((2.,2.));",
         40, "bounds no area"},
        {"a curve of a kind not read",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);"
         "#40=IFCOFFSETCURVE2D(#41,1.,.F.);#41=IFCPOLYLINE((#42,#43));"
         "#42=IFCCARTESIANPOINT((0.,0.));#43=IFCCARTESIANPOINT((2.,0.));",
         40, "IFCOFFSETCURVE2D cannot be read"},
        {"an index beyond the points",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);#40=IFCINDEXEDPOLYCURVE(#41,(IFCLINEINDEX((1,2,5))),$);"
         "#41=IFCCARTESIANPOINTLIST2D(((0.,0.),(100.,0.),(100.,30.)));",
         40, "not one of the 3 points"},
        {"a hole that cannot be read",
         "#30=IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$,#40,(#50));#40=IFCCIRCLE(#31,100.);"
         "#50=IFCCIRCLE(#31,-1.);",
         50, "Radius is not a positive length"},
        {"a composite with a bad part",
         "#30=IFCCOMPOSITEPROFILEDEF(.AREA.,$,(#33,#34),$);#33=IFCRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.);"
         "#34=IFCCIRCLEPROFILEDEF(.AREA.,$,#31,0.);",
         30, "composite profile is left out"},
        {"a 3D operator",
         "#30=IFCDERIVEDPROFILEDEF(.AREA.,$,#33,#34,$);#33=IFCRECTANGLEPROFILEDEF(.AREA.,$,#31,200.,100.);"
         "#34=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,1.,$);",
         34, "cannot move a profile"},
        // Numbers the doubles hold but the plane cannot tell apart, or whose arcs have no finite sweep.
        {"dimensions too far apart to keep the corners apart",
         "#30=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#31,20.,1.E10,1.,$,$);", 30, "too far apart to be told apart"},
        {"a circle trimmed by parameters of no finite difference",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);#40=IFCTRIMMEDCURVE(#41,(IFCPARAMETERVALUE(-1.E308)),"
         "(IFCPARAMETERVALUE(1.E308)),.T.,.PARAMETER.);#41=IFCCIRCLE(#31,100.);",
         41, "too far apart to be angles"},
        {"an ellipse trimmed likewise",
         "#30=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#40);#40=IFCTRIMMEDCURVE(#41,(IFCPARAMETERVALUE(1.E308)),"
         "(IFCPARAMETERVALUE(-1.E308)),.F.,.PARAMETER.);#41=IFCELLIPSE(#31,100.,50.);",
         41, "too far apart to be angles"},
    };
    for (FaultCase const& c : cases) {
        SCOPED_TRACE(c.name);
        TessellatedModel const model = extract(extrusionOf(c.profile), evenlyCut());
        // A fault in one part takes the whole solid with it: an unreadable hole must not leave a
        // filled disc, and a bad part of a composite must not leave the good rectangle standing
        // alone.
        EXPECT_EQ(placedMesh(model).faceCount(), 0u);
        // On failure the first diagnostic is printed, or "none" when there is none to index.
        EXPECT_TRUE(hasDiagnostic(model, c.entity, c.reason))
            << (model.diagnostics.empty() ? "none" : model.diagnostics[0].toString());
    }
}

// Seven extrusions, #20 to #26, share one representation, so the unaltered text also shows that a
// solid which cannot be drawn leaves the other six in place.
TEST(Profiles, MutatedProfilesAndCurvesAreDrawnOrReportedWithFiniteCoordinates)
{
    // One product of extrusions of every kind of curve and several profiles; each mutation puts one significant
    // character in place of another, and whatever still parses must extract without throwing, with finite
    // coordinates and indices in range.
    std::string const model =
        "#10=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20,#21,#22,#23,#24,#25,#26));\n"
        "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
        "#12=IFCMEMBER('2XQ$n5SLP5MBLyL442paFx',$,'member',$,$,#90,#11,$,$);\n"
        "#19=IFCDIRECTION((0.,0.,1.));#31=IFCAXIS2PLACEMENT2D(#32,#33);#32=IFCCARTESIANPOINT((1.,2.));\n"
        "#33=IFCDIRECTION((0.,1.));\n"
        "#20=IFCEXTRUDEDAREASOLID(#40,$,#19,100.);#40=IFCISHAPEPROFILEDEF(.AREA.,$,#31,100.,200.,5.6,8.5,12.,3.,0.1);\n"
        "#21=IFCEXTRUDEDAREASOLID(#41,$,#19,100.);#41=IFCRECTANGLEHOLLOWPROFILEDEF(.AREA.,$,#31,20.,10.,1.,1.,2.);\n"
        "#22=IFCEXTRUDEDAREASOLID(#42,$,#19,100.);#42=IFCTSHAPEPROFILEDEF(.AREA.,$,#31,20.,15.,2.,3.,1.,1.,0.3,0.05,0."
        "05);"
        "\n"
        "#23=IFCEXTRUDEDAREASOLID(#43,$,#19,100.);#43=IFCARBITRARYCLOSEDPROFILEDEF(.AREA.,$,#50);\n"
        "#50=IFCCOMPOSITECURVE((#51,#52),.F.);#51=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.T.,#53);\n"
        "#52=IFCCOMPOSITECURVESEGMENT(.CONTINUOUS.,.F.,#54);#53=IFCPOLYLINE((#55,#56));\n"
        "#55=IFCCARTESIANPOINT((0.,-10.));#56=IFCCARTESIANPOINT((0.,10.));\n"
        "#54=IFCTRIMMEDCURVE(#57,(IFCPARAMETERVALUE(-1.5707963267949)),(#56),.T.,.PARAMETER.);\n"
        "#57=IFCELLIPSE(#31,10.,10.);\n"
        "#24=IFCEXTRUDEDAREASOLID(#44,$,#19,100.);#44=IFCARBITRARYPROFILEDEFWITHVOIDS(.AREA.,$,#60,(#61));\n"
        "#60=IFCINDEXEDPOLYCURVE(#62,(IFCLINEINDEX((1,2)),IFCARCINDEX((2,3,4)),IFCLINEINDEX((4,1))),$);\n"
        "#62=IFCCARTESIANPOINTLIST2D(((0.,0.),(40.,0.),(50.,10.),(40.,20.)));\n"
        "#61=IFCCIRCLE(#63,3.);#63=IFCAXIS2PLACEMENT2D(#64,$);#64=IFCCARTESIANPOINT((20.,10.));\n"
        "#25=IFCEXTRUDEDAREASOLID(#45,$,#19,100.);#45=IFCDERIVEDPROFILEDEF(.AREA.,$,#46,#47,$);\n"
        "#46=IFCCSHAPEPROFILEDEF(.AREA.,$,#31,20.,10.,1.,3.,1.);\n"
        "#47=IFCCARTESIANTRANSFORMATIONOPERATOR2DNONUNIFORM(#33,$,#32,2.,-1.);\n"
        "#26=IFCEXTRUDEDAREASOLID(#48,$,#19,100.);#48=IFCCOMPOSITEPROFILEDEF(.AREA.,$,(#49,#58),$);\n"
        "#49=IFCLSHAPEPROFILEDEF(.AREA.,$,#31,10.,8.,1.,1.,0.5,0.05);#58=IFCZSHAPEPROFILEDEF(.AREA.,$,$,10.,8.,1.,1.,1."
        ","
        "0.5);\n";
    std::string const text = ifcText(std::string(projectInMillimetres) + model);
    // The unaltered text is checked first, since altering a model that hardly draws would exercise
    // little of the geometry code.
    TessellatedModel const original = extractTessellatedModel(parseStepText(text), evenlyCut());
    // This has to stop the test, because products[0] is read below.
    ASSERT_EQ(original.products.size(), 1U);
    // The derived profile's negative Scale2 is reported and leaves it out, and its extrusion says it is not drawn;
    // the rest is drawn.
    EXPECT_TRUE(hasDiagnostic(original, 47, "Scale2 is not a positive length"));
    EXPECT_TRUE(hasDiagnostic(original, 25, "not drawn"));
    // Two reports are named above and the third is only counted; the exact number makes any
    // further report a failure.
    EXPECT_EQ(original.diagnostics.size(), 3U) << original.diagnostics.back().toString();
    // One solid may be split over several geometry records, for instance flat and smooth faces, so
    // the set reduces them to the ids of the solids.
    std::set<std::uint64_t> drawn;
    for (GeometryItem const& item : original.products[0].items) {
        drawn.insert(original.geometries[item.geometry].entityId);
    }
    EXPECT_EQ(drawn, (std::set<std::uint64_t>{20, 21, 22, 23, 24, 26}));

    // At least 501 of the 3000 altered texts must still parse; otherwise the test could pass with
    // nearly everything rejected by the parser and hardly any geometry extracted. A bad record
    // ends the run early, so a low count can also follow from a failure already reported inside
    // extractMutations().
    EXPECT_GT(extractMutations(text, evenlyCut(), 4242, 3000), 500U);
}

} // namespace
} // namespace zet::ifc::test
