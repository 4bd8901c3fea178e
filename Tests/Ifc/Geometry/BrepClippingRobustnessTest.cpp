/*
 * Feeds one IFC text with several kinds of brep and nested clippings through extraction, first as
 * it stands and then through extractMutations. The unchanged text must give one product with four
 * items and no diagnostics, so that the mutations start from input that is known to be read in
 * full. The items share instances on purpose of coverage: #104 is a corner of the void and a point
 * of the first clipping plane, and #171 serves an edge curve, the box's profile and the second
 * plane. A change to such a line therefore reaches several items.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cstdint>
#include <string>

namespace zet::ifc::test {
namespace {

// A wall showing a tetrahedron [0, 1000]^3 as a faceted brep with a void, as an advanced brep of edge loops and as an
// open surface model, and a box clipped by a plain half space, then by a polygonal bounded one whose boundary is an
// indexed poly curve with an arc and a notch.
std::string const brepsAndClippings =
    "#10=IFCSHAPEREPRESENTATION($,'Body','Brep',(#20,#50,#60,#70));\n"
    "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
    "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n"
    "#20=IFCFACETEDBREPWITHVOIDS(#21,(#40));\n"
    "#21=IFCCLOSEDSHELL((#22,#23,#24,#25));\n"
    "#22=IFCFACE((#26));#26=IFCFACEOUTERBOUND(#27,.T.);#27=IFCPOLYLOOP((#31,#33,#32));\n"
    "#23=IFCFACE((#28));#28=IFCFACEOUTERBOUND(#29,.T.);#29=IFCPOLYLOOP((#31,#32,#34));\n"
    "#24=IFCFACE((#35));#35=IFCFACEBOUND(#36,.F.);#36=IFCPOLYLOOP((#33,#34,#31));\n"
    "#25=IFCFACE((#37));#37=IFCFACEOUTERBOUND(#38,.T.);#38=IFCPOLYLOOP((#32,#33,#34));\n"
    "#31=IFCCARTESIANPOINT((0.,0.,0.));#32=IFCCARTESIANPOINT((1000.,0.,0.));\n"
    "#33=IFCCARTESIANPOINT((0.,1000.,0.));#34=IFCCARTESIANPOINT((0.,0.,1000.));\n"
    "#40=IFCCLOSEDSHELL((#41,#42,#43,#44));\n"
    "#41=IFCFACE((#45));#45=IFCFACEOUTERBOUND(#46,.T.);#46=IFCPOLYLOOP((#101,#103,#102));\n"
    "#42=IFCFACE((#47));#47=IFCFACEOUTERBOUND(#48,.T.);#48=IFCPOLYLOOP((#101,#102,#104));\n"
    "#43=IFCFACE((#49));#49=IFCFACEOUTERBOUND(#105,.T.);#105=IFCPOLYLOOP((#101,#104,#103));\n"
    "#44=IFCFACE((#106));#106=IFCFACEOUTERBOUND(#107,.T.);#107=IFCPOLYLOOP((#102,#103,#104));\n"
    "#101=IFCCARTESIANPOINT((100.,100.,100.));#102=IFCCARTESIANPOINT((300.,100.,100.));\n"
    "#103=IFCCARTESIANPOINT((100.,300.,100.));#104=IFCCARTESIANPOINT((100.,100.,300.));\n"
    "#50=IFCADVANCEDBREP(#51);#51=IFCCLOSEDSHELL((#52,#53,#54,#55));\n"
    "#52=IFCADVANCEDFACE((#131),#130,.T.);#131=IFCFACEOUTERBOUND(#132,.T.);#132=IFCEDGELOOP((#141,#142,#143));\n"
    "#53=IFCADVANCEDFACE((#133),#130,.T.);#133=IFCFACEOUTERBOUND(#134,.T.);#134=IFCEDGELOOP((#144,#145,#146));\n"
    "#54=IFCADVANCEDFACE((#135),#130,.T.);#135=IFCFACEOUTERBOUND(#136,.T.);#136=IFCEDGELOOP((#147,#148,#149));\n"
    "#55=IFCADVANCEDFACE((#137),#130,.T.);#137=IFCFACEOUTERBOUND(#138,.T.);#138=IFCEDGELOOP((#150,#151,#152));\n"
    "#130=IFCPLANE(#91);#120=IFCLINE(#31,#121);#121=IFCVECTOR(#122,1.);#122=IFCDIRECTION((1.,0.,0.));\n"
    "#111=IFCVERTEXPOINT(#31);#112=IFCVERTEXPOINT(#32);#113=IFCVERTEXPOINT(#33);#114=IFCVERTEXPOINT(#34);\n"
    "#161=IFCEDGECURVE(#111,#112,#120,.T.);#162=IFCEDGECURVE(#111,#113,#120,.T.);\n"
    "#163=IFCEDGECURVE(#111,#114,#120,.T.);#164=IFCEDGECURVE(#112,#113,#170,.T.);\n"
    "#165=IFCEDGECURVE(#112,#114,#120,.T.);#166=IFCEDGECURVE(#113,#114,#120,.T.);\n"
    "#170=IFCPOLYLINE((#32,#171,#33));#171=IFCCARTESIANPOINT((500.,500.,0.));\n"
    "#141=IFCORIENTEDEDGE(*,*,#162,.T.);#142=IFCORIENTEDEDGE(*,*,#164,.F.);#143=IFCORIENTEDEDGE(*,*,#161,.F.);\n"
    "#144=IFCORIENTEDEDGE(*,*,#161,.T.);#145=IFCORIENTEDEDGE(*,*,#165,.T.);#146=IFCORIENTEDEDGE(*,*,#163,.F.);\n"
    "#147=IFCORIENTEDEDGE(*,*,#163,.T.);#148=IFCORIENTEDEDGE(*,*,#166,.F.);#149=IFCORIENTEDEDGE(*,*,#162,.F.);\n"
    "#150=IFCORIENTEDEDGE(*,*,#164,.T.);#151=IFCORIENTEDEDGE(*,*,#166,.T.);#152=IFCORIENTEDEDGE(*,*,#165,.F.);\n"
    "#60=IFCSHELLBASEDSURFACEMODEL((#61));#61=IFCOPENSHELL((#22,#23,#24));\n"
    "#70=IFCBOOLEANCLIPPINGRESULT(.DIFFERENCE.,#71,#80);\n"
    "#71=IFCBOOLEANRESULT(.DIFFERENCE.,#72,#76);\n"
    "#72=IFCEXTRUDEDAREASOLID(#73,#91,#75,1000.);#73=IFCRECTANGLEPROFILEDEF(.AREA.,$,#74,1000.,1000.);\n"
    "#74=IFCAXIS2PLACEMENT2D(#171,$);#75=IFCDIRECTION((0.,0.,1.));\n"
    "#76=IFCHALFSPACESOLID(#77,.T.);#77=IFCPLANE(#78);#78=IFCAXIS2PLACEMENT3D(#104,#79,$);\n"
    "#79=IFCDIRECTION((1.,0.,3.));\n"
    "#80=IFCPOLYGONALBOUNDEDHALFSPACE(#81,.F.,#91,#84);#81=IFCPLANE(#82);#82=IFCAXIS2PLACEMENT3D(#171,#83,$);\n"
    "#83=IFCDIRECTION((0.,-0.2,1.));\n"
    "#84=IFCINDEXEDPOLYCURVE(#85,(IFCLINEINDEX((1,2)),IFCARCINDEX((2,3,4)),IFCLINEINDEX((4,5,6,1))),$);\n"
    "#85=IFCCARTESIANPOINTLIST2D(((-10.,-10.),(600.,-10.),(700.,200.),(600.,400.),(300.,300.),(-10.,400.)),$);\n";

// Edits to the text must keep its shells consistent. In the advanced brep each edge curve is used
// by two loops with opposite flags, as #161 is in #143 and #144. Face #24 lists its loop as #33,
// #34, #31 with the flag .F., which reverses it to match its neighbours. The point #171 lies on
// the straight line between #32 and #33, so the extra corner leaves the tetrahedron's shape as it
// was. The open shell borrows three of the brep's faces and omits #25.
TEST(BrepClippingRobustness, MutatedBrepsAndClippingsNeverThrowAndGiveIndicesInRange)
{
    // The literal uses #90 and #91 without defining them, so it cannot be extracted without the
    // text added here.
    std::string const text = ifcText(std::string(projectInMillimetres) + brepsAndClippings);
    TessellatedModel const original = extractTessellatedModel(parseStepText(text));
    // Reports every diagnostic instead of stopping at the first, so a bad edit to the text shows
    // all its effects in one run.
    for (Diagnostic const& d : original.diagnostics) {
        ADD_FAILURE() << d.toString();
    }
    // Has to be an assertion that ends the test, because the next line reads products[0].
    ASSERT_EQ(original.products.size(), 1U);
    // One item for each entry of #10: the brep with a void, the advanced brep, the open surface
    // model and the outer clipping #70. The inner clipping #71 is only an operand and does not
    // count.
    EXPECT_EQ(original.products[0].items.size(), 4U);
    // The lower bound keeps the test from passing when the call returns next to nothing.
    EXPECT_GT(extractMutations(text, {}, 271828, 1500), 300U);
}

} // namespace
} // namespace zet::ifc::test
