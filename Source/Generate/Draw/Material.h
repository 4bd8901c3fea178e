#pragma once

#include "Generate/Draw/ZetDrawExport.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zet::generate::draw {

/// A colour as red, green and blue; by convention each component lies in [0, 1] (not enforced).
struct Color {
    float r = 0.0f; ///< red component
    float g = 0.0f; ///< green component
    float b = 0.0f; ///< blue component

    /// Exact equality of the three components.
    constexpr bool operator==(Color const&) const = default;
};

/// A texture of a material: a few plain values, then the host's image data behind one owned pointer.
/// Movable, not copyable: moving copies the plain values and hands the payload over, leaving the
/// source without one.
struct Texture {
    /// Base of whatever the host attaches (image, file reference, GPU handle); destroyed through this base.
    class ZETDRAW_EXPORT Payload {
    public:
        /// Virtual so that a texture destroys the host's derived payload whole.
        virtual ~Payload();
    };

    bool repeatS = true;  ///< repeat the image along the horizontal texture direction
    bool repeatT = true;  ///< repeat the image along the vertical texture direction
    float scaleS = 1.0f;  ///< scale of the image along the horizontal texture direction
    float scaleT = 1.0f;  ///< scale of the image along the vertical texture direction
    std::unique_ptr<Payload> payload; ///< the host's image data; may be empty
};

/// Appearance of a surface as the building model describes it (IFC surface-style rendering).
/// The library only stores and returns these values; nothing is validated or clamped, so any value, NaN and
/// out-of-range colours included, comes back as it was set. Only `setName` and `addDiffuseTexture` can throw,
/// std::bad_alloc; nothing else throws.
///
/// A new material has: surface colour mid grey {0.5, 0.5, 0.5}, every optional value absent,
/// reflectance method `Reflectance::NotDefined`, no diffuse textures and an empty name.
class ZETDRAW_EXPORT Material {
public:
    /// The same colour record as `draw::Color`, for callers that spell it through the material.
    using Color = draw::Color;
    /// The same texture record as `draw::Texture`, for callers that spell it through the material.
    using Texture = draw::Texture;

    /// Reflectance method of the rendering description, as IFC names them; 0 when none is given.
    enum class Reflectance : std::int32_t {
        NotDefined = 0, ///< no method given
        Blinn = 1,      ///< Blinn-Phong shading
        Flat = 2,       ///< constant colour, no shading
        Glass = 3,      ///< glass-like
        Matt = 4,       ///< dull, diffuse only
        Metal = 5,      ///< metallic
        Mirror = 6,     ///< mirror-like
        Phong = 7,      ///< Phong shading
        Plastic = 8,    ///< plastic-like
        Strauss = 9,    ///< Strauss model
        Physical = 10,  ///< physically based
    };

    /// A new material with the defaults listed above.
    Material() = default;
    /// Takes over the other material's values and textures.
    Material(Material&&) noexcept = default;
    /// Takes over the other material's values and textures.
    Material& operator=(Material&&) noexcept = default;
    /// Not copyable: the material owns its textures exclusively.
    Material(Material const&) = delete;
    /// Not copyable: the material owns its textures exclusively.
    Material& operator=(Material const&) = delete;
    /// Destroys the textures with their payloads.
    ~Material() = default;

    /// Replaces the surface colour.
    void setSurfaceColor(Color const& color);
    /// Replaces the opacity; absent makes it absent.
    void setOpacity(std::optional<float> opacity);
    /// Replaces the diffuse colour; absent makes it absent.
    void setDiffuseColor(std::optional<Color> const& color);
    /// Replaces the transmission colour; absent makes it absent.
    void setTransmissionColor(std::optional<Color> const& color);
    /// Replaces the diffuse transmission colour; absent makes it absent.
    void setDiffuseTransmissionColor(std::optional<Color> const& color);
    /// Replaces the reflection colour; absent makes it absent.
    void setReflectionColor(std::optional<Color> const& color);
    /// Replaces the specular colour; absent makes it absent.
    void setSpecularColor(std::optional<Color> const& color);
    /// Replaces the specular highlight; absent makes it absent.
    void setSpecularHighlight(std::optional<float> highlight);
    /// Replaces the reflectance method (name spelled as the interface has always had it).
    void setReflectanceMehod(Reflectance method);
    /// Appends a texture by transfer; earlier textures keep their order.
    void addDiffuseTexture(Texture&& texture);
    /// Replaces the name by a copy of the view's characters (the view need not be terminated).
    void setName(std::string_view name);

    /// The surface colour.
    Color const& getSurfaceColor() const;
    /// The opacity, absent when not given.
    std::optional<float> getOpacity() const;
    /// The diffuse colour, absent when not given.
    std::optional<Color> const& getDiffuseColor() const;
    /// The transmission colour, absent when not given.
    std::optional<Color> const& getTransmissionColor() const;
    /// The diffuse transmission colour, absent when not given.
    std::optional<Color> const& getDiffuseTransmissionColor() const;
    /// The reflection colour, absent when not given.
    std::optional<Color> const& getReflectionColor() const;
    /// The specular colour, absent when not given.
    std::optional<Color> const& getSpecularColor() const;
    /// The specular highlight, absent when not given.
    std::optional<float> getSpecularHighlight() const;
    /// The reflectance method (name spelled as the interface has always had it).
    Reflectance getReflectanceMehod() const;
    /// The diffuse textures in the order they were added.
    std::vector<Texture> const& getDiffuseTextures() const;
    /// The name.
    std::string const& getName() const;

private:
    Color surfaceColor{0.5f, 0.5f, 0.5f};
    std::optional<float> opacity;
    std::optional<Color> diffuseColor;
    std::optional<Color> transmissionColor;
    std::optional<Color> diffuseTransmissionColor;
    std::optional<Color> reflectionColor;
    std::optional<Color> specularColor;
    std::optional<float> specularHighlight;
    Reflectance reflectanceMethod = Reflectance::NotDefined;
    std::vector<Texture> diffuseTextures;
    std::string name;
};

} // namespace zet::generate::draw
