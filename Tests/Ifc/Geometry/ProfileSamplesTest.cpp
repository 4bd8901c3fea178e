/*
 * Reads sample files from disk and checks that their extruded products come out without
 * diagnostics, closed and with positive volume. Where the profile has a formula, the volume of
 * each product is compared with it as well, in file order. The expected values are those of true
 * curves, so the tolerance has to cover what the chords cut off.
 */
#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

std::filesystem::path const samples = std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry";

/// The placed volume of each product in file order.
std::vector<double> productVolumes(TessellatedModel const& model)
{
    std::vector<double> volumes;
    for (Product const& product : model.products) {
        // Items refer to geometries by index, so the model of one product keeps the whole list;
        // leaving out unused records would shift the indices.
        TessellatedModel one;
        one.geometries = model.geometries;
        one.products.push_back(product);
        volumes.push_back(geometry::signedVolume(placedMesh(one)));
    }
    return volumes;
}

TEST(ProfileSamples, ExtrusionsOfProfilesAreDrawnClosedAndOutward)
{
    // The samples are optional: without the directory the test is skipped, not failed.
    if (!std::filesystem::exists(samples)) {
        GTEST_SKIP() << "no sample files in " << samples;
    }
    constexpr double pi = std::numbers::pi;
    struct Case {
        char const* file;
        std::size_t products;
        // Expected volumes of the products in file order, where the profile's formula gives them (relative error
        // allowed for the default discretisation); empty: only closed and outward.
        std::vector<double> volumes;
        double tolerance;
    };
    // IPE200: 2·b·tf + (h - 2·tf)·tw + (4 - π)·r².
    double const ipe200 = 2 * 100 * 8.5 + (200 - 2 * 8.5) * 5.6 + (4 - pi) * 12 * 12;
    // CHS 219.1 × 6.3.
    double const chs = pi * (109.55 * 109.55 - 103.25 * 103.25);
    std::vector<Case> const cases{
        {"beam-extruded-solid.ifc", 1, {}, 0},
        {"column-extruded-solid.ifc", 1, {ipe200 * 2000}, 5e-4},
        {"slab-extruded-solid.ifc", 1, {}, 0},
        {"beam-varying-profiles.ifc", 2, {ipe200 * 1000, chs * 1000}, 5e-4},
        // A half disc of radius 1000, a Reuleaux triangle of width 1732.05, an elliptic sector of 45° (1000 × 500).
        {"curve-parameters-in-degrees.ifc",
         3,
         {pi * 1e6 / 2 * 2000, (pi - std::sqrt(3.0)) / 2 * 1732.05081 * 1732.05081 * 2000,
          1000 * 500 / 2 * (pi / 4) * 2000},
         5e-4},
        {"ISSUE_044_test_IFCCOMPOSITEPROFILEDEF.ifc", 0, {}, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        // The tolerances below assume the chord rule of finelyCut(); a coarser cut loses more
        // volume on the round parts.
        TessellatedModel const model = readTessellatedModel(samples / c.file, {}, finelyCut());
        for (Diagnostic const& d : model.diagnostics) {
            ADD_FAILURE() << d.toString();
        }
        ASSERT_FALSE(model.products.empty());
        // A count of 0 stands for a number of products that is not checked.
        if (c.products != 0) {
            EXPECT_EQ(model.products.size(), c.products);
        }
        for (Product const& product : model.products) {
            EXPECT_FALSE(product.items.empty()) << product.name;
            for (GeometryItem const& item : product.items) {
                // A record that does not say whether it is closed counts as open here.
                EXPECT_TRUE(model.geometries[item.geometry].closed.value_or(false)) << product.name;
            }
        }
        std::vector<double> const volumes = productVolumes(model);
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            // The signed volume is positive only when the faces are wound outward.
            EXPECT_GT(volumes[i], 0) << model.products[i].name;
            if (i < c.volumes.size()) {
                // The tolerance is relative: the column's 2848.4 · 2000 may be off by 5e-4 of
                // itself, about 2848.
                EXPECT_NEAR(volumes[i], c.volumes[i], c.volumes[i] * c.tolerance) << model.products[i].name;
            }
        }
    }
}

} // namespace
} // namespace zet::ifc::test
