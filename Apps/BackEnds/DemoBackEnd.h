#pragma once

#include "Image.h"

#include <Generate/Draw/ZetDraw.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zet::demo {

/// A decoded image that textured surfaces show, shared by every element that uses it. Texture coordinates address it
/// as OpenGL and IFC do: (0, 0) is the lower left corner of the image, t runs up.
struct TextureImage {
    std::string name;                  ///< shown in viewers
    Image image;                       ///< RGBA (4 channels), rows from the top
    std::vector<std::uint8_t> encoded; ///< the PNG or JPEG file contents files embed; empty: encoded from `image`
    std::string mimeType;              ///< "image/png" or "image/jpeg", the type of `encoded`
    bool repeatS = true;               ///< repeat along s; false clamps to the edge
    bool repeatT = true;               ///< repeat along t; false clamps to the edge
};

/// What a back end needs of an element's material, taken out when the element begins.
struct Appearance {
    std::array<float, 3> color{0.5f, 0.5f, 0.5f}; ///< base colour, each component in [0, 1]
    float opacity = 1.0f;                         ///< 1 is opaque
    float metallic = 0.0f;                        ///< glTF's metallic factor: 0 dielectric, 1 metal
    float roughness = 0.85f;                      ///< glTF's roughness factor: 0 mirror-smooth, 1 fully rough
    /// Both sides of each triangle are surface, as for open shells; false: only the front side, as for closed solids,
    /// whose back faces never show from outside.
    bool doubleSided = false;
    /// The image on meshes with texture coordinates; it replaces the base colour (the opacity stays). Absent: such
    /// meshes show the checker texture over the base colour.
    std::shared_ptr<TextureImage const> texture;
    std::string name; ///< shown in viewers and in the printout
};

/// The appearance of a material, its surface-style values mapped onto glTF's metallic-roughness model the way IFC
/// viewers commonly do:
/// - base colour: the diffuse colour when the material has one, else the surface colour; opacity as given (1 when
///   absent, 0.5 for glass without one); both clamped to [0, 1], a NaN becoming the default, since the material
///   checks nothing;
/// - METAL: metallic 1; MIRROR: metallic 1, roughness 0.05; GLASS: roughness 0.05; MATT and FLAT: roughness 1;
/// - otherwise metallic 0 and the roughness of the specular highlight, read as a Phong exponent n: sqrt(2 / (n + 2))
///   (METAL takes it too), or without one 0.4 (PLASTIC), 0.5 (PHONG, BLINN, STRAUSS, PHYSICAL), 0.85 (not defined).
/// The name is the material's; the element is single-sided with no texture.
Appearance appearanceOf(generate::draw::Material const& material);

/// What one element handed to a back end, counted as it arrived.
struct ElementStats {
    std::size_t meshes = 0;           ///< `drawTriangulatedFaceSet` calls
    std::size_t triangles = 0;        ///< triangles drawn
    std::size_t vertices = 0;         ///< vertices of the drawn meshes
    std::size_t polygons = 0;         ///< `drawPolygon` calls
    std::size_t loops = 0;            ///< loops of the drawn polygons
    std::size_t points = 0;           ///< points of those loops
    std::size_t droppedTriangles = 0; ///< triangles left out for an index out of range
    bool droppedNormals = false;      ///< a normal list was left out for not having one entry per vertex
    bool droppedTexCoords = false;    ///< a texture-coordinate list was left out likewise
    bool droppedColors = false;       ///< a vertex colour list was left out likewise
    std::size_t droppedNonFinite = 0; ///< meshes and polygons left out for a value that is no finite 32-bit float
};

/// A renderer-ready triangle set as the back ends take it: the library's own arrays, checked once.
struct MeshView {
    std::span<math::_3d::Point const> vertices;          ///< positions
    std::span<math::_3d::Vector const> normals;          ///< one per vertex, or empty
    std::span<generate::draw::TexCoord const> texCoords; ///< one per vertex, or empty
    std::span<std::array<float, 4> const> colors; ///< RGBA per vertex in [0, 1] (replacing the base colour), or empty
    std::span<std::array<std::uint32_t, 3> const> triangles; ///< every index below the vertex count
};

/// A drawing target that also takes a colour per vertex with a set (faces of one set in different colours).
class VertexColorTarget {
public:
    /// Draws the set with `colors[v]`, RGBA in [0, 1], as the colour of vertex v.
    virtual void drawColoredTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                                                std::span<std::array<float, 4> const> colors) = 0;

protected:
    ~VertexColorTarget() = default;
};

/// The common part of the demo's back ends: element bookkeeping and the checks that keep bad input
/// away from OpenGL and from the file. Everything drawn between `beginElement` and `endElement` forms
/// one element with one appearance; drawing outside an element opens an unnamed one.
class DemoBackEnd : public generate::draw::DrawInterfaceBase, public VertexColorTarget {
public:
    ~DemoBackEnd() override;

    /// Starts an element; an element still open is ended first.
    void beginElement(Appearance appearance);
    /// Ends the open element, if any.
    void endElement();
    /// The counts of the open element, or of the last one ended.
    [[nodiscard]] ElementStats const& elementStats() const { return stats_; }

    /// Hands the set on with its lists as they are; a normal or texture-coordinate list of another
    /// length than the vertices is left out, and so is a triangle with an index out of range. A set with
    /// a position, normal or texture coordinate that is not finite as a 32-bit float (the back ends draw
    /// and write floats: 1e300 m is finite as a double, not as a float) is left out whole.
    void drawTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet) final;
    /// As drawTriangulatedFaceSet, with a colour per vertex; a colour list of another length than the vertices is left
    /// out, and values outside [0, 1] are clamped (a NaN becomes 1).
    void drawColoredTriangulatedFaceSet(generate::draw::TriangulatedFaceSetOpenGL const& faceSet,
                                        std::span<std::array<float, 4> const> colors) final;
    /// Hands the loops on as outlines; empty loops are kept out, and the whole polygon when a point is
    /// not finite as a 32-bit float.
    void drawPolygon(std::vector<std::vector<math::_3d::Point>> const& loops,
                     std::optional<SurfaceDrawType> surfaceDrawType) final;

protected:
    DemoBackEnd() = default;

    /// The appearance of the open element.
    [[nodiscard]] Appearance const& appearance() const { return appearance_; }

    /// A new element begins with `appearance()`.
    virtual void onBeginElement() {}
    /// The open element ends.
    virtual void onEndElement() {}
    /// One checked mesh of the open element; the view is valid during the call only.
    virtual void addMesh(MeshView const& mesh) = 0;
    /// One polygon of the open element: the outer loop first, then the holes, none of them empty.
    virtual void addLoops(std::span<std::vector<math::_3d::Point> const* const> loops) = 0;

private:
    void openUnnamedElement();
    void draw(generate::draw::TriangulatedFaceSetOpenGL const& faceSet, std::span<std::array<float, 4> const> colors);

    Appearance appearance_;
    ElementStats stats_;
    bool open_ = false;
    std::size_t unnamed_ = 0;
    std::vector<std::array<std::uint32_t, 3>> keptTriangles_;
    std::vector<std::array<float, 4>> clampedColors_;
    std::vector<std::vector<math::_3d::Point> const*> keptLoops_;
};

} // namespace zet::demo
