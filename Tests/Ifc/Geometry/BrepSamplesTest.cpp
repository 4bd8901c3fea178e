#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <filesystem>
#include <map>
#include <vector>
#include <string>

namespace zet::ifc::test {
namespace {

std::filesystem::path const geometrySamples = std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry";

TEST(BrepSamples, EachIsDrawnItsClosedSolidsOutward)
{
    if (!std::filesystem::is_directory(geometrySamples)) {
        GTEST_SKIP() << "no sample files in " << geometrySamples;
    }
    struct Case {
        char const* file;
        std::size_t products;
        bool closed;   // every record a closed solid
        double volume; // of all products in the file's units cubed, placed; 0: not checked
        double tolerance = 1e-9; // relative, of the volume
    };
    for (Case const c : {Case{"brep-model.ifc", 1, true, 1000. * 1000. * 2000.}, Case{"surface-model.ifc", 1, false, 0},
                         Case{"basin-faceted-brep.ifc", 1, true, 0}, Case{"Sample_entities.ifc", 2, true, 0},
                         // Its sides are bilinear B-spline patches between squares turned 60° apart: the volume
                         // of the sections' squares, 2/3 + cos 60° / 3, within the chord rule's millimetre over
                         // about 4 m² of curved sides.
                         Case{"cube-advanced-brep.ifc", 1, true, 5.0 / 6.0, 0.005}}) {
        SCOPED_TRACE(c.file);
        TessellatedModel const model = readTessellatedModel(geometrySamples / c.file);
        for (Diagnostic const& d : model.diagnostics) {
            ADD_FAILURE() << d.toString();
        }
        ASSERT_EQ(model.products.size(), c.products);
        for (Product const& product : model.products) {
            ASSERT_FALSE(product.items.empty());
            // The records of one solid (flat faces, round sides, curved faces) close it together.
            std::map<std::uint64_t, std::vector<GeometryItem>> solids;
            for (GeometryItem const& item : product.items) {
                FaceSetGeometry const& g = model.geometries[item.geometry];
                EXPECT_EQ(g.closed.value_or(false), c.closed) << g.entityId;
                solids[g.entityId].push_back(item);
            }
            for (auto const& [id, items] : solids) {
                geometry::Mesh const mesh = placedMesh(model, items);
                if (c.closed) {
                    EXPECT_TRUE(test::edgesPairUp(mesh)) << id;
                    EXPECT_GT(geometry::signedVolume(mesh), 0) << id;
                }
            }
        }
        if (c.volume != 0) {
            EXPECT_NEAR(geometry::signedVolume(placedMesh(model)), c.volume, c.volume * c.tolerance);
        }
    }
}

} // namespace
} // namespace zet::ifc::test
