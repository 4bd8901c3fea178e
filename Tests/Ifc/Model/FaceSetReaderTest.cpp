/*
 * Tests how triangulated and polygonal face sets, and the triangle texture maps on them, are read
 * into geometries. Each test writes a small set of instances, appends a proxy that shows them and
 * extracts the text, then compares the lists kept and the diagnostics raised. Between them the
 * tests fix one policy: an unusable triangle, face or hole is dropped alone, unfit normals or
 * texture maps are dropped without the geometry, and a set with nothing usable disappears. Point
 * numbers keep counting from 1 as in the file, and lists that run parallel have to stay in step
 * when something is dropped.
 */
#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <string>
#include <vector>

namespace zet::ifc {
namespace {

using test::extract;
using test::hasDiagnostic;

/// A proxy #100 at the world placement that shows the items listed in `items` (e.g. "#11").
std::string proxyShowing(std::string const& items)
{
    // The item list goes between the parentheses as it is, so "#11,#12" shows two items. The proxy
    // relies on #90, which the surrounding project has to define.
    return "#100=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy',$,$,#90,#101,$,$);\n"
           "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#102));\n"
           "#102=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(" +
           items + "));\n";
}

// Kept on a single line ending in a newline, since a test below counts on the line number of the
// instance that follows.
std::string const threePoints = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n";

// Uses a PnIndex with more entries than there are coordinates, so that point numbers and
// coordinate numbers differ.
TEST(FaceSetReader, KeepsTheListsOfATriangulatedSetAsWritten)
{
    TessellatedModel const model =
        extract(threePoints +
                "#11=IFCTRIANGULATEDFACESET(#10,((0.,0.,1.),(0.,0.,1.),(0.,0.,1.),(0.,0.,-1.)),.T.,"
                "((1,2,3),(4,3,2)),(1,2,3,1));\n" +
                proxyShowing("#11"));
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    ASSERT_EQ(model.geometries.size(), 1U);
    FaceSetGeometry const& g = model.geometries[0];
    EXPECT_EQ(g.kind, GeometryKind::triangulatedFaceSet);
    EXPECT_EQ(g.entityId, 11U);
    EXPECT_EQ(g.closed, true);
    ASSERT_EQ(g.coordinates.size(), 3U);
    // Coordinates stay in the unit of the file: 1 in the millimetre project remains 1 and does not
    // become 0.001.
    EXPECT_EQ(g.coordinates[1], (Vector3{1, 0, 0}));
    ASSERT_EQ(g.normals.size(), 4U);
    // Normals go with point numbers. Number 4 selects coordinate 1, just as number 1 does, but has
    // the opposite normal, so the two must not be merged.
    EXPECT_EQ(g.normals[3], (Vector3{0, 0, -1}));
    // The second triangle may name point 4 although there are only three coordinates, because
    // PnIndex has four entries.
    EXPECT_EQ(g.triangles, (std::vector<std::array<std::uint64_t, 3>>{{1, 2, 3}, {4, 3, 2}}));
    EXPECT_EQ(g.pnIndex, (std::vector<std::uint64_t>{1, 2, 3, 1}));
    // With a PnIndex present the number of points is its length, 4, not the 3 coordinates.
    EXPECT_EQ(g.pointCount(), 4U);
    EXPECT_TRUE(g.textureMaps.empty());
}

// Pairs each bad row with a good one, to show that only the bad row is lost.
TEST(FaceSetReader, LeavesOutTrianglesWhoseIndicesAreOutOfRange)
{
    // With three points, 0 and 4 fall just outside the range 1 to 3. The other rows are a negative
    // number, a real in place of an integer, too few and too many corners, a bare number and an
    // omitted value.
    std::vector<std::string> const badRows{"(0,1,2)", "(1,2,4)",   "(-1,2,3)", "(1.,2,3)",
                                           "(1,2)",   "(1,2,3,1)", "1",        "$"};
    for (std::string const& row : badRows) {
        TessellatedModel const model = extract(threePoints + "#11=IFCTRIANGULATEDFACESET(#10,$,$,((3,2,1)," + row +
                                               "),$);\n" + proxyShowing("#11"));
        ASSERT_EQ(model.geometries.size(), 1U) << row;
        EXPECT_EQ(model.geometries[0].triangles, (std::vector<std::array<std::uint64_t, 3>>{{3, 2, 1}})) << row;
        // Closed is written as $, which stays distinct from an explicit false.
        EXPECT_FALSE(model.geometries[0].closed.has_value());
        EXPECT_TRUE(hasDiagnostic(model, 11, "1 of 2 triangles left out")) << row;
        EXPECT_EQ(model.diagnostics[0].line, 15U) << row; // the line of #11
    }
    TessellatedModel const none =
        extract(threePoints + "#11=IFCTRIANGULATEDFACESET(#10,$,.F.,((1,2,9)),$);\n" + proxyShowing("#11"));
    // When the last triangle goes, the set goes too, and so does the product that had nothing else
    // to show.
    EXPECT_TRUE(none.geometries.empty());
    EXPECT_TRUE(none.products.empty());
    EXPECT_TRUE(hasDiagnostic(none, 11, "no usable triangle: skipped"));
}

// Goes through the lists that depend on each other one at a time, each block with its own file, so
// that a diagnostic can be traced to one cause.
TEST(FaceSetReader, ChecksPointIndexNormalsAndCoordinatesAgainstEachOther)
{
    // PnIndex entry 3 selects no point: set to 1, and the triangle using point number 3 goes.
    TessellatedModel const pn = extract(
        threePoints + "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,4),(1,2,3)),(3,2,7,1));\n" + proxyShowing("#11"));
    ASSERT_EQ(pn.geometries.size(), 1U);
    // Entry 7 exceeds the three coordinates. Writing 1 in its place instead of removing it keeps
    // the list at four entries, so that point number 4 still selects the coordinate it did before.
    EXPECT_EQ(pn.geometries[0].pnIndex, (std::vector<std::uint64_t>{3, 2, 1, 1}));
    // The numbers 1, 2 and 4 lead to the coordinates 3, 2 and 1, all of them usable; number 3 is
    // the replaced entry.
    EXPECT_EQ(pn.geometries[0].triangles, (std::vector<std::array<std::uint64_t, 3>>{{1, 2, 4}}));
    EXPECT_TRUE(hasDiagnostic(pn, 11, "1 of 4 PnIndex entries do not select a usable point"));

    // An empty PnIndex (the schema wants one entry at least) numbers no point: read as absent, so the point numbers
    // select coordinates directly, in either kind of set.
    for (std::string const set : {"#11=IFCTRIANGULATEDFACESET(#10,$,.T.,((1,2,3)),());",
                                  "#11=IFCPOLYGONALFACESET(#10,.T.,(#12),());#12=IFCINDEXEDPOLYGONALFACE((1,2,3));"}) {
        TessellatedModel const empty = extract(threePoints + set + "\n" + proxyShowing("#11"));
        ASSERT_EQ(empty.geometries.size(), 1U) << set;
        FaceSetGeometry const& g = empty.geometries[0];
        EXPECT_TRUE(g.pnIndex.empty());
        // Without a PnIndex the count falls back to the three coordinates.
        EXPECT_EQ(g.pointCount(), 3U);
        // The sum lets one expectation serve both files: the first has one triangle, the second
        // one polygonal face.
        EXPECT_EQ(g.triangles.size() + g.faces.faceCount(), 1U) << set;
        EXPECT_TRUE(hasDiagnostic(empty, 11, "PnIndex is an empty list: read as absent")) << set;
    }

    // Normals must match the point numbers one to one.
    TessellatedModel const normals = extract(
        threePoints + "#11=IFCTRIANGULATEDFACESET(#10,((0.,0.,1.),(0.,0.,1.)),$,((1,2,3)),$);\n" + proxyShowing("#11"));
    // Two normals for three points cannot be assigned, so all of them go while the triangle stays.
    ASSERT_EQ(normals.geometries.size(), 1U);
    EXPECT_TRUE(normals.geometries[0].normals.empty());
    EXPECT_TRUE(hasDiagnostic(normals, 11, "Normals are not one triple of numbers per point (2 for 3 points)"));

    // A point that is not three numbers cannot be used by any triangle.
    TessellatedModel const coordinates =
        extract("#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.),(0.,1.,0.),(1.,1.,0.)));\n"
                "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3),(1,3,4)),$);\n" +
                proxyShowing("#11"));
    ASSERT_EQ(coordinates.geometries.size(), 1U);
    // The second point has only two numbers, which removes the triangle (1,2,3). It still occupies
    // its place, so 3 and 4 in the other triangle name the same points as before.
    EXPECT_EQ(coordinates.geometries[0].triangles, (std::vector<std::array<std::uint64_t, 3>>{{1, 3, 4}}));
    EXPECT_TRUE(hasDiagnostic(coordinates, 10, "1 of 4 points are not three finite numbers"));

    // A finite point that the length unit scales beyond the doubles is as unusable: 1.7E308 km is not a length in
    // metres, 1.7E308 mm is.
    std::string const hugePoint = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.),(1.7E308,0.,0.)));\n"
                                  "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3),(1,2,4)),$);\n";
    // The extract helper puts the millimetre project first, so this case brings its own project
    // with the same ids and builds the file by hand. It repeats #90 to #92 because the proxy is
    // placed there.
    std::string const kilometres = "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n"
                                   "#2=IFCUNITASSIGNMENT((#3));#3=IFCSIUNIT(*,.LENGTHUNIT.,.KILO.,.METRE.);\n"
                                   "#90=IFCLOCALPLACEMENT($,#91);#91=IFCAXIS2PLACEMENT3D(#92,$,$);\n"
                                   "#92=IFCCARTESIANPOINT((0.,0.,0.));\n";
    TessellatedModel const far =
        extractTessellatedModel(parseStepText(test::ifcText(kilometres + hugePoint + proxyShowing("#11"))));
    ASSERT_EQ(far.geometries.size(), 1U);
    // The largest double is about 1.8E308, so 1.7E308 times 1000 overflows to infinity and the
    // triangle using point 4 goes.
    EXPECT_EQ(far.geometries[0].triangles, (std::vector<std::array<std::uint64_t, 3>>{{1, 2, 3}}));
    // The unusable point is stored as zero rather than removed, so the points keep their numbers.
    EXPECT_EQ(far.geometries[0].coordinates[3], (Vector3{0, 0, 0}));
    EXPECT_TRUE(hasDiagnostic(far, 10, "1 of 4 points are not finite once scaled to metres"));
    // In millimetres the same value becomes about 1.7E305 metres, which is finite, so both
    // triangles remain.
    EXPECT_EQ(extract(hugePoint + proxyShowing("#11")).geometries.at(0).triangles.size(), 2U);

    // Early IFC4 wrote NormalIndex triples last: ignored together with the normals.
    TessellatedModel const early = extract(
        threePoints + "#11=IFCTRIANGULATEDFACESET(#10,((0.,0.,1.)),$,((1,2,3)),((1,1,1)));\n" + proxyShowing("#11"));
    // The last attribute holds a triple where PnIndex has plain integers. It must not be taken for
    // a PnIndex, and the triangle is still kept.
    ASSERT_EQ(early.geometries.size(), 1U);
    EXPECT_TRUE(early.geometries[0].normals.empty());
    EXPECT_TRUE(early.geometries[0].pnIndex.empty());
    EXPECT_TRUE(hasDiagnostic(early, 11, "NormalIndex of early IFC4"));

    // Coordinates that are no point list, or missing.
    TessellatedModel const wrong = extract("#10=IFCCARTESIANPOINT((0.,0.,0.));\n"
                                           "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
                                           "#12=IFCTRIANGULATEDFACESET(#99,$,$,((1,2,3)),$);\n" +
                                           proxyShowing("#11,#12"));
    // Neither set has points to draw on: #10 is a single point, not a list, and #99 does not
    // exist. Each set gets its own diagnostic, so the failure of the first does not stop the
    // second from being read.
    EXPECT_TRUE(wrong.geometries.empty());
    EXPECT_TRUE(
        hasDiagnostic(wrong, 11, "Coordinates refers to #10, IFCCARTESIANPOINT, which is not of an expected type"));
    EXPECT_TRUE(hasDiagnostic(wrong, 12, "Coordinates refers to #99, which the file does not hold"));
}

// Points 1 to 4 are the outer square, 5 to 8 the hole inside it, and 9 lies above the centre to
// give a face outside that plane.
std::string const squareWithHole = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(4.,0.,0.),(4.,4.,0.),(0.,4.,0.),"
                                   "(1.,1.,0.),(1.,3.,0.),(3.,3.,0.),(3.,1.,0.),(2.,2.,5.)),$);\n";

// Checks how faces are split into loops: loop 0 of a face is its outline, and the holes follow in
// file order.
TEST(FaceSetReader, ReadsPolygonalFacesWithTheirHoles)
{
    TessellatedModel const model = extract(squareWithHole +
                                           "#11=IFCPOLYGONALFACESET(#10,.F.,(#12,#13),(1,2,3,4,5,6,7,8,9));\n"
                                           "#12=IFCINDEXEDPOLYGONALFACEWITHVOIDS((1,2,3,4),((5,6,7,8)));\n"
                                           "#13=IFCINDEXEDPOLYGONALFACE((1,2,9));\n" +
                                           proxyShowing("#11"));
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    ASSERT_EQ(model.geometries.size(), 1U);
    FaceSetGeometry const& g = model.geometries[0];
    EXPECT_EQ(g.kind, GeometryKind::polygonalFaceSet);
    EXPECT_EQ(g.closed, false);
    // This PnIndex maps each number to itself, so it is kept without altering the loops below.
    EXPECT_EQ(g.pnIndex.size(), 9U);
    PolygonalFaces const& f = g.faces;
    ASSERT_EQ(f.faceCount(), 2U);
    ASSERT_EQ(f.loopCount(0), 2U);
    // The loop is copied into a vector so that it can be compared with the expected numbers as a
    // whole.
    EXPECT_EQ(std::vector<std::uint64_t>(f.loop(0, 0).begin(), f.loop(0, 0).end()),
              (std::vector<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<std::uint64_t>(f.loop(0, 1).begin(), f.loop(0, 1).end()),
              (std::vector<std::uint64_t>{5, 6, 7, 8}));
    ASSERT_EQ(f.loopCount(1), 1U);
    EXPECT_EQ(std::vector<std::uint64_t>(f.loop(1, 0).begin(), f.loop(1, 0).end()),
              (std::vector<std::uint64_t>{1, 2, 9}));
    // The ids run parallel to the faces and are those of the face instances, not of the set.
    EXPECT_EQ(f.faceIds, (std::vector<std::uint64_t>{12, 13}));
}

// Separates two kinds of bad hole: one with an index out of range costs the whole face, as in #14,
// while one with too few points is dropped alone, as in #15.
TEST(FaceSetReader, LeavesOutPolygonalFacesItCannotUse)
{
    TessellatedModel const model =
        extract(squareWithHole +
                "#11=IFCPOLYGONALFACESET(#10,$,(#12,#13,#14,#15,#16,#10),$);\n"
                "#12=IFCINDEXEDPOLYGONALFACE((1,2,10));\n"                     // out of range
                "#13=IFCINDEXEDPOLYGONALFACE((1,2));\n"                        // too few points
                "#14=IFCINDEXEDPOLYGONALFACEWITHVOIDS((1,2,3,4),((5,6,0)));\n" // hole out of range
                "#15=IFCINDEXEDPOLYGONALFACEWITHVOIDS((1,2,3,4),((5,6),(5,6,7,8)));\n"
                "#16=IFCINDEXEDPOLYGONALFACE((1,2,9));\n" +
                proxyShowing("#11"));
    ASSERT_EQ(model.geometries.size(), 1U);
    PolygonalFaces const& f = model.geometries[0].faces;
    ASSERT_EQ(f.faceCount(), 2U);
    // Of the six elements, #12, #13, #14 and the point list #10 go. The survivors move up, so face
    // 0 is now #15 and face 1 is #16.
    EXPECT_EQ(f.faceIds, (std::vector<std::uint64_t>{15, 16}));
    ASSERT_EQ(f.loopCount(0), 2U); // the two-point hole went, the other stayed
    EXPECT_EQ(f.loop(0, 1).size(), 4U);
    EXPECT_EQ(f.loop(1, 0).size(), 3U);
    EXPECT_TRUE(hasDiagnostic(model, 11, "4 of 6 faces left out"));
    EXPECT_TRUE(hasDiagnostic(model, 11, "an element of Faces refers to #10, IFCCARTESIANPOINTLIST3D"));
    EXPECT_TRUE(hasDiagnostic(model, 11, "1 holes of fewer than three points left out"));
}

std::string const texturedSquare = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.)));\n"
                                   "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3),(1,3,4)),$);\n"
                                   "#20=IFCIMAGETEXTURE(.T.,.T.,'DIFFUSE',$,$,'wood\\X2\\00E9\\X0\\.png');\n"
                                   "#21=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.),(0.,1.)));\n";

// Follows a map from the instance that names set #11 to the geometry it ends up on, first with and
// then without explicit indices.
TEST(FaceSetReader, AttachesTriangleTextureMapsToTheirSet)
{
    TessellatedModel const model = extract(
        texturedSquare + "#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,((1,2,3),(1,3,4)));\n" + proxyShowing("#11"));
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    ASSERT_EQ(model.geometries.size(), 1U);
    ASSERT_EQ(model.geometries[0].textureMaps.size(), 1U);
    TextureMap const& map = model.geometries[0].textureMaps[0];
    EXPECT_EQ(map.entityId, 22U);
    ASSERT_EQ(map.textures.size(), 1U);
    // The map holds positions in the model's texture list, counting from 0, rather than entity
    // ids.
    Texture const& texture = model.textures[map.textures[0]];
    EXPECT_EQ(texture.source, TextureSource::file);
    // The encoded character U+00E9 comes out as the two UTF-8 bytes C3 A9.
    EXPECT_EQ(texture.url, "wood\xC3\xA9.png");
    EXPECT_EQ(texture.format, ImageFormat::none); // extraction from a text alone opens no files
    EXPECT_EQ(map.texCoords.size(), 4U);
    EXPECT_EQ(map.texCoords[2], (std::array<double, 2>{1, 1}));
    // These indices count from 1 as in the file, so index 3 means texCoords[2].
    EXPECT_EQ(map.texCoordIndex, (std::vector<std::array<std::uint64_t, 3>>{{1, 2, 3}, {1, 3, 4}}));

    // Without TexCoordIndex the coordinates go with the point numbers.
    TessellatedModel const implicit =
        extract(texturedSquare + "#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,$);\n" + proxyShowing("#11"));
    ASSERT_EQ(implicit.geometries[0].textureMaps.size(), 1U);
    // The empty list is what tells a reader to use the point number itself; that works here
    // because there are four coordinates for four points.
    EXPECT_TRUE(implicit.geometries[0].textureMaps[0].texCoordIndex.empty());
}

// The bad triangle is put in the middle, so that dropping the wrong row of texture indices would
// show.
TEST(FaceSetReader, KeepsTextureIndicesInStepWithTheKeptTriangles)
{
    TessellatedModel const model =
        extract("#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.)));\n"
                "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3),(1,3,5),(1,3,4)),$);\n"
                "#21=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.),(0.,1.)));\n"
                "#22=IFCINDEXEDTRIANGLETEXTUREMAP((),#11,#21,((1,2,3),(4,4,4),(1,3,4)));\n" +
                proxyShowing("#11"));
    ASSERT_EQ(model.geometries.size(), 1U);
    EXPECT_EQ(model.geometries[0].triangles.size(), 2U);
    // The map names no texture at all and is still attached, since its coordinates fit.
    ASSERT_EQ(model.geometries[0].textureMaps.size(), 1U);
    // Triangle (1,3,5) names a fifth point of four and goes, and its row (4,4,4) goes with it.
    // Were that row left in, the last triangle would get the wrong coordinates.
    EXPECT_EQ(model.geometries[0].textureMaps[0].texCoordIndex,
              (std::vector<std::array<std::uint64_t, 3>>{{1, 2, 3}, {1, 3, 4}}));
}

// As the set itself is sound in each case, its geometry must survive the loss of the map.
TEST(FaceSetReader, IgnoresTextureMapsThatDoNotFitTheirSet)
{
    struct Case {
        char const* map;
        char const* reason;
    };
    // The first two cases have too few rows and an index 5 of 4. The third names a point list as
    // coordinates, and the fourth has no indices and a single coordinate for four points. The last
    // two have a coordinate of three numbers and one whose 1.E999 is beyond the range of a double.
    std::vector<Case> const cases{
        {"#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,((1,2,3)));", "TexCoordIndex has 1 entries for 2 triangles"},
        {"#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,((1,2,3),(1,3,5)));",
         "TexCoordIndex entry 2 is not three indices"},
        {"#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#10,((1,2,3),(1,3,4)));", "TexCoords refers to #10"},
        {"#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#23,$);#23=IFCTEXTUREVERTEXLIST(((0.,0.)));",
         "one texture coordinate per point (1 for 4)"},
        {"#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#23,((1,1,1),(1,1,1)));#23=IFCTEXTUREVERTEXLIST(((0.,0.,0.)));",
         "texture coordinate 1 is not two finite numbers"},
        {"#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#23,((1,1,1),(1,1,1)));"
         "#23=IFCTEXTUREVERTEXLIST(((0.,0.),(1.E999,0.)));",
         "texture coordinate 2 is not two finite numbers"},
    };
    for (Case const& c : cases) {
        TessellatedModel const model = extract(texturedSquare + c.map + "\n" + proxyShowing("#11"));
        ASSERT_EQ(model.geometries.size(), 1U) << c.map;
        EXPECT_TRUE(model.geometries[0].textureMaps.empty()) << c.map;
        bool const found = std::any_of(model.diagnostics.begin(), model.diagnostics.end(), [&](Diagnostic const& d) {
            return d.message.find(c.reason) != std::string::npos;
        });
        // The failure message adds the first diagnostic if there is one; the check for an empty
        // list is needed because a missing diagnostic is one way to fail here.
        EXPECT_TRUE(found) << c.map << (model.diagnostics.empty() ? "" : " / " + model.diagnostics[0].toString());
    }
}

} // namespace
} // namespace zet::ifc
