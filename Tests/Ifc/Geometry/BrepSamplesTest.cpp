/*
 * Reads sample files from disk and checks the number of products, whether each geometry record is
 * closed as expected and, for closed ones, that its faces point outward. Records are tested one at
 * a time through recordMesh, and the volume of a whole file only where it is known.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <filesystem>
#include <string>

namespace zet::ifc::test {
namespace {

std::filesystem::path const geometrySamples = std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry";

// One record as a mesh of its own, in its item's coordinates.
geometry::Mesh recordMesh(FaceSetGeometry const& g)
{
    // placedMesh takes a whole model, so the record is copied into one with a single product. The
    // item stays at its defaults, which must mean geometry 0 without any movement.
    TessellatedModel one;
    one.geometries.push_back(g);
    one.products.push_back({});
    one.products[0].items.push_back({});
    return placedMesh(one);
}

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
    };
    for (Case const c : {Case{"brep-model.ifc", 1, true, 1000. * 1000. * 2000.}, Case{"surface-model.ifc", 1, false, 0},
                         Case{"basin-faceted-brep.ifc", 1, true, 0}, Case{"Sample_entities.ifc", 2, true, 0}}) {
        SCOPED_TRACE(c.file);
        TessellatedModel const model = readTessellatedModel(geometrySamples / c.file);
        for (Diagnostic const& d : model.diagnostics) {
            ADD_FAILURE() << d.toString();
        }
        // A wrong count ends the whole test, so the files after this one are not checked.
        ASSERT_EQ(model.products.size(), c.products);
        for (Product const& product : model.products) {
            ASSERT_FALSE(product.items.empty());
            for (GeometryItem const& item : product.items) {
                FaceSetGeometry const& g = model.geometries[item.geometry];
                // A record that does not say whether it is closed counts as open.
                EXPECT_EQ(g.closed.value_or(false), c.closed) << g.entityId;
                // In a sum over the product, a small solid turned inward could hide behind a
                // larger one.
                geometry::Mesh const mesh = recordMesh(g);
                if (c.closed) {
                    EXPECT_TRUE(geometry::edgesPairUp(mesh)) << g.entityId;
                    EXPECT_GT(geometry::signedVolume(mesh), 0) << g.entityId;
                }
            }
        }
        if (c.volume != 0) {
            EXPECT_NEAR(geometry::signedVolume(placedMesh(model)), c.volume, c.volume * 1e-9);
        }
    }
}

} // namespace
} // namespace zet::ifc::test
