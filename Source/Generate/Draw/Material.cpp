/*
 * Stores a surface's appearance and gives it back through plain setters and getters. Each setter
 * touches one member and leaves the others alone, so calls may come in any order. Textures are the
 * exception to replacement: they accumulate, and nothing here removes one.
 */
#include "Generate/Draw/Material.h"

#include <utility>

namespace zet::generate::draw {

// Out of line so that the payload's type information lives in, and is exported from, this library.
Texture::Payload::~Payload() = default;

void Material::setSurfaceColor(Color const& color) { surfaceColor = color; }
// The trailing underscore keeps the parameter from hiding the member; with equal names the
// assignment would only set the parameter to itself.
void Material::setOpacity(std::optional<float> opacity_) { opacity = opacity_; }
void Material::setDiffuseColor(std::optional<Color> const& color) { diffuseColor = color; }
void Material::setTransmissionColor(std::optional<Color> const& color) { transmissionColor = color; }
void Material::setDiffuseTransmissionColor(std::optional<Color> const& color) { diffuseTransmissionColor = color; }
void Material::setReflectionColor(std::optional<Color> const& color) { reflectionColor = color; }
void Material::setSpecularColor(std::optional<Color> const& color) { specularColor = color; }
void Material::setSpecularHighlight(std::optional<float> highlight) { specularHighlight = highlight; }
void Material::setReflectanceMehod(Reflectance method) { reflectanceMethod = method; }
// The move is required: a named rvalue reference is an lvalue, and a texture cannot be copied
// because it holds a unique_ptr. Growing the vector may relocate its elements, so references to
// earlier textures can dangle after this call.
void Material::addDiffuseTexture(Texture&& texture) { diffuseTextures.push_back(std::move(texture)); }
void Material::setName(std::string_view name_) { name = name_; }

// Getters returning a reference expose the member itself: it shows later changes and must not
// outlive the material.
Color const& Material::getSurfaceColor() const { return surfaceColor; }
std::optional<float> Material::getOpacity() const { return opacity; }
std::optional<Color> const& Material::getDiffuseColor() const { return diffuseColor; }
std::optional<Color> const& Material::getTransmissionColor() const { return transmissionColor; }
std::optional<Color> const& Material::getDiffuseTransmissionColor() const { return diffuseTransmissionColor; }
std::optional<Color> const& Material::getReflectionColor() const { return reflectionColor; }
std::optional<Color> const& Material::getSpecularColor() const { return specularColor; }
std::optional<float> Material::getSpecularHighlight() const { return specularHighlight; }
Material::Reflectance Material::getReflectanceMehod() const { return reflectanceMethod; }
std::vector<Texture> const& Material::getDiffuseTextures() const { return diffuseTextures; }
std::string const& Material::getName() const { return name; }

} // namespace zet::generate::draw
