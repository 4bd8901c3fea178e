/*
 * Checks how appearanceOf turns a drawing material into the metallic, roughness, opacity and
 * colour values of an Appearance. The first test runs a table of reflectance methods with and
 * without a highlight or opacity; the second feeds in colours and an opacity outside the unit
 * interval.
 */
#include <gtest/gtest.h>

#include "DemoBackEnd.h"

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace zet::demo {
namespace {

using generate::draw::Material;
using Reflectance = Material::Reflectance;

TEST(Appearance, SurfaceStylesMapOntoMetallicAndRoughness)
{
    struct Case {
        Reflectance method;
        std::optional<float> highlight;
        std::optional<float> opacity;
        float metallic;
        float roughness;
        float expectedOpacity;
    };
    // Roughness is expected to be sqrt(2 / (exponent + 2)), about 0.174 here.
    float const sharp = std::sqrt(2.0f / 66.0f); // a Phong exponent of 64
    // The highlight counts only for some methods. Mirror with exponent 2 would give sqrt(2 / 4),
    // about 0.71, yet stays at 0.05, and Matt stays at 1 despite its 64. Phong with exponent 0
    // gives sqrt(2 / 2) = 1, so zero is a real highlight and not a missing one.
    std::vector<Case> const cases{
        {Reflectance::NotDefined, std::nullopt, std::nullopt, 0, 0.85f, 1},
        {Reflectance::NotDefined, 64.0f, std::nullopt, 0, sharp, 1},
        {Reflectance::Metal, std::nullopt, std::nullopt, 1, 0.35f, 1},
        {Reflectance::Metal, 64.0f, std::nullopt, 1, sharp, 1},
        {Reflectance::Mirror, 2.0f, std::nullopt, 1, 0.05f, 1},
        {Reflectance::Glass, std::nullopt, std::nullopt, 0, 0.05f, 0.5f},
        {Reflectance::Glass, std::nullopt, 0.8f, 0, 0.05f, 0.8f},
        {Reflectance::Matt, 64.0f, std::nullopt, 0, 1, 1},
        {Reflectance::Flat, std::nullopt, 0.25f, 0, 1, 0.25f},
        {Reflectance::Plastic, std::nullopt, std::nullopt, 0, 0.4f, 1},
        {Reflectance::Phong, 0.0f, std::nullopt, 0, 1, 1},
        {Reflectance::Blinn, std::nullopt, std::nullopt, 0, 0.5f, 1},
        {Reflectance::Physical, -1.0f, std::nullopt, 0, 0.5f, 1}, // a negative exponent is no highlight
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        Material material;
        material.setReflectanceMehod(c.method);
        material.setSpecularHighlight(c.highlight);
        material.setOpacity(c.opacity);
        Appearance const look = appearanceOf(material);
        EXPECT_EQ(look.metallic, c.metallic);
        EXPECT_NEAR(look.roughness, c.roughness, 1e-6);
        EXPECT_EQ(look.opacity, c.expectedOpacity);
        EXPECT_FALSE(look.doubleSided);
    }
}

TEST(Appearance, TheDiffuseColourWinsAndNothingLeavesTheUnitInterval)
{
    Material material;
    material.setSurfaceColor({0.2f, 0.4f, 0.6f});
    EXPECT_EQ(appearanceOf(material).color, (std::array<float, 3>{0.2f, 0.4f, 0.6f}));
    // The surface colour set above is still there, so this also shows which of the two wins. The
    // NaN channel is expected as 0.5, 7 is cut to 1, and the opacity of -1 to 0.
    material.setDiffuseColor(Material::Color{0.9f, std::numeric_limits<float>::quiet_NaN(), 7.0f});
    material.setOpacity(-1.0f);
    Appearance const look = appearanceOf(material);
    EXPECT_EQ(look.color, (std::array<float, 3>{0.9f, 0.5f, 1.0f}));
    EXPECT_EQ(look.opacity, 0.0f);
}

} // namespace
} // namespace zet::demo
