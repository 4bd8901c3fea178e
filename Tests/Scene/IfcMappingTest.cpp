#include <gtest/gtest.h>

#include "SceneTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zet::scene {
namespace {

using namespace zet::scene::test;
using generate::draw::TexCoord;
using generate::draw::TriangulatedFaceSet;
using generate::draw::TriangulatedFaceSetOpenGL;
using math::_3d::Point;
using math::_3d::Vector;

// Four positions, five point numbers through PnIndex (point 1 → P2, 2 → P3, 3 → P4, 4 → P1, 5 → P2), a normal of
// its own per point number, two triangles over points 4, 1, 2, 3, and five texture coordinates picked per corner:
// point 4 takes texture coordinate 1 in the first triangle and 4 in the second, point 2 takes 3 in both.
std::string const texturedSquare =
    "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.)));\n"
    "#11=IFCTRIANGULATEDFACESET(#10,((0.,0.,1.),(0.,0.6,0.8),(0.6,0.,0.8),(0.,-0.6,0.8),(-0.6,0.,0.8)),.F.,"
    "((4,1,2),(4,2,3)),(2,3,4,1,2));\n"
    "#20=IFCIMAGETEXTURE(.T.,.T.,'DIFFUSE',$,$,'checker.png');\n"
    "#21=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.),(0.,1.),(0.5,0.5)));\n";
std::string const texCoordIndex = "#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,((1,2,3),(4,3,5)));\n";

ifc::FaceSetGeometry onlyGeometry(ifc::TessellatedModel const& model)
{
    EXPECT_EQ(model.geometries.size(), 1U);
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    return model.geometries.empty() ? ifc::FaceSetGeometry{} : model.geometries[0];
}

TEST(IfcMapping, TextureMapGivesOnePointNumberPerPositionAndTextureCoordinatePair)
{
    ifc::FaceSetGeometry const g =
        onlyGeometry(modelOf(ifcText(project() + texturedSquare + texCoordIndex + proxy(100, "#11"))));
    std::vector<std::string> notes;
    TriangulatedFaceSet set = toTriangulatedFaceSet(g, notes);
    EXPECT_TRUE(notes.empty());

    // In order of first use: (4, t1) → 0, (1, t2) → 1, (2, t3) → 2, then (4, t4) → 3, (2, t3) again, (3, t5) → 4.
    using Triangles = std::vector<std::array<std::uint64_t, 3>>;
    EXPECT_EQ(set.triangles, (Triangles{{0, 1, 2}, {3, 2, 4}}));
    EXPECT_EQ(set.vertexIndexMap, (std::vector<std::uint64_t>{0, 1, 2, 0, 3}));
    EXPECT_EQ(set.texCoordIndexMap, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    // Normal q is the normal of point number q's IFC point: 4, 1, 2, 4, 3.
    std::vector<Vector> const expectedNormals{{0, -0.6, 0.8}, {0, 0, 1}, {0, 0.6, 0.8}, {0, -0.6, 0.8}, {0.6, 0, 0.8}};
    EXPECT_EQ(set.normals, expectedNormals);
    EXPECT_EQ(set.vertices.size(), 4U);
    EXPECT_EQ(set.texCoords.size(), 5U);

    // Through the library every corner gets the position PnIndex gives it and the texture coordinate of its own
    // TexCoordIndex entry, whichever triangle it belongs to.
    TriangulatedFaceSetOpenGL const drawn = TriangulatedFaceSetOpenGL::createFromFaceSet(std::move(set));
    ASSERT_TRUE(drawn.vertexData.texCoords);
    ASSERT_EQ(drawn.triangles.size(), g.triangles.size());
    for (std::size_t i = 0; i < g.triangles.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            std::uint32_t const v = drawn.triangles[i][k];
            auto const& position = g.coordinates[g.pnIndex[g.triangles[i][k] - 1] - 1];
            auto const& uv = g.textureMaps[0].texCoords[g.textureMaps[0].texCoordIndex[i][k] - 1];
            EXPECT_EQ(drawn.vertexData.vertices[v], (Point{position[0], position[1], position[2]}))
                << "triangle " << i << " corner " << k;
            TexCoord const t = (*drawn.vertexData.texCoords)[v];
            EXPECT_EQ(t.u, static_cast<float>(uv[0])) << "triangle " << i << " corner " << k;
            EXPECT_EQ(t.v, static_cast<float>(uv[1])) << "triangle " << i << " corner " << k;
        }
    }
}

TEST(IfcMapping, WithoutTextureMapPointNumbersArePnIndexBasedAndNormalsStay)
{
    ifc::FaceSetGeometry const g = onlyGeometry(modelOf(ifcText(project() + texturedSquare + proxy(100, "#11"))));
    std::vector<std::string> notes;
    TriangulatedFaceSet const set = toTriangulatedFaceSet(g, notes);
    EXPECT_TRUE(notes.empty());
    using Triangles = std::vector<std::array<std::uint64_t, 3>>;
    EXPECT_EQ(set.triangles, (Triangles{{3, 0, 1}, {3, 1, 2}}));
    EXPECT_EQ(set.vertexIndexMap, (std::vector<std::uint64_t>{1, 2, 3, 0, 1}));
    EXPECT_TRUE(set.texCoordIndexMap.empty());
    EXPECT_TRUE(set.texCoords.empty());
    ASSERT_EQ(set.normals.size(), 5U);
    EXPECT_EQ(set.normals[3], (Vector{0, -0.6, 0.8}));
}

TEST(IfcMapping, TextureMapWithoutTexCoordIndexFollowsThePointNumbers)
{
    ifc::FaceSetGeometry const g = onlyGeometry(modelOf(ifcText(
        project() + texturedSquare + "#22=IFCINDEXEDTRIANGLETEXTUREMAP((#20),#11,#21,$);\n" + proxy(100, "#11"))));
    std::vector<std::string> notes;
    TriangulatedFaceSetOpenGL const drawn =
        TriangulatedFaceSetOpenGL::createFromFaceSet(toTriangulatedFaceSet(g, notes));
    EXPECT_TRUE(notes.empty());
    ASSERT_TRUE(drawn.vertexData.texCoords);
    for (std::size_t i = 0; i < g.triangles.size(); ++i) {
        for (std::size_t k = 0; k < 3; ++k) {
            auto const& uv = g.textureMaps[0].texCoords[g.triangles[i][k] - 1];
            EXPECT_EQ((*drawn.vertexData.texCoords)[drawn.triangles[i][k]].u, static_cast<float>(uv[0]));
            EXPECT_EQ((*drawn.vertexData.texCoords)[drawn.triangles[i][k]].v, static_cast<float>(uv[1]));
        }
    }
}

TEST(IfcMapping, IndicesOutOfRangeAreLeftOutNotTrusted)
{
    // The reader leaves none of these; the mapping checks anyway, since it is the last stop before the library.
    ifc::FaceSetGeometry g;
    g.coordinates = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.triangles = {{1, 2, 3}, {1, 2, 4}, {0, 1, 2}};
    g.normals = {{0, 0, 1}};
    std::vector<std::string> notes;
    TriangulatedFaceSet const set = toTriangulatedFaceSet(g, notes);
    EXPECT_EQ(set.triangles.size(), 1U);
    EXPECT_TRUE(set.normals.empty());
    ASSERT_EQ(notes.size(), 2U);
    EXPECT_EQ(notes[0], "1 normals for 3 points: normals computed instead");
    EXPECT_EQ(notes[1], "2 of 3 triangles left out: indices out of range");

    ifc::TriangleTextureMap map;
    map.texCoords = {{0, 0}, {1, 0}};
    map.texCoordIndex = {{1, 2, 3}}; // texture coordinate 3 does not exist
    g.triangles = {{1, 2, 3}};
    g.normals.clear();
    g.textureMaps = {map};
    notes.clear();
    EXPECT_TRUE(toTriangulatedFaceSet(g, notes).triangles.empty());
    EXPECT_EQ(notes, (std::vector<std::string>{"1 of 1 triangles left out: indices out of range"}));

    g.textureMaps[0].texCoordIndex = {{1, 2, 2}, {1, 1, 1}}; // not one entry per triangle
    notes.clear();
    TriangulatedFaceSet const untextured = toTriangulatedFaceSet(g, notes);
    EXPECT_EQ(untextured.triangles.size(), 1U);
    EXPECT_TRUE(untextured.texCoords.empty());
    EXPECT_EQ(notes.size(), 1U);

    ifc::FaceSetGeometry polygons;
    polygons.kind = ifc::GeometryKind::polygonalFaceSet;
    polygons.coordinates = g.coordinates;
    polygons.faces.indices = {1, 2, 3, 3, 2, 9};
    polygons.faces.loopStarts = {0, 3, 6};
    polygons.faces.faceStarts = {0, 1, 2};
    notes.clear();
    EXPECT_EQ(toPolygonalFaceSet(polygons, notes).faces.size(), 1U);
    EXPECT_EQ(notes, (std::vector<std::string>{"1 of 2 faces left out: indices out of range"}));
}

TEST(IfcMapping, PolygonalFacesUsePnIndexHolesAndStartAtAConvexCorner)
{
    // An L-shaped floor face whose second corner is the reflex one, and a square face with a square hole, both
    // through PnIndex (point p → coordinate 13 - p, so the loops' numbers run backwards through the list).
    std::string const data =
        "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.),(0.25,0.25,0.),(0.75,0.25,0.),"
        "(0.75,0.75,0.),(0.25,0.75,0.),(2.,0.,0.),(2.,1.,0.),(1.,2.,0.),(0.,2.,0.)));\n"
        "#11=IFCPOLYGONALFACESET(#10,.F.,(#12,#13),(12,11,10,9,8,7,6,5,4,3,2,1));\n"
        // L: (2,1), then the reflex (1,1), (1,2), (0,2), (0,0), (2,0): point numbers 3, 10, 2, 1, 12, 4.
        "#12=IFCINDEXEDPOLYGONALFACE((3,10,2,1,12,4));\n"
        // Square (0,0), (1,0), (1,1), (0,1) with the hole (0.25,0.25) .. (0.75,0.75) run the other way.
        "#13=IFCINDEXEDPOLYGONALFACEWITHVOIDS((12,11,10,9),((8,5,6,7)));\n";
    ifc::FaceSetGeometry const g = onlyGeometry(modelOf(ifcText(project("$") + data + proxy(100, "#11"))));
    std::vector<std::string> notes;
    generate::draw::PolygonalFaceSetOpenGL set = toPolygonalFaceSet(g, notes);
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(set.sharpEdges);
    EXPECT_TRUE(set.normals.empty());
    ASSERT_EQ(set.faces.size(), 2U);

    // Vertices in order of first use: the L's corners, then the square's new ones, then the hole's.
    std::vector<Point> const expectedVertices{{2, 1, 0},       {1, 1, 0},       {1, 2, 0},       {0, 2, 0},
                                              {0, 0, 0},       {2, 0, 0},       {1, 0, 0},       {0, 1, 0},
                                              {0.25, 0.25, 0}, {0.25, 0.75, 0}, {0.75, 0.75, 0}, {0.75, 0.25, 0}};
    EXPECT_EQ(set.vertices, expectedVertices);
    // The L starts where its corners turn most, at (0,2), and keeps its order; the square needs no turn.
    EXPECT_EQ(set.faces[0].outerLoop, (std::vector<std::uint32_t>{3, 4, 5, 0, 1, 2}));
    EXPECT_TRUE(set.faces[0].innerLoops.empty());
    EXPECT_EQ(set.faces[1].outerLoop, (std::vector<std::uint32_t>{4, 6, 1, 7}));
    ASSERT_EQ(set.faces[1].innerLoops.size(), 1U);
    EXPECT_EQ(set.faces[1].innerLoops[0], (std::vector<std::uint32_t>{8, 9, 10, 11}));

    // So the library's face normal, taken from the first three corners, faces up for both.
    generate::draw::calculateNormals(set);
    ASSERT_EQ(set.normals.size(), set.vertices.size());
    for (auto const& face : set.faces) {
        EXPECT_EQ(set.normals[face.outerLoop[0]], (Vector{0, 0, 1}));
    }
}

TEST(IfcMapping, WorldMatrixAppliesTransformThenUnitThenShift)
{
    ifc::Transform const turnAndMove{0, 1, 0, -1, 0, 0, 0, 0, 1, 1000, 2000, 0}; // x → y, then moved, in mm
    math::_3d::Matrix const m = worldMatrix(turnAndMove, 0.001, {-1, 0, 0.5});
    Point const p = Point{1000, 0, 0} * m;
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_NEAR(p.y, 3.0, 1e-12);
    EXPECT_NEAR(p.z, 0.5, 1e-12);
    EXPECT_FALSE(m.isMirror());
    EXPECT_TRUE(worldMatrix({-1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, 0.0254).isMirror());
}

TEST(IfcMapping, MaterialTakesColourOpacityAndName)
{
    ifc::SurfaceStyle style;
    style.name = "Brick";
    style.surfaceColour = ifc::Colour{0.5, 0.25, 1.0};
    style.transparency = 0.25;
    generate::draw::Material const m = materialOf(&style);
    EXPECT_EQ(m.getSurfaceColor(), (generate::draw::Color{0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(m.getOpacity(), 0.75f);
    EXPECT_EQ(m.getName(), "Brick");

    generate::draw::Material const plain = materialOf(nullptr);
    EXPECT_EQ(plain.getSurfaceColor(), unstyledColor);
    EXPECT_FALSE(plain.getOpacity());

    ifc::SurfaceStyle colourless;
    colourless.name = "only a name";
    EXPECT_EQ(materialOf(&colourless).getSurfaceColor(), unstyledColor);
}

TEST(IfcMapping, PolygonalTextureMapsGiveEachCornerItsCoordinateAndSelectionsPickFaces)
{
    // Two squares side by side sharing the edge of points 2 and 3; point 2 takes another coordinate in each face,
    // point 3 the same one.
    std::string const data =
        "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(1.,1.,0.),(0.,1.,0.),(2.,0.,0.),(2.,1.,0.)));\n"
        "#11=IFCPOLYGONALFACESET(#10,.F.,(#12,#13),$);\n"
        "#12=IFCINDEXEDPOLYGONALFACE((1,2,3,4));#13=IFCINDEXEDPOLYGONALFACE((2,5,6,3));\n"
        "#20=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(1.,1.),(0.,1.),(0.5,0.),(2.,1.)));\n"
        "#21=IFCINDEXEDPOLYGONALTEXTUREMAP((),#11,#20,(#22,#23));\n"
        "#22=IFCTEXTURECOORDINATEINDICES((1,2,3,4),#12);#23=IFCTEXTURECOORDINATEINDICES((5,2,6,3),#13);\n";
    ifc::FaceSetGeometry const g = onlyGeometry(modelOf(ifcText(project() + data + proxy(100, "#11"))));
    std::vector<std::string> notes;
    generate::draw::PolygonalFaceSetOpenGL const set = toPolygonalFaceSet(g, notes);
    EXPECT_TRUE(notes.empty());
    ASSERT_TRUE(set.texCoords);
    ASSERT_EQ(set.texCoords->size(), set.vertices.size());
    EXPECT_EQ(set.vertices.size(), 7U); // point 2 twice
    ASSERT_EQ(set.faces.size(), 2U);
    // Each corner of the second face (its loop may start at another corner) with the coordinate of its position.
    std::map<std::pair<double, double>, std::pair<float, float>> const expected{
        {{1, 0}, {0.5f, 0}}, {{2, 0}, {1, 0}}, {{2, 1}, {2, 1}}, {{1, 1}, {1, 1}}};
    ASSERT_EQ(set.faces[1].outerLoop.size(), 4U);
    for (std::uint32_t const v : set.faces[1].outerLoop) {
        TexCoord const uv = (*set.texCoords)[v];
        EXPECT_EQ(expected.at({set.vertices[v].x, set.vertices[v].y}), std::make_pair(uv.u, uv.v));
    }

    // Untextured: one vertex per position. Selected by group: only the faces of that group.
    generate::draw::PolygonalFaceSetOpenGL const plain = toPolygonalFaceSet(g, notes, {false, {}, 0});
    EXPECT_FALSE(plain.texCoords);
    EXPECT_EQ(plain.vertices.size(), 6U);
    std::vector<std::uint32_t> const groups{7, 3};
    generate::draw::PolygonalFaceSetOpenGL const picked = toPolygonalFaceSet(g, notes, {true, groups, 3});
    ASSERT_EQ(picked.faces.size(), 1U);
    EXPECT_EQ(picked.vertices.size(), 4U);
    EXPECT_EQ(picked.vertices[picked.faces[0].outerLoop[0]].x + picked.vertices[picked.faces[0].outerLoop[2]].x, 3.0);
    // The same for the triangles of a triangulated set, the textured ones included.
    ifc::FaceSetGeometry const triangles =
        onlyGeometry(modelOf(ifcText(project() + texturedSquare + texCoordIndex + proxy(100, "#11"))));
    std::vector<std::uint32_t> const secondOnly{0, 1};
    TriangulatedFaceSet const one = toTriangulatedFaceSet(triangles, notes, {true, secondOnly, 1});
    ASSERT_EQ(one.triangles.size(), 1U);
    EXPECT_EQ(one.texCoordIndexMap.size(), 3U);
    EXPECT_TRUE(notes.empty());
}

TEST(IfcMapping, MaterialTakesTheRendering)
{
    ifc::SurfaceStyle style;
    style.surfaceColour = ifc::Colour{0.5, 0.5, 1.0};
    style.diffuseColour = ifc::Colour{0.25, 0.5, 0.75};
    style.specularFactor = 0.5;
    style.specularRoughness = 0.5;
    style.reflectance = ifc::ReflectanceMethod::metal;
    generate::draw::Material const m = materialOf(&style);
    EXPECT_EQ(m.getDiffuseColor(), (generate::draw::Color{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(m.getSpecularColor(), (generate::draw::Color{0.25f, 0.25f, 0.5f}));
    EXPECT_EQ(m.getSpecularHighlight(), 6.0f); // 2 / 0.5² - 2: the exponent of the same spread
    EXPECT_EQ(m.getReflectanceMehod(), generate::draw::Material::Reflectance::Metal);

    style.specularRoughness.reset();
    style.specularExponent = 64.0;
    style.reflectance = ifc::ReflectanceMethod::physical;
    EXPECT_EQ(materialOf(&style).getSpecularHighlight(), 64.0f);
    EXPECT_EQ(materialOf(&style).getReflectanceMehod(), generate::draw::Material::Reflectance::Physical);
}

} // namespace
} // namespace zet::scene
