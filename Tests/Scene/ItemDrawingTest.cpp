#include <gtest/gtest.h>

#include "SceneTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

namespace zet::scene {
namespace {

using namespace zet::scene::test;
using math::_3d::Vector;

// The cube of 1000 mm with 24 point numbers through PnIndex, four per side, each with its side's normal.
std::string cubeWithNormals(int id, int points)
{
    constexpr std::array<char const*, 6> sideNormals{"(0.,0.,-1.)", "(0.,0.,1.)",  "(0.,-1.,0.)",
                                                     "(0.,1.,0.)",  "(-1.,0.,0.)", "(1.,0.,0.)"};
    std::string normals;
    std::string triangles;
    std::string pnIndex;
    for (std::size_t s = 0; s < cubeSides.size(); ++s) {
        int const p = static_cast<int>(4 * s) + 1;
        for (int k = 0; k < 4; ++k) {
            normals += normals.empty() ? "" : ",";
            normals += sideNormals[s];
            pnIndex += pnIndex.empty() ? "" : ",";
            pnIndex += std::to_string(cubeSides[s][static_cast<std::size_t>(k)]);
        }
        for (auto const& t : {std::array<int, 3>{p, p + 1, p + 2}, std::array<int, 3>{p, p + 2, p + 3}}) {
            triangles += triangles.empty() ? "(" : ",(";
            appendIndexList(triangles, t);
            triangles += ")";
        }
    }
    std::string text = instance(id);
    text += "=IFCTRIANGULATEDFACESET(";
    text += instance(points);
    text += ",(";
    text += normals;
    text += "),.T.,(";
    text += triangles;
    text += "),(";
    text += pnIndex;
    text += "));\n";
    return text;
}

// `item` (#11) in a representation map, used through a mapped item whose operator is #71 (with what it needs).
std::string mapped(std::string const& item, std::string const& op)
{
    return cubeCorners(10, 1000.0) + item +
           "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#92,$,$);\n"
           "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
           "#70=IFCMAPPEDITEM(#60,#71);\n" +
           op + proxy(100, "#70");
}

Vector centroid(Mesh const& mesh)
{
    Vector sum;
    for (std::uint32_t v = 0; v < mesh.positions.size(); ++v) {
        sum += at(mesh, v);
    }
    return sum * (1.0 / static_cast<double>(mesh.positions.size()));
}

Vector normalOf(Mesh const& mesh, std::uint32_t v)
{
    return {mesh.normals[v][0], mesh.normals[v][1], mesh.normals[v][2]};
}

// Every corner's normal is unit and points away from the middle of the (convex) solid.
void expectNormalsOutward(Mesh const& mesh)
{
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    Vector const middle = centroid(mesh);
    for (auto const& t : mesh.triangles) {
        Vector const faceMiddle = (at(mesh, t[0]) + at(mesh, t[1]) + at(mesh, t[2])) * (1.0 / 3.0);
        for (std::uint32_t const i : t) {
            Vector const n = normalOf(mesh, i);
            EXPECT_NEAR(n.length(), 1.0, 1e-6);
            EXPECT_GT(n.dot(faceMiddle - middle), 0.0) << "normal (" << n.x << ", " << n.y << ", " << n.z << ")";
        }
    }
}

TEST(ItemDrawing, MillimetreFileComesOutInMetres)
{
    auto const drawn = drawModel(
        modelOf(ifcText(project(".MILLI.") + cubeCorners(10, 1000.0) + triangulatedCube(11, 10) + proxy(100, "#11"))));
    ASSERT_EQ(drawn.size(), 1U);
    ASSERT_TRUE(drawn[0].placed);
    Mesh const& mesh = *drawn[0].placed;
    for (auto const& p : mesh.positions) {
        for (float const c : p) {
            EXPECT_TRUE(c == 0.0f || c == 1.0f) << c;
        }
    }
    EXPECT_NEAR(signedVolume(mesh), 1.0, 1e-12);
    // The mesh itself sits around its middle, in the file's millimetres.
    EXPECT_EQ(drawn[0].prepared.origin, (math::_3d::Point{500, 500, 500}));
    EXPECT_EQ(drawn[0].prepared.mesh->low, (std::array<float, 3>{-500, -500, -500}));

    auto const inches = drawModel(modelOf(
        ifcText("#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'project',$,$,$,$,$,#2);#2=IFCUNITASSIGNMENT((#3));\n"
                "#3=IFCCONVERSIONBASEDUNIT(#4,.LENGTHUNIT.,'inch',#5);#4=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n"
                "#5=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.0254),#6);#6=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n"
                "#90=IFCLOCALPLACEMENT($,#91);#91=IFCAXIS2PLACEMENT3D(#92,$,$);#92=IFCCARTESIANPOINT((0.,0.,0.));\n" +
                cubeCorners(10, 100.0) + triangulatedCube(11, 10) + proxy(100, "#11"))));
    ASSERT_EQ(inches.size(), 1U);
    ASSERT_TRUE(inches[0].placed);
    EXPECT_NEAR(signedVolume(*inches[0].placed), std::pow(2.54, 3), 1e-5);
}

TEST(ItemDrawing, MirroredMappedItemsComeOutClosedAndOutward)
{
    // Axis3 turned down: the representation is mirrored in z, so the library must reverse its faces.
    std::string const mirror = "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#73,$,#74);"
                               "#73=IFCCARTESIANPOINT((5000.,0.,0.));#74=IFCDIRECTION((0.,0.,-1.));\n";
    // The same, stretched: 2 in x and y, 0.5 in z.
    std::string const stretched = "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM($,$,#73,2.,#74,$,0.5);"
                                  "#73=IFCCARTESIANPOINT((5000.,0.,0.));#74=IFCDIRECTION((0.,0.,-1.));\n";
    struct Case {
        char const* name;
        std::string item;
        std::string op;
        double volume;
    };
    std::vector<Case> const cases{
        {"triangulated, normals computed", triangulatedCube(11, 10), mirror, 1.0},
        {"triangulated, normals given", cubeWithNormals(11, 10), mirror, 1.0},
        {"polygonal", polygonalCube(11, 10), mirror, 1.0},
        {"triangulated, normals given, non-uniform", cubeWithNormals(11, 10), stretched, 2.0},
        {"polygonal, non-uniform", polygonalCube(11, 10), stretched, 2.0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ifc::TessellatedModel const model = modelOf(ifcText(project() + mapped(c.item, c.op)));
        ASSERT_EQ(model.products.size(), 1U);
        ASSERT_EQ(model.products[0].items.size(), 1U);
        EXPECT_LT(ifc::determinant(model.products[0].items[0].transform), 0.0);
        auto const drawn = drawModel(model);
        ASSERT_TRUE(drawn[0].placed);
        Mesh const& mesh = *drawn[0].placed;
        EXPECT_TRUE(isConsistent(mesh));
        EXPECT_TRUE(isClosed(mesh));
        EXPECT_NEAR(signedVolume(mesh), c.volume, 1e-6);
        expectNormalsOutward(mesh);
        for (auto const& p : mesh.positions) {
            EXPECT_TRUE(p[0] >= 5.0f && p[2] <= 1e-6f) << p[0] << ", " << p[2]; // in place, below z = 0
        }
        // Made ready once in the set's own coordinates: not mirrored there.
        EXPECT_GT(signedVolume(*drawn[0].prepared.mesh), 0.0);
    }
}

TEST(ItemDrawing, GivenNormalsAreKeptAndMissingOnesAreSharp)
{
    std::string const placed = "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n";
    auto const given = drawModel(modelOf(ifcText(project() + mapped(cubeWithNormals(11, 10), placed))));
    ASSERT_TRUE(given[0].placed);
    EXPECT_FALSE(given[0].prepared.times.ran[static_cast<std::size_t>(MeshStage::normals)]);
    Mesh const& kept = *given[0].placed;
    EXPECT_EQ(kept.positions.size(), 24U); // one per point number
    expectNormalsOutward(kept);

    auto const computed = drawModel(modelOf(ifcText(project() + mapped(triangulatedCube(11, 10), placed))));
    ASSERT_TRUE(computed[0].placed);
    EXPECT_TRUE(computed[0].prepared.times.ran[static_cast<std::size_t>(MeshStage::normals)]);
    Mesh const& sharp = *computed[0].placed;
    EXPECT_TRUE(isConsistent(sharp));
    // Sharp edges: each corner carries its own triangle's face normal.
    for (auto const& t : sharp.triangles) {
        Vector const n = *(at(sharp, t[1]) - at(sharp, t[0])).cross(at(sharp, t[2]) - at(sharp, t[0])).normalized();
        for (std::uint32_t const i : t) {
            EXPECT_NEAR((normalOf(sharp, i) - n).length(), 0.0, 1e-6);
        }
    }
    EXPECT_EQ(sharp.triangles.size(), 12U);
}

TEST(ItemDrawing, TextureCoordinatesReachTheBackEndPerCorner)
{
    // Two triangles of one square that share the diagonal's positions but not its texture coordinates.
    std::string const data = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1000.,0.,0.),(1000.,1000.,0.),(0.,1000.,0.)));\n"
                             "#11=IFCTRIANGULATEDFACESET(#10,$,.F.,((1,2,3),(1,3,4)),$);\n"
                             "#20=IFCIMAGETEXTURE(.T.,.T.,'DIFFUSE',$,$,'checker.png');\n"
                             "#21=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.),(0.,1.),(0.5,0.5),(0.25,0.25)));\n"
                             "#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,((1,2,3),(6,5,4)));\n";
    auto const drawn = drawModel(modelOf(ifcText(project() + data + proxy(100, "#11"))));
    ASSERT_TRUE(drawn[0].placed);
    Mesh const& mesh = *drawn[0].placed;
    ASSERT_FALSE(mesh.texCoords.empty());
    EXPECT_TRUE(isConsistent(mesh));
    std::vector<std::array<float, 2>> const expected{{0, 0}, {1, 0}, {1, 1}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0, 1}};
    ASSERT_EQ(mesh.triangles.size(), 2U);
    for (std::size_t c = 0; c < 6; ++c) {
        auto const& uv = mesh.texCoords[mesh.triangles[c / 3][c % 3]];
        EXPECT_EQ(uv.u, expected[c][0]) << "corner " << c;
        EXPECT_EQ(uv.v, expected[c][1]) << "corner " << c;
    }
    // Corner 1 of both triangles is one position with two texture coordinates: two vertices.
    EXPECT_NE(mesh.triangles[0][0], mesh.triangles[1][0]);
    EXPECT_EQ(mesh.positions[mesh.triangles[0][0]], mesh.positions[mesh.triangles[1][0]]);
}

TEST(ItemDrawing, FacesOfDifferentColoursGetVerticesOfTheirOwnOnlyWhereTheyMeet)
{
    // A square of two triangles with one normal for all four points: the diagonal is shared unless its two
    // triangles differ in colour.
    auto const square = [](char const* colourIndex) {
        return "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1000.,0.,0.),(1000.,1000.,0.),(0.,1000.,0.)));\n"
               "#11=IFCTRIANGULATEDFACESET(#10,((0.,0.,1.),(0.,0.,1.),(0.,0.,1.),(0.,0.,1.)),.F.,((1,2,3),(1,3,4)),$);"
               "\n"
               "#20=IFCCOLOURRGBLIST(((1.,0.,0.),(0.,0.,1.)));\n"
               "#21=IFCINDEXEDCOLOURMAP(#11,$,#20," +
               std::string(colourIndex) + ");\n";
    };
    struct Case {
        char const* colourIndex;
        std::size_t vertices;
        std::array<float, 4> first;
        std::array<float, 4> second;
    };
    std::vector<Case> const cases{
        {"(1,2)", 6, {1, 0, 0, 1}, {0, 0, 1, 1}},
        {"(2,2)", 4, {0, 0, 1, 1}, {0, 0, 1, 1}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.colourIndex);
        auto const drawn = drawModel(modelOf(ifcText(project() + square(c.colourIndex) + proxy(100, "#11"))));
        ASSERT_TRUE(drawn.at(0).placed);
        Mesh const& set = *drawn[0].placed;
        std::vector<std::array<float, 4>> const& colors = set.colors;
        EXPECT_TRUE(isConsistent(set));
        EXPECT_EQ(set.positions.size(), c.vertices);
        ASSERT_EQ(colors.size(), set.positions.size());
        ASSERT_EQ(set.triangles.size(), 2U);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(colors[set.triangles[0][k]], c.first);
            EXPECT_EQ(colors[set.triangles[1][k]], c.second);
        }
    }

    // A polygonal cube, its sides in three colours: each triangle in the colour of the side it lies in, and the
    // sides together still close the cube outward.
    std::string const colours = "#20=IFCCOLOURRGBLIST(((1.,0.,0.),(0.,1.,0.),(0.,0.,1.)));\n"
                                "#21=IFCINDEXEDCOLOURMAP(#11,0.5,#20,(1,1,2,2,3,3));\n";
    auto const drawn = drawModel(
        modelOf(ifcText(project() + cubeCorners(10, 1000.0) + polygonalCube(11, 10) + colours + proxy(100, "#11"))));
    ASSERT_TRUE(drawn.at(0).placed);
    Mesh const& cube = *drawn[0].placed;
    std::vector<std::array<float, 4>> const& colors = cube.colors;
    ASSERT_EQ(colors.size(), cube.positions.size());
    EXPECT_TRUE(isClosed(cube));
    EXPECT_NEAR(signedVolume(cube), 1.0, 1e-6);
    for (auto const& t : cube.triangles) {
        Vector const n = *(at(cube, t[1]) - at(cube, t[0])).cross(at(cube, t[2]) - at(cube, t[0])).normalized();
        // Bottom and top (z) red, front and back (y) green, left and right (x) blue; the opacity is the element's.
        std::array<float, 4> const expected = std::abs(n.z) > 0.5   ? std::array<float, 4>{1, 0, 0, 1}
                                              : std::abs(n.y) > 0.5 ? std::array<float, 4>{0, 1, 0, 1}
                                                                    : std::array<float, 4>{0, 0, 1, 1};
        for (std::uint32_t const i : t) {
            EXPECT_EQ(colors[i], expected);
        }
    }
}

// Face sets of every kind the preparation takes, each product's body one of them: holes, a five-corner face, a face
// out of range, round sides (smooth) and flat caps, triangles, more and fewer faces than the one before.
std::string mixedFaceSets()
{
    std::string data = project("$");
    data += "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.),(0.25,0.25,0.),(0.75,0.25,0.),"
            "(0.75,0.75,0.),(0.25,0.75,0.),(2.,0.,0.),(2.,1.,0.),(1.,2.,0.),(0.,2.,0.)));\n"
            "#11=IFCPOLYGONALFACESET(#10,.F.,(#12,#13,#14),(12,11,10,9,8,7,6,5,4,3,2,1));\n"
            "#12=IFCINDEXEDPOLYGONALFACE((3,10,2,1,12,4));\n"
            "#13=IFCINDEXEDPOLYGONALFACEWITHVOIDS((12,11,10,9),((8,5,6,7)));\n"
            "#14=IFCINDEXEDPOLYGONALFACE((1,2,99));\n";
    data += cubeCorners(20, 1.0) + polygonalCube(21, 20);
    data += cubeCorners(30, 2.0) + triangulatedCube(31, 30);
    data += "#40=IFCAXIS2PLACEMENT2D(#41,$);#41=IFCCARTESIANPOINT((0.,0.));\n"
            "#42=IFCCIRCLEPROFILEDEF(.AREA.,$,#40,0.5);#43=IFCDIRECTION((0.,0.,1.));\n"
            "#44=IFCEXTRUDEDAREASOLID(#42,#91,#43,2.);\n"
            "#45=IFCRECTANGLEPROFILEDEF(.AREA.,$,#40,3.,1.);#46=IFCEXTRUDEDAREASOLID(#45,#91,#43,0.5);\n";
    data += proxy(100, "#11") + proxy(110, "#21") + proxy(120, "#31") + proxy(130, "#44") + proxy(140, "#46");
    return ifcText(data);
}

void expectSamePrepared(PreparedMesh const& a, PreparedMesh const& b)
{
    ASSERT_EQ(bool(a.mesh), bool(b.mesh));
    EXPECT_EQ(a.notes, b.notes);
    EXPECT_EQ(a.origin, b.origin);
    EXPECT_EQ(a.stats.degenerateTriangles, b.stats.degenerateTriangles);
    if (a.mesh) {
        EXPECT_EQ(a.mesh->positions, b.mesh->positions);
        EXPECT_EQ(a.mesh->normals, b.mesh->normals);
        EXPECT_EQ(a.mesh->texCoords, b.mesh->texCoords);
        EXPECT_EQ(a.mesh->triangles, b.mesh->triangles);
        // Kept as long as the scene: no room beyond the lists.
        EXPECT_EQ(a.mesh->positions.capacity(), a.mesh->positions.size());
        EXPECT_EQ(a.mesh->triangles.capacity(), a.mesh->triangles.size());
    }
}

TEST(ItemDrawing, AWorkspaceUsedForSetAfterSetGivesWhatAFreshOneGives)
{
    ifc::TessellatedModel const model = modelOf(mixedFaceSets());
    ASSERT_GE(model.geometries.size(), 6U); // the round sides and the caps of the cylinder are sets of their own
    std::vector<PreparedMesh> alone;
    for (ifc::FaceSetGeometry const& g : model.geometries) {
        generate::draw::Tesselator tesselator;
        alone.push_back(prepareMesh(g, tesselator));
    }
    // Forwards, backwards and each set twice in a row: whatever the set before left in the workspace.
    MeshWorkspace workspace;
    std::size_t const n = model.geometries.size();
    for (std::size_t k = 0; k < 4 * n; ++k) {
        std::size_t const i = k < n ? k : (k < 2 * n ? 2 * n - 1 - k : (k - 2 * n) / 2);
        SCOPED_TRACE("set " + std::to_string(i) + " at " + std::to_string(k));
        expectSamePrepared(prepareMesh(model.geometries[i], workspace), alone[i]);
    }
}

TEST(ItemDrawing, AWorkspaceGivesBackTheStorageOfABigSet)
{
    // 24,000 separate triangles in a row: more faces and vertices than a workspace keeps room for.
    ifc::FaceSetGeometry big;
    big.kind = ifc::GeometryKind::polygonalFaceSet;
    for (std::uint64_t t = 0; t < 24000; ++t) {
        double const x = static_cast<double>(t);
        big.coordinates.insert(big.coordinates.end(), {{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
        big.faces.indices.insert(big.faces.indices.end(), {3 * t + 1, 3 * t + 2, 3 * t + 3});
        big.faces.loopStarts.push_back(big.faces.indices.size());
        big.faces.faceStarts.push_back(t + 1);
    }
    ifc::TessellatedModel const small = modelOf(mixedFaceSets());
    MeshWorkspace workspace;
    PreparedMesh const prepared = prepareMesh(big, workspace);
    ASSERT_TRUE(prepared.mesh);
    EXPECT_EQ(prepared.mesh->triangles.size(), 24000U);
    EXPECT_EQ(workspace.faces.vertices.capacity(), 0U);
    EXPECT_EQ(workspace.faces.faces.size() + workspace.mapping.spareFaces.size(), 0U);
    EXPECT_EQ(workspace.mapping.first.capacity(), 0U);
    // A small one's stays for the next.
    ASSERT_TRUE(prepareMesh(small.geometries[1], workspace).mesh);
    EXPECT_GT(workspace.faces.vertices.capacity(), 0U);
}

TEST(ItemDrawing, ReleasedListsGiveTheirStorageBack)
{
    ifc::TessellatedModel model = modelOf(mixedFaceSets());
    for (ifc::FaceSetGeometry& g : model.geometries) {
        releaseFaceSetLists(g);
        // Emptied is not enough: a list emptied by assigning {} keeps all it held.
        for (std::size_t const capacity :
             {g.coordinates.capacity(), g.normals.capacity(), g.triangles.capacity(), g.faces.indices.capacity(),
              g.faces.loopStarts.capacity(), g.faces.faceStarts.capacity(), g.faces.faceIds.capacity(),
              g.pnIndex.capacity(), g.textureMaps.capacity()}) {
            EXPECT_EQ(capacity, 0U) << g.entityId;
        }
        EXPECT_FALSE(g.colourMap);
    }
}

} // namespace
} // namespace zet::scene
