/*
 * Turns a drawing material into the scene's metallic-roughness material. Colour and opacity are
 * first forced into [0, 1]; then the reflectance method chooses the metallic and roughness values,
 * with the specular exponent, where one is usable, taking the place of a fixed roughness for some
 * methods.
 */
#include "Scene/ZetScene.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace zet::scene {

namespace {

// NaN is caught first because it fails every comparison, so std::clamp would hand it back
// unchanged; infinities need no such care and end at 0 or 1.
float unitInterval(float value, float fallback)
{
    if (std::isnan(value)) {
        return fallback;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

} // namespace

Material metallicRoughness(generate::draw::Material const& material)
{
    using Reflectance = generate::draw::Material::Reflectance;
    // Structured binding: the colour record is three floats, whatever its members are called.
    auto const& [red, green, blue] = material.getDiffuseColor().value_or(material.getSurfaceColor());
    Material appearance;
    appearance.color = {unitInterval(red, 0.5f), unitInterval(green, 0.5f), unitInterval(blue, 0.5f)};
    Reflectance const method = material.getReflectanceMehod();
    // Serves twice: for a material that gives no opacity and for one whose opacity is NaN. An
    // opacity given for glass, even 1, wins over the 0.5.
    float const defaultOpacity = method == Reflectance::Glass ? 0.5f : 1.0f;
    appearance.opacity = unitInterval(material.getOpacity().value_or(defaultOpacity), defaultOpacity);

    // A Phong exponent n has about the spread of a microfacet roughness of sqrt(2 / (n + 2)).
    std::optional<float> highlight;
    if (auto const n = material.getSpecularHighlight(); n && *n >= 0.0f && std::isfinite(*n)) {
        // For example n = 0 gives 1, n = 30 gives sqrt(2 / 32) = 0.25, and from n = 4998 on the
        // lower limit 0.02 holds.
        highlight = std::clamp(std::sqrt(2.0f / (*n + 2.0f)), 0.02f, 1.0f);
    }
    switch (method) {
    case Reflectance::Metal:
        appearance.metallic = 1.0f;
        appearance.roughness = highlight.value_or(0.35f);
        break;
    case Reflectance::Mirror:
        appearance.metallic = 1.0f;
        appearance.roughness = 0.05f;
        break;
    case Reflectance::Glass:
        appearance.roughness = 0.05f;
        break;
    case Reflectance::Matt:
    case Reflectance::Flat:
        appearance.roughness = 1.0f;
        break;
    case Reflectance::Plastic:
        appearance.roughness = highlight.value_or(0.4f);
        break;
    case Reflectance::Blinn:
    case Reflectance::Phong:
    case Reflectance::Strauss:
    case Reflectance::Physical:
        appearance.roughness = highlight.value_or(0.5f);
        break;
    case Reflectance::NotDefined:
        appearance.roughness = highlight.value_or(0.85f);
        break;
    }
    appearance.name = material.getName();
    return appearance;
}

} // namespace zet::scene
