/*
 * Reads sample IFC files from disk and checks the tessellated result against figures worked out
 * beforehand. Each test skips when its sample is absent, reads the model, checks its products,
 * then joins the placed items into one mesh whose extent, and in the first two tests volume, is
 * compared. Each test also passes the model to expectClosedSolidsOutward, which takes the solids
 * one at a time, so one wound inward cannot hide in a sum over the model. The tests share only the
 * sample directory and can run in any order.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace zet::ifc::test {
namespace {

std::filesystem::path const geometrySamples = std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry";

// Every closed solid of the model (the records that one item gave, placed alike: its flat faces and round sides)
// closes up and winds outward where it is placed.
void expectClosedSolidsOutward(TessellatedModel const& model)
{
    for (Product const& product : model.products) {
        std::span<GeometryItem const> const items = product.items;
        // The transform is part of the key because one entity can be mapped to several places;
        // each placement is then a solid of its own.
        auto const sameSolid = [&](GeometryItem const& a, GeometryItem const& b) {
            return model.geometries[a.geometry].entityId == model.geometries[b.geometry].entityId &&
                   a.transform == b.transform;
        };
        // No increment here: i jumps to j, the end of the run. Since j starts at i + 1, the loop
        // moves on even when a solid has a single record. Only neighbouring records are joined, so
        // those of one solid must stand together in the product.
        for (std::size_t i = 0; i < items.size();) {
            std::size_t j = i + 1;
            while (j < items.size() && sameSolid(items[i], items[j])) {
                ++j;
            }
            // Flat faces or round sides alone may leave open edges, so the whole run is joined
            // before its edges are paired.
            geometry::Mesh const solid = placedMesh(model, items.subspan(i, j - i));
            // Open meshes pass without a check, so a caller that needs a closed result must expect
            // that itself, as the extrusion test does.
            if (solid.closed) {
                EXPECT_TRUE(edgesPairUp(solid)) << "#" << model.geometries[items[i].geometry].entityId;
                EXPECT_GT(geometry::signedVolume(solid), 0) << "#" << model.geometries[items[i].geometry].entityId;
            }
            i = j;
        }
    }
}

TEST(SolidSamples, ExtrusionsCsgAndMappedSolidsAreDrawnWhereTheFilesPutThem)
{
    // One file stands for the whole set of five.
    if (!std::filesystem::exists(geometrySamples / "extruded-solid.ifc")) {
        GTEST_SKIP() << "no sample files in " << geometrySamples;
    }
    // Extents worked out from each file: placements, profiles and mapping operators (r = 500 / √2 for the squares
    // of 1000 turned by 45° and halved).
    double const r = 500 / std::numbers::sqrt2;
    // Here `items` counts records of flat faces, not all records, and `volume` is the sum over the
    // solids of the file.
    struct Case {
        char const* file;
        std::size_t items;
        double volume;
        Vector3 low;
        Vector3 high;
    };
    // For the mapped shape r is about 353.55, so x runs from 646.45 to 1353.55. A side of 500
    // still gives the volume 500 · 500 · 2000, as turning does not change it.
    for (Case const& c : {
             Case{"extruded-solid.ifc", 1, 1000. * 1000. * 2000., {500, -500, 0}, {1500, 500, 2000}},
             Case{"wall-extruded-solid.ifc", 1, 5000. * 270. * 2000., {0, 0, 0}, {5000, 270, 2000}},
             Case{"csg-primitive.ifc", 1, 1000. * 1000. * 2000., {500, -500, 0}, {1500, 500, 2000}},
             Case{"mapped-shape-with-transformation.ifc",
                  1,
                  500. * 500. * 2000.,
                  {1000 - r, -r, 0},
                  {1000 + r, r, 2000}},
             Case{"mapped-shape-with-multiple-items.ifc",
                  4,
                  4 * 500. * 500. * 2000.,
                  {1000 - r, -r, 0},
                  {2000 + r, 1000 + r, 2000}},
         }) {
        SCOPED_TRACE(c.file);
        TessellatedModel const model = readTessellatedModel(geometrySamples / c.file);
        // The streamed text is evaluated only when the expectation fails, so diagnostics[0] is
        // read only when there is one.
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
        EXPECT_TRUE(model.skippedItemTypes.empty());
        ASSERT_EQ(model.products.size(), 1u);
        std::size_t items = 0;
        for (GeometryItem const& item : model.products[0].items) {
            // Smooth records are left out, so round sides held in a record of their own do not add
            // to the count.
            items += model.geometries[item.geometry].smooth ? 0 : 1;
        }
        EXPECT_EQ(items, c.items);
        expectClosedSolidsOutward(model);
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_NEAR(geometry::signedVolume(mesh), c.volume, c.volume * 1e-9);
        auto const [low, high] = extentOf(mesh);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(low[k], c.low[k], 1e-6);
            EXPECT_NEAR(high[k], c.high[k], 1e-6);
        }
    }
}

TEST(SolidSamples, BathOfACsgDifferenceIsAtLeastItsBlock)
{
    std::filesystem::path const file = geometrySamples / "bath-csg-solid.ifc";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "sample not found: " << file;
    }
    // IfcCsgSolid of IfcBooleanResult(DIFFERENCE, block 2000 × 800 × 800, a rounded rectangle 1800 × 600 with
    // corners of 200 extruded 700 from z = 100): the block's box whatever is cut from inside it.
    TessellatedModel const model = readTessellatedModel(file);
    ASSERT_EQ(model.products.size(), 1u);
    EXPECT_EQ(model.products[0].type, "IFCSANITARYTERMINAL");
    geometry::Mesh const mesh = placedMesh(model);
    auto const [low, high] = extentOf(mesh);
    // Compared without a tolerance: the cut stays inside the block, so its whole-number corners
    // must come through unchanged.
    EXPECT_EQ(low, (Vector3{0, 0, 0}));
    EXPECT_EQ(high, (Vector3{2000, 800, 800}));
    double const block = 2000. * 800. * 800.;
    // Each rounded corner loses r² − πr²/4, the four together (4 − π)r², about 34336 of 1080000.
    // Times 700 the basin is about 7.32e8, which leaves about 5.48e8 of the block's 1.28e9.
    double const basin = (1800. * 600. - (4 - std::numbers::pi) * 200. * 200.) * 700.;
    double const volume = geometry::signedVolume(mesh);
    // These two bounds hold whether or not the difference was made: the whole block is the upper
    // limit, the block less its basin the lower.
    EXPECT_LE(volume, block * (1 + 1e-9));
    EXPECT_GE(volume, (block - basin) * (1 - 1e-3));
    // A volume this close to the full block means nothing was cut away, which is accepted only
    // with a diagnostic on entity 207.
    if (volume > block * (1 - 1e-9)) {
        EXPECT_TRUE(hasDiagnostic(model, 207, "")) << "the difference not made is not reported";
    }
    if (geometry::booleansAvailable()) {
        // The basin's corners are chords, inside their arcs: what is left is a little more than the formula's.
        EXPECT_NEAR(volume, block - basin, (block - basin) * 2e-3);
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics.front().toString();
    }
    expectClosedSolidsOutward(model);
}

TEST(SolidSamples, Ifc2x3SampleEntitiesDrawsBothBoardsStyled)
{
    std::filesystem::path const file = geometrySamples / "Sample_entities.ifc";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "sample not found: " << file;
    }
    // Two distribution boards map one representation of six faceted breps, styled through presentation style
    // assignments of IFC2X3 renderings. The extent comes from the brep points under each board's placement chain.
    TessellatedModel const model = readTessellatedModel(file);
    EXPECT_EQ(model.schema, "IFC2X3");
    ASSERT_EQ(model.products.size(), 2u);
    for (Product const& board : model.products) {
        EXPECT_EQ(board.type, "IFCELECTRICDISTRIBUTIONPOINT");
        EXPECT_EQ(board.items.size(), 6u);
        for (GeometryItem const& item : board.items) {
            EXPECT_TRUE(item.style);
        }
    }
    // The item's style is an optional index into model.styles, hence the dereference inside the
    // subscript.
    SurfaceStyle const& first = model.styles[*model.products[0].items[0].style];
    EXPECT_EQ(first.entityId, 377u);
    ASSERT_TRUE(first.surfaceColour);
    EXPECT_NEAR(first.surfaceColour->green, 0.607843137254902, 1e-12);
    ASSERT_TRUE(first.transparency);
    EXPECT_NEAR(*first.transparency, 0.901960784313726, 1e-12);
    // One box round both boards, about 1098 × 1143 × 4940, so a wrong placement of either board
    // that moves an outer face shows here.
    auto const [low, high] = extentOf(placedMesh(model));
    Vector3 const expectedLow{34093.86090647118, 51943.05480795492, 600};
    Vector3 const expectedHigh{35192.01790353062, 53085.65238577718, 5540};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(low[k], expectedLow[k], 1e-6);
        EXPECT_NEAR(high[k], expectedHigh[k], 1e-6);
    }
    expectClosedSolidsOutward(model);
}

} // namespace
} // namespace zet::ifc::test
