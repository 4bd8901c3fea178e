/*
 * Tests how colour maps and polygonal texture maps are fitted to the faces of a set. Each test
 * joins a face set #11, one or more map instances and the proxy that shows the set into one text,
 * extracts it and looks at the first geometry. The fixtures contain a triangle or a hole that the
 * reader drops, so the tests show that map entries are matched to the faces as written and then
 * thinned out along with them. A map that does not fit is left out whole with a diagnostic, while
 * the geometry stays.
 */
#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <string>
#include <vector>

namespace zet::ifc {
namespace {

using test::extract;
using test::hasDiagnostic;

// Shows item #11 at the placement #90 of the shared project, so a fixture joined with it has to
// define its face set as #11 and keep clear of #100 to #102.
std::string const proxy = "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy',$,$,#90,#101,$,$);\n"
                          "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));\n"
                          "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n";

// Three triangles, the second of which names a point the list does not have.
std::string const triangles = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.)));\n"
                              "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3),(1,3,9),(1,3,4)),$);\n"
                              "#20=IFCCOLOURRGBLIST(((1.,0.,0.),(0.,1.5,0.),(0.,0.,1.)));\n";

// A square with a square hole (face #12) and a triangle on top of it (face #13).
std::string const polygons = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(4.,0.,0.),(4.,4.,0.),(0.,4.,0.),(1.,1.,0.),"
                             "(1.,2.,0.),(2.,2.,0.),(2.,1.,0.),(2.,5.,0.)));\n"
                             "#11=IFCPOLYGONALFACESET(#10,.F.,(#12,#13),$);\n"
                             "#12=IFCINDEXEDPOLYGONALFACEWITHVOIDS((1,2,3,4),((5,6,7,8),(1,2)));\n"
                             "#13=IFCINDEXEDPOLYGONALFACE((4,3,9));\n"
                             "#20=IFCCOLOURRGBLIST(((1.,0.,0.),(0.,1.,0.)));\n"
                             "#30=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.),(0.,1.),(0.5,1.5)));\n"
                             "#31=IFCPIXELTEXTURE(.T.,.F.,$,$,$,1,1,3,(\"0FF0000\"));\n";

// Covers both kinds of set, with an opacity in the first map and none in the second.
TEST(FaceSetMaps, GivesEachKeptFaceItsColour)
{
    TessellatedModel const triangulated =
        extract(triangles + "#21=IFCINDEXEDCOLOURMAP(#11,0.5,#20,(2,1,3));\n" + proxy);
    ASSERT_EQ(triangulated.geometries.size(), 1U);
    ASSERT_TRUE(triangulated.geometries[0].colourMap);
    ColourMap const& map = *triangulated.geometries[0].colourMap;
    EXPECT_EQ(map.entityId, 21U);
    // The entries 2, 1, 3 belong to the three triangles as written. The second triangle goes,
    // since it names point 9 of 4, and takes its entry 1 with it; the remaining 2 and 3 are stored
    // counting from 0, as 1 and 2.
    EXPECT_EQ(map.faceColours, (std::vector<std::uint32_t>{1, 2})); // in step with the two triangles kept
    EXPECT_EQ(map.opacity, 0.5);
    ASSERT_EQ(map.colours.size(), 3U);
    // The file gives 1.5 for this green; it is clamped to 1, and the diagnostic names the colour
    // list #20 rather than the map.
    EXPECT_EQ(map.colours[1].green, 1.0);
    EXPECT_TRUE(hasDiagnostic(triangulated, 20, "outside [0, 1] clamped"));

    TessellatedModel const polygonal = extract(polygons + "#21=IFCINDEXEDCOLOURMAP(#11,$,#20,(2,1));\n" + proxy);
    ASSERT_TRUE(polygonal.geometries.at(0).colourMap);
    EXPECT_EQ(polygonal.geometries[0].colourMap->faceColours, (std::vector<std::uint32_t>{1, 0}));
    EXPECT_FALSE(polygonal.geometries[0].colourMap->opacity);
}

// The index list is measured against the three triangles in the file, not the two that are kept.
TEST(FaceSetMaps, LeavesOutColourMapsThatDoNotFit)
{
    struct Case {
        char const* map;
        char const* reason;
    };
    // Two entries are refused although two triangles remain. The bad values 4 and 0 lie just
    // outside the range 1 to 3, and they stand at entry 2, whose triangle is dropped anyway: the
    // whole list still has to be valid. The last two cases name a point list as colours and a
    // colour with two components.
    std::vector<Case> const cases{
        {"#21=IFCINDEXEDCOLOURMAP(#11,$,#20,(1,1));", "ColourIndex has 2 entries for 3 faces"},
        {"#21=IFCINDEXEDCOLOURMAP(#11,$,#20,(1,4,1));", "ColourIndex entry 2 is no index in range"},
        {"#21=IFCINDEXEDCOLOURMAP(#11,$,#20,(1,0,1));", "ColourIndex entry 2 is no index in range"},
        {"#21=IFCINDEXEDCOLOURMAP(#11,$,#10,(1,1,1));", "Colours refers to #10"},
        {"#21=IFCINDEXEDCOLOURMAP(#11,$,#22,(1,1,1));#22=IFCCOLOURRGBLIST(((1.,0.)));", "colour 1 is not three"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.map);
        TessellatedModel const model = extract(triangles + c.map + "\n" + proxy);
        ASSERT_EQ(model.geometries.size(), 1U);
        EXPECT_FALSE(model.geometries[0].colourMap);
        // All diagnostics are searched, whichever entity they name, because the dropped triangle
        // is reported as well.
        EXPECT_TRUE(std::any_of(model.diagnostics.begin(), model.diagnostics.end(),
                                [&](Diagnostic const& d) { return d.message.find(c.reason) != std::string::npos; }));
    }
}

// Checks that coordinates are put in the order of the faces and that a dropped hole takes its
// coordinates along.
TEST(FaceSetMaps, GivesEveryCornerOfAPolygonalSetItsTextureCoordinate)
{
    // The entries come in any order; the hole of two points that the set leaves out has coordinates in the file.
    TessellatedModel const model =
        extract(polygons +
                "#40=IFCINDEXEDPOLYGONALTEXTUREMAP((#31),#11,#30,(#41,#42));\n"
                "#41=IFCTEXTURECOORDINATEINDICES((4,3,5),#13);\n"
                "#42=IFCTEXTURECOORDINATEINDICESWITHVOIDS((1,2,3,4),#12,((1,1,1,1),(2,2)));\n" +
                proxy);
    EXPECT_TRUE(hasDiagnostic(model, 11, "1 holes of fewer than three points left out"));
    ASSERT_EQ(model.geometries.size(), 1U);
    FaceSetGeometry const& g = model.geometries[0];
    ASSERT_EQ(g.textureMaps.size(), 1U);
    TextureMap const& map = g.textureMaps[0];
    EXPECT_TRUE(map.texCoordIndex.empty());
    // The map lists #41 for face #13 first, but the result follows the set: the outer loop of #12
    // (1,2,3,4), its four-point hole (1,1,1,1), then #13 (4,3,5). The pair (2,2) is missing
    // because its hole was dropped, which leaves 4 + 4 + 3 = 11 entries.
    EXPECT_EQ(map.loopTexCoords, (std::vector<std::uint64_t>{1, 2, 3, 4, 1, 1, 1, 1, 4, 3, 5}));
    ASSERT_EQ(map.loopTexCoords.size(), g.faces.indices.size());
    ASSERT_EQ(map.textures.size(), 1U);
    Texture const& texture = model.textures[map.textures[0]];
    EXPECT_EQ(texture.source, TextureSource::pixels);
    EXPECT_TRUE(texture.repeatS);
    EXPECT_FALSE(texture.repeatT);
}

// A single unusable, missing or repeated entry costs the whole map, not just the face it belongs
// to.
TEST(FaceSetMaps, LeavesOutPolygonalTextureMapsThatDoNotFit)
{
    struct Case {
        char const* entries;
        char const* reason;
    };
    // Only entries listed by the map count: the first case lacks coordinates for #12 although #42
    // is in the file. #43 uses coordinate 6 of 5, #44 gives no lists for the two holes, and #45
    // gives three indices for a hole of four points.
    std::vector<Case> const cases{
        {"(#41)", "face #12 has no texture coordinates"},
        {"(#41,#43)", "TexCoordIndex is not one index in range"},
        {"(#41,#44)", "InnerTexCoordIndices does not give one list per hole"},
        {"(#41,#45)", "InnerTexCoordIndices is not one index in range"},
        {"(#41,#41,#42)", "face #13 has texture coordinates twice"},
        {"(#41,#42,#10)", "an element of TexCoordIndices is unusable"},
    };
    std::string const entries = "#41=IFCTEXTURECOORDINATEINDICES((4,3,5),#13);\n"
                                "#42=IFCTEXTURECOORDINATEINDICESWITHVOIDS((1,2,3,4),#12,((1,1,1,1),(2,2)));\n"
                                "#43=IFCTEXTURECOORDINATEINDICES((1,2,3,6),#12);\n"
                                "#44=IFCTEXTURECOORDINATEINDICES((1,2,3,4),#12);\n"
                                "#45=IFCTEXTURECOORDINATEINDICESWITHVOIDS((1,2,3,4),#12,((1,1,1),(2,2)));\n";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.entries);
        TessellatedModel const model = extract(polygons + entries + "#40=IFCINDEXEDPOLYGONALTEXTUREMAP((#31),#11,#30," +
                                               c.entries + ");\n" + proxy);
        ASSERT_EQ(model.geometries.size(), 1U);
        EXPECT_TRUE(model.geometries[0].textureMaps.empty());
        EXPECT_TRUE(std::any_of(model.diagnostics.begin(), model.diagnostics.end(),
                                [&](Diagnostic const& d) { return d.message.find(c.reason) != std::string::npos; }));
    }

    // A triangle map on a polygonal set (and the other way round) fits no face.
    TessellatedModel const model = extract(polygons + "#40=IFCINDEXEDTRIANGLETEXTUREMAP((#31),#11,#30,$);\n" + proxy);
    // The first fixture face alone would not reveal this mismatch by count, so the diagnostic on
    // map #40 is checked below.
    EXPECT_TRUE(model.geometries.at(0).textureMaps.empty());
    EXPECT_TRUE(hasDiagnostic(model, 40, "does not apply to an IFCPOLYGONALFACESET"));
}

} // namespace
} // namespace zet::ifc
