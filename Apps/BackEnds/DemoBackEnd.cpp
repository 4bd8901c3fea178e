#include "DemoBackEnd.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace zet::demo {

namespace {

float unitInterval(float value, float fallback)
{
    if (std::isnan(value)) {
        return fallback;
    }
    return std::clamp(value, 0.0f, 1.0f);
}

bool finiteAsFloat(double value)
{
    return std::isfinite(static_cast<float>(value));
}

bool finiteAsFloats(math::_3d::Point const& p)
{
    return finiteAsFloat(p.x) && finiteAsFloat(p.y) && finiteAsFloat(p.z);
}

bool finiteAsFloats(math::_3d::Vector const& v)
{
    return finiteAsFloat(v.x) && finiteAsFloat(v.y) && finiteAsFloat(v.z);
}

bool finiteAsFloats(generate::draw::TexCoord const& t)
{
    return std::isfinite(t.u) && std::isfinite(t.v);
}

template <class List> bool allFiniteAsFloats(List const& list)
{
    return std::all_of(list.begin(), list.end(), [](auto const& value) { return finiteAsFloats(value); });
}

} // namespace

Appearance appearanceOf(generate::draw::Material const& material)
{
    using Reflectance = generate::draw::Material::Reflectance;
    // Structured binding: the colour record is three floats, whatever its members are called.
    auto const& [red, green, blue] = material.getDiffuseColor().value_or(material.getSurfaceColor());
    Appearance appearance;
    appearance.color = {unitInterval(red, 0.5f), unitInterval(green, 0.5f), unitInterval(blue, 0.5f)};
    Reflectance const method = material.getReflectanceMehod();
    float const defaultOpacity = method == Reflectance::Glass ? 0.5f : 1.0f;
    appearance.opacity = unitInterval(material.getOpacity().value_or(defaultOpacity), defaultOpacity);

    // A Phong exponent n has about the spread of a microfacet roughness of sqrt(2 / (n + 2)).
    std::optional<float> highlight;
    if (auto const n = material.getSpecularHighlight(); n && *n >= 0.0f && std::isfinite(*n)) {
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

DemoBackEnd::~DemoBackEnd() = default;

void DemoBackEnd::openUnnamedElement()
{
    beginElement(Appearance{});
}

void DemoBackEnd::beginElement(Appearance appearance)
{
    endElement();
    appearance_ = std::move(appearance);
    if (appearance_.name.empty()) {
        appearance_.name = "element " + std::to_string(++unnamed_); // files and printouts want a name
    }
    stats_ = {};
    open_ = true;
    onBeginElement();
}

void DemoBackEnd::endElement()
{
    if (!open_) {
        return;
    }
    onEndElement();
    open_ = false;
}

void DemoBackEnd::drawTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet)
{
    draw(faceSet, {});
}

void DemoBackEnd::drawColoredTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                                                 std::span<std::array<float, 4> const> colors)
{
    draw(faceSet, colors);
}

void DemoBackEnd::draw(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                       std::span<std::array<float, 4> const> colors)
{
    if (!open_) {
        openUnnamedElement();
    }
    auto const& data = faceSet.vertexData;
    std::size_t const vertexCount = data.vertices.size();
    if (!allFiniteAsFloats(data.vertices) || (data.normals && !allFiniteAsFloats(*data.normals)) ||
        (data.texCoords && !allFiniteAsFloats(*data.texCoords))) {
        ++stats_.droppedNonFinite;
        return;
    }

    MeshView mesh;
    mesh.vertices = data.vertices;
    if (data.normals) {
        if (data.normals->size() == vertexCount) {
            mesh.normals = *data.normals;
        } else {
            stats_.droppedNormals = true;
        }
    }
    if (data.texCoords) {
        if (data.texCoords->size() == vertexCount) {
            mesh.texCoords = *data.texCoords;
        } else {
            stats_.droppedTexCoords = true;
        }
    }
    if (!colors.empty()) {
        if (colors.size() == vertexCount) {
            clampedColors_.assign(colors.begin(), colors.end());
            for (auto& color : clampedColors_) {
                for (float& c : color) {
                    c = unitInterval(c, 1.0f);
                }
            }
            mesh.colors = clampedColors_;
        } else {
            stats_.droppedColors = true;
        }
    }

    auto const inRange = [vertexCount](std::array<std::uint32_t, 3> const& t) {
        return t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
    };
    if (std::all_of(faceSet.triangles.begin(), faceSet.triangles.end(), inRange)) {
        mesh.triangles = faceSet.triangles;
    } else {
        // Only a faulty set pays for the copy.
        keptTriangles_.clear();
        std::copy_if(faceSet.triangles.begin(), faceSet.triangles.end(), std::back_inserter(keptTriangles_), inRange);
        stats_.droppedTriangles += faceSet.triangles.size() - keptTriangles_.size();
        mesh.triangles = keptTriangles_;
    }

    ++stats_.meshes;
    stats_.triangles += mesh.triangles.size();
    stats_.vertices += vertexCount;
    addMesh(mesh);
}

void DemoBackEnd::drawPolygon(std::vector<std::vector<math::_3d::Point>> const& loops,
                              std::optional<SurfaceDrawType> /*surfaceDrawType*/)
{
    if (!open_) {
        openUnnamedElement();
    }
    keptLoops_.clear();
    if (!std::all_of(loops.begin(), loops.end(), [](auto const& loop) { return allFiniteAsFloats(loop); })) {
        ++stats_.droppedNonFinite;
        return;
    }
    for (auto const& loop : loops) {
        if (!loop.empty()) {
            keptLoops_.push_back(&loop);
            stats_.points += loop.size();
        }
    }
    ++stats_.polygons;
    stats_.loops += keptLoops_.size();
    if (!keptLoops_.empty()) {
        addLoops(keptLoops_);
    }
}

} // namespace zet::demo
