/*
 * Reads real IFC sample files from disk and checks the models they give. One test goes through
 * whatever .ifc files the sample directory holds, verifies the indices of every placed geometry
 * and that closed face sets point outward, and compares totals with a table for the files it
 * knows. The other looks closely at placements, styles, textures and colours in four named files.
 * Without samples both tests are skipped.
 */
#include <gtest/gtest.h>

#include "Ifc/Model/TessellatedModelReader.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zet::ifc {
namespace {

// The directory is fixed at compile time by a macro that the build has to define.
std::filesystem::path const samples{ZETDRAW_IFC_SAMPLES_DIR};

// Opening the directory with an error code gives an empty range if it does not exist, so the
// caller can skip the test instead of failing on an exception. The order of directory entries is
// unspecified, hence the sort, which keeps runs comparable.
std::vector<std::filesystem::path> sampleFiles()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(samples, error)) {
        if (entry.path().extension() == ".ifc") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// Every index of `g` selects an element of the list it indexes.
void expectIndicesInRange(FaceSetGeometry const& g, std::string const& where)
{
    // Indices into points and texture coordinates count from 1 as in the file, so 0 is out of
    // range and the size itself is allowed.
    std::size_t const points = g.pointCount();
    for (std::uint64_t p : g.pnIndex) {
        EXPECT_TRUE(p >= 1 && p <= g.coordinates.size()) << where << " PnIndex " << p;
    }
    for (auto const& triangle : g.triangles) {
        for (std::uint64_t p : triangle) {
            EXPECT_TRUE(p >= 1 && p <= points) << where << " corner " << p;
        }
    }
    for (std::uint64_t p : g.faces.indices) {
        EXPECT_TRUE(p >= 1 && p <= points) << where << " face index " << p;
    }
    EXPECT_TRUE(g.normals.empty() || g.normals.size() == points) << where;
    for (TriangleTextureMap const& map : g.textureMaps) {
        // Without an index of its own, a texture map is addressed by the triangle corners, so it
        // needs at least one coordinate pair for each point. With one, it needs an entry for each
        // triangle.
        EXPECT_TRUE(map.texCoordIndex.empty() ? map.texCoords.size() >= points
                                              : map.texCoordIndex.size() == g.triangles.size())
            << where;
        for (auto const& triangle : map.texCoordIndex) {
            for (std::uint64_t t : triangle) {
                EXPECT_TRUE(t >= 1 && t <= map.texCoords.size()) << where << " texture index " << t;
            }
        }
        EXPECT_TRUE(map.loopTexCoords.empty() || map.loopTexCoords.size() == g.faces.indices.size()) << where;
        for (std::uint64_t t : map.loopTexCoords) {
            EXPECT_TRUE(t >= 1 && t <= map.texCoords.size()) << where << " texture index " << t;
        }
    }
    if (g.colourMap) {
        // Colour indices, unlike the others, count from 0, so they must stay below the number of
        // colours.
        EXPECT_EQ(g.colourMap->faceColours.size(), g.triangles.size() + g.faces.faceCount()) << where;
        for (std::uint32_t c : g.colourMap->faceColours) {
            EXPECT_LT(c, g.colourMap->colours.size()) << where;
        }
    }
}

/// Signed volume enclosed by the faces of `g` placed by `m`: positive when the faces point outward.
double signedVolume(FaceSetGeometry const& g, Transform const& m)
{
    auto const position = [&](std::uint64_t p) {
        // A corner may lead to its coordinates in two steps: with PnIndex (3, 1, 2), corner 1
        // gives row 3, which is coordinates[2].
        std::uint64_t const row = g.pnIndex.empty() ? p : g.pnIndex[p - 1];
        return transformPoint(g.coordinates[row - 1], m);
    };
    // One sixth of a · (b × c), the signed volume of the tetrahedron from the origin to the
    // triangle. For the three unit vectors in order it is 1/6, and swapping two corners makes it
    // -1/6. Over a closed surface the parts outside the body cancel.
    auto const tetrahedron = [](Vector3 const& a, Vector3 const& b, Vector3 const& c) {
        return (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                a[2] * (b[0] * c[1] - b[1] * c[0])) /
               6;
    };
    double volume = 0;
    for (auto const& t : g.triangles) {
        volume += tetrahedron(position(t[0]), position(t[1]), position(t[2]));
    }
    // Holes run against their outer loop, so fanning every loop adds up to the face.
    for (std::size_t f = 0; f < g.faces.faceCount(); ++f) {
        for (std::size_t k = 0; k < g.faces.loopCount(f); ++k) {
            auto const loop = g.faces.loop(f, k);
            // A loop of five corners gives the triangles 0-1-2, 0-2-3 and 0-3-4. Adding 1 to i,
            // rather than subtracting from the unsigned size, keeps an empty loop from wrapping
            // around.
            for (std::size_t i = 1; i + 1 < loop.size(); ++i) {
                volume += tetrahedron(position(loop[0]), position(loop[i]), position(loop[i + 1]));
            }
        }
    }
    return volume;
}

// Totals for one file. Triangles and faces are added up per placed item, so a geometry used twice
// counts twice.
struct Expected {
    std::size_t triangles;
    std::size_t polygonalFaces;
    double lengthUnitInMetres;
    bool textured;
};

TEST(SampleFiles, EachParsesAndYieldsGeometryWithIndicesInRange)
{
    auto const files = sampleFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no sample files in " << samples;
    }
    // A file not in this table still goes through the general checks; only the comparison of
    // totals is left out.
    std::map<std::string, Expected> const expected{
        {"basin-tessellation.ifc", {234, 0, 0.001, false}},
        {"beam-curved-i-shape-tessellated.ifc", {8112, 0, 1.0, false}},
        {"column-straight-rectangle-tessellation.ifc", {12, 0, 0.0254, false}},
        {"polygonal-face-tessellation.ifc", {0, 11, 0.001, false}},
        {"slab-tessellated-unique-vertices.ifc", {20, 0, 1.0, false}},
        {"tessellated-item.ifc", {12, 0, 0.001, false}},
        {"tessellation-with-image-texture.ifc", {64, 0, 0.0254, true}},
        {"tessellation-with-individual-colors.ifc", {12, 0, 0.001, false}},
    };
    for (auto const& path : files) {
        std::string const name = path.filename().string();
        SCOPED_TRACE(name);
        // The textured sample is a type library: only its boiler type holds geometry, drawn when asked for.
        ExtractOptions options;
        options.includeUnusedTypeMaps = name == "tessellation-with-image-texture.ifc";
        TessellatedModel model;
        // The model is declared outside the macro because a variable declared within it would not
        // outlive the statement.
        ASSERT_NO_THROW(model = readTessellatedModel(path, {}, options));
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
        ASSERT_FALSE(model.products.empty());
        std::size_t triangles = 0;
        std::size_t faces = 0;
        bool textured = false;
        for (Product const& product : model.products) {
            ASSERT_FALSE(product.items.empty());
            for (GeometryItem const& item : product.items) {
                ASSERT_LT(item.geometry, model.geometries.size());
                FaceSetGeometry const& g = model.geometries[item.geometry];
                expectIndicesInRange(g, name);
                triangles += g.triangles.size();
                faces += g.faces.faceCount();
                textured = textured || !g.textureMaps.empty();
                // The sum is a volume only for a closed surface, so other face sets are passed
                // over. A mirroring transform would turn the sign, so a positive result also
                // relies on placements that do not mirror.
                if (g.closed == true) {
                    EXPECT_GT(signedVolume(g, item.transform), 0) << "#" << g.entityId;
                }
            }
        }
        if (auto const it = expected.find(name); it != expected.end()) {
            EXPECT_EQ(triangles, it->second.triangles);
            EXPECT_EQ(faces, it->second.polygonalFaces);
            EXPECT_DOUBLE_EQ(model.lengthUnitInMetres, it->second.lengthUnitInMetres);
            EXPECT_EQ(textured, it->second.textured);
        }
    }
}

TEST(SampleFiles, PlacesAndStylesAsTheFilesSay)
{
    // One file stands for the whole set here: if it exists, the others named below are expected to
    // exist too.
    if (!std::filesystem::exists(samples / "column-straight-rectangle-tessellation.ifc")) {
        GTEST_SKIP() << "no sample files in " << samples;
    }
    TessellatedModel const column = readTessellatedModel(samples / "column-straight-rectangle-tessellation.ifc");
    ASSERT_EQ(column.products.size(), 1U);
    EXPECT_EQ(column.products[0].type, "IFCCOLUMN");
    EXPECT_EQ(column.products[0].name, "Column #1");
    // Entries 9 to 11 are the translation, compared exactly without a tolerance.
    Transform const& at = column.products[0].items[0].transform;
    EXPECT_EQ((Vector3{at[9], at[10], at[11]}), (Vector3{432, 288, 48}));
    EXPECT_EQ(column.geometries[0].normals.size(), 24U);

    ExtractOptions types;
    types.includeUnusedTypeMaps = true;
    TessellatedModel const textured = readTessellatedModel(samples / "tessellation-with-image-texture.ifc", {}, types);
    ASSERT_EQ(textured.products.size(), 1U);
    EXPECT_TRUE(textured.products[0].isType); // only the boiler type holds the geometry
    ASSERT_TRUE(textured.products[0].items[0].style);
    // An item refers to its style by an optional index into the model's list, so its presence is
    // asserted before it is dereferenced.
    SurfaceStyle const& style = textured.styles[*textured.products[0].items[0].style];
    ASSERT_TRUE(style.surfaceColour);
    EXPECT_EQ(style.surfaceColour->red, 1.0);
    ASSERT_EQ(textured.geometries[0].textureMaps.size(), 1U);
    ASSERT_EQ(textured.geometries[0].textureMaps[0].textures.size(), 1U);
    // Textures are shared in the same way: the map holds indices, and the textures themselves
    // belong to the model.
    Texture const& texture = textured.textures[textured.geometries[0].textureMaps[0].textures[0]];
    EXPECT_EQ(texture.url, "texture.png");
    // The stored path is in normal form, so the expected one is normalised before comparing.
    EXPECT_EQ(std::filesystem::path(texture.path), (samples / "texture.png").lexically_normal());
    EXPECT_EQ(texture.format, ImageFormat::png); // read beside the IFC file
    // The data has the size of the file on disk: the image is kept in its encoded form, not
    // unpacked into pixels.
    EXPECT_EQ(texture.data.size(), std::filesystem::file_size(samples / "texture.png"));

    TessellatedModel const colours = readTessellatedModel(samples / "tessellation-with-individual-colors.ifc");
    ASSERT_TRUE(colours.geometries.at(0).colourMap);
    ColourMap const& map = *colours.geometries[0].colourMap;
    ASSERT_EQ(map.colours.size(), 3U); // red, green, yellow
    EXPECT_EQ(map.colours[1].green, 0.501960784313725);
    // Twelve entries for the twelve triangles of this file: triangles 2 and 3 are green, 4 and 5
    // yellow, and the rest red.
    EXPECT_EQ(map.faceColours, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0}));

    TessellatedModel const item = readTessellatedModel(samples / "tessellated-item.ifc");
    EXPECT_EQ(item.products[0].items[0].transform[9], 1000.0);
}

} // namespace
} // namespace zet::ifc
