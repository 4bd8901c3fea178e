#include <gtest/gtest.h>

#include "Geometry/GeometryTestSupport.h"

#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

// Items told apart by their volume: an extrusion of 1000³, a block of 2000³, a sphere, a triangle (no volume), and
// an item of a kind not read.
constexpr std::string_view items =
    "#20=IFCEXTRUDEDAREASOLID(#21,$,#23,1000.);\n#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,1000.,1000.);\n"
    "#23=IFCDIRECTION((0.,0.,1.));\n"
    "#30=IFCBLOCK(#91,2000.,2000.,2000.);\n"
    "#35=IFCSPHERE(#91,500.);\n"
    "#40=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
    "#41=IFCTRIANGULATEDFACESET(#40,$,$,((1,2,3)),$);\n"
    "#80=IFCSECTIONEDSPINE($,$,$);\n";

// A wall at #90 with the representations given (each "identifier:items").
std::string wallWith(std::vector<std::string> const& representations)
{
    std::string data(items);
    std::string list;
    int id = 60;
    for (std::string const& r : representations) {
        std::size_t const colon = r.find(':');
        data += "#" + std::to_string(id) + "=IFCSHAPEREPRESENTATION($,'" + r.substr(0, colon) + "','Any',(" +
                r.substr(colon + 1) + "));\n";
        list += (list.empty() ? "#" : ",#") + std::to_string(id++);
    }
    return data + "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(" + list +
           "));\n#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n";
}

double volumeOf(TessellatedModel const& model)
{
    return geometry::signedVolume(placedMesh(model));
}

TEST(Representations, BodyElseFacetationElseAllButTheNonBodyOnes)
{
    double const extrusion = 1e9;
    double const block = 8e9;
    struct Case {
        std::vector<std::string> representations;
        double volume;
    };
    for (Case const& c : {
             Case{{"Facetation:#30", "Body:#20", "Surface:#30"}, extrusion},
             Case{{"Surface:#20", "Facetation:#30", "Axis:#20"}, block},
             Case{{"Surface:#20", "Axis:#30", "FootPrint:#30"}, extrusion},
             Case{{"body:#20", "BODY:#30"}, extrusion + block},
             Case{{"Body:#80", "Facetation:#30"}, block}, // nothing of the body can be drawn
         }) {
        SCOPED_TRACE(c.representations.front());
        TessellatedModel const model = extract(wallWith(c.representations));
        EXPECT_NEAR(volumeOf(model), c.volume, c.volume * 1e-12);
    }
}

TEST(Representations, SolidsMixWithFaceSetsAndWhatIsNotDrawnIsCountedAndNamed)
{
    // The map holds the block and an extrusion whose profile cannot be read; the body holds the triangle, the
    // extrusion, the mapped item, a kind not read and the map again: the rest of the file is drawn.
    TessellatedModel const model =
        extract(wallWith({"Body:#41,#20,#70,#80,#70"}) +
                "#50=IFCEXTRUDEDAREASOLID(#51,$,#23,1000.);\n#51=IFCCIRCLEHOLLOWPROFILEDEF(.AREA.,$,$,-5.,1.);\n"
                "#70=IFCMAPPEDITEM(#71,#74);#71=IFCREPRESENTATIONMAP(#91,#72);\n"
                "#72=IFCSHAPEREPRESENTATION($,'Body','CSG',(#30,#50));\n"
                "#74=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#75,$,$);#75=IFCCARTESIANPOINT((5000.,0.,0.));\n");
    ASSERT_EQ(model.products.size(), 1u);
    std::size_t faceSets = 0;
    for (GeometryItem const& item : model.products[0].items) {
        faceSets += model.geometries[item.geometry].sourceType.empty() ? 1 : 0;
    }
    EXPECT_EQ(faceSets, 1u);
    EXPECT_NEAR(volumeOf(model), 1e9 + 2 * 8e9, 1e-3); // the triangle adds nothing
    EXPECT_TRUE(hasDiagnostic(model, 50, "IFCEXTRUDEDAREASOLID gives no geometry: not drawn"));
    EXPECT_EQ(model.skippedItemTypes, (std::vector<std::pair<std::string, std::uint64_t>>{{"IFCEXTRUDEDAREASOLID", 2},
                                                                                          {"IFCSECTIONEDSPINE", 1}}));
}

TEST(Representations, AMappedSolidPlacedTwiceOnceMirroredStaysOutward)
{
    // One map of an extrusion; the second operator turns y over (Axis2 against the right-handed y).
    TessellatedModel const model =
        extract(std::string(items) +
                "#70=IFCMAPPEDITEM(#71,#74);#71=IFCREPRESENTATIONMAP(#91,#72);\n"
                "#72=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n"
                "#74=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
                "#76=IFCMAPPEDITEM(#71,#77);\n"
                "#77=IFCCARTESIANTRANSFORMATIONOPERATOR3D(#78,#79,#75,2.,$);#75=IFCCARTESIANPOINT((5000.,0.,0.));\n"
                "#78=IFCDIRECTION((1.,0.,0.));#79=IFCDIRECTION((0.,-1.,0.));\n"
                "#10=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#70,#76));\n"
                "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
                "#12=IFCFURNISHINGELEMENT('2XQ$n5SLP5MBLyL442paFx',$,'twice',$,$,#90,#11,$,$);\n");
    ASSERT_EQ(model.products.size(), 1u);
    ASSERT_EQ(model.products[0].items.size(), 2u);
    EXPECT_EQ(model.products[0].items[0].geometry, model.products[0].items[1].geometry); // read once
    EXPECT_LT(determinant(model.products[0].items[1].transform), 0);
    geometry::Mesh const mesh = placedMesh(model);
    EXPECT_TRUE(edgesPairUp(mesh));
    EXPECT_NEAR(geometry::signedVolume(mesh), 1e9 + 8e9, 1e-3); // scaled by 2: 8 times the volume
    auto const [low, high] = extentOf(mesh);
    EXPECT_EQ(low, (Vector3{-500, -1000, 0}));
    EXPECT_EQ(high, (Vector3{6000, 1000, 2000}));
}

} // namespace
} // namespace zet::ifc::test
