/*
 * Runs each .ifc file of the samples folder through the reader and the drawing step, then checks
 * the resulting meshes. The general checks (consistent meshes, normals, closed sets facing
 * outward) hold for whatever files are found; the triangle totals are compared only for files
 * named in the table. With no samples at all the test is skipped, but with some of the listed ones
 * absent it fails.
 */
#include <gtest/gtest.h>

#include "ViewerTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zet::viewer {
namespace {

using namespace zet::viewer::test;

std::filesystem::path const samples{ZETDRAW_IFC_SAMPLES_DIR};

std::vector<std::filesystem::path> sampleFiles()
{
    std::vector<std::filesystem::path> files;
    // With an error code, opening a missing folder gives an end iterator instead of an exception,
    // so the list stays empty and the test can skip.
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(samples, error)) {
        if (entry.path().extension() == ".ifc") {
            files.push_back(entry.path());
        }
    }
    // Directory order is unspecified; sorting keeps runs and their messages comparable.
    std::sort(files.begin(), files.end());
    return files;
}

// The public IFC samples (see SOURCES.md beside them) through the reader and the library, as zetdraw-view draws them.
TEST(SampleFiles, TriangleCountsIndicesInRangeClosedSetsOutward)
{
    auto const files = sampleFiles();
    if (files.empty()) {
        GTEST_SKIP() << "no sample files in " << samples << " (set ZETDRAW_IFC_SAMPLES_DIR)";
    }
    // Triangles that reach the back ends, per file; polygonal sets counted after tessellation.
    std::map<std::string, std::size_t> const expectedTriangles{
        {"basin-tessellation.ifc", 234},
        {"beam-curved-i-shape-tessellated.ifc", 8112},
        {"column-straight-rectangle-tessellation.ifc", 12},
        {"polygonal-face-tessellation.ifc", 28},
        {"slab-tessellated-unique-vertices.ifc", 20},
        {"tessellated-item.ifc", 12},
        {"tessellation-with-image-texture.ifc", 64},
        {"tessellation-with-individual-colors.ifc", 12},
    };
    // Counts the table entries met, so that a listed sample that is absent cannot go unnoticed.
    std::size_t known = 0;
    for (auto const& path : files) {
        std::string const name = path.filename().string();
        SCOPED_TRACE(name);
        // The textured sample is a type library: only its boiler type holds geometry, drawn when asked for.
        ifc::ExtractOptions options;
        options.includeUnusedTypeMaps = name == "tessellation-with-image-texture.ifc";
        ifc::TessellatedModel const model = ifc::readTessellatedModel(path, {}, options);
        auto const drawn = drawModel(model);
        ASSERT_FALSE(drawn.empty());
        std::size_t triangles = 0;
        for (DrawnItem const& item : drawn) {
            SCOPED_TRACE("#" + std::to_string(item.geometry->entityId));
            // The message is evaluated only on failure, so `notes[0]` is read only when there is a
            // note.
            EXPECT_TRUE(item.prepared.notes.empty()) << item.prepared.notes[0];
            EXPECT_EQ(item.prepared.stats.degenerateTriangles, 0U);
            ASSERT_TRUE(item.placed);
            demo::Mesh const& mesh = *item.placed;
            EXPECT_TRUE(isConsistent(mesh));
            EXPECT_FALSE(mesh.normals.empty());
            EXPECT_EQ(!mesh.texCoords.empty(), !item.geometry->textureMaps.empty());
            // An open set bounds no volume, so only closed ones are tested. A closed set turned
            // inside out is still closed; the sign of the volume tells: a unit cube gives +1
            // facing outward, -1 facing inward.
            if (item.geometry->closed == true) {
                EXPECT_TRUE(isClosed(mesh));
                EXPECT_GT(signedVolume(mesh), 0.0);
            }
            triangles += mesh.triangles.size();
        }
        if (auto const it = expectedTriangles.find(name); it != expectedTriangles.end()) {
            EXPECT_EQ(triangles, it->second);
            ++known;
        }
    }
    EXPECT_EQ(known, expectedTriangles.size()) << "a sample file is missing from " << samples;
}

} // namespace
} // namespace zet::viewer
