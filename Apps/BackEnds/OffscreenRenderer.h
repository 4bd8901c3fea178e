#pragma once

#include "DemoBackEnd.h"
#include "Framing.h"
#include "Image.h"

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zet::demo {

/// Size and quality of a render.
struct RenderSettings {
    int width = 1280;      ///< pixels of the written image
    int height = 800;      ///< rows of the written image
    int supersampling = 2; ///< rendered at this multiple of the size and averaged down; 1 gives exact colours
    /// Threads that draw the picture, each a band of rows at a time through a context of its own, at most eight
    /// (each context costs memory); 0 for every core. The picture is the same for any number.
    unsigned threads = 0;
    /// Draws every back face in sight in the flat backFaceColor and takes every surface as single-sided, so that a
    /// wrong winding or an open shell shows at once: a checking aid, off by default.
    bool showBackFaces = false;
    View view = View::iso; ///< where the camera looks from
    /// Frame every part; false leaves parts far from all the rest out of the framing (see framedParts), which may
    /// then lie outside the picture.
    bool frameAll = false;
    /// Draws the sharp edges (where the faces meet at more than 30 degrees, and open borders) as lines in a darker
    /// shade of each part's colour, one output pixel wide.
    bool edges = false;
};

/// A perspective camera; by default looking at the scene from the front and above, square to the x axis.
struct Camera {
    math::_3d::Point eye;               ///< position
    math::_3d::Vector right{1, 0, 0};   ///< image x in the model
    math::_3d::Vector up{0, 0, 1};      ///< image y in the model
    math::_3d::Vector forward{0, 1, 0}; ///< the viewing direction
    double tanHalfWidth = 1.0;          ///< tangent of half the horizontal field of view
    double tanHalfHeight = 1.0;         ///< tangent of half the vertical field of view
    double nearDistance = 0.1;          ///< near clipping distance
    double farDistance = 100.0;         ///< far clipping distance
    int width = 1;                      ///< pixels of the image
    int height = 1;                     ///< rows of the image

    /// The camera looking along `direction` that frames every given point, for an image of the given size.
    static Camera framing(std::vector<math::_3d::Point> const& points, int width, int height,
                          ViewDirection const& direction = {});
    /// Where a model point lands in the image (x to the right, y down, in pixels); absent behind the camera.
    [[nodiscard]] std::optional<std::array<double, 2>> pixelOf(math::_3d::Point const& point) const;
};

/// Back end that renders offscreen with OSMesa (OpenGL compatibility profile in software).
///
/// Instances of a small mesh (up to 64 vertices) in one appearance are drawn together: their vertices placed on the
/// CPU into a batch of up to 65,536 vertices, one glDrawElements per batch, since a draw call per bolt or tile costs
/// far more than its triangles. Opaque nodes are drawn grouped by appearance and mesh, and an opaque instance placed
/// exactly as a later one of the same mesh and appearance is left out (it would be painted over pixel for pixel).
/// Nodes whose placed bounds lie outside the view, or outside a band of the threaded render, are not drawn there.
/// An instance drawn small takes a coarser level of its mesh (see detailLevels; for meshes of 48 triangles or more
/// that several nodes draw): the coarsest whose error stays within half a pixel of the supersampled picture; levels
/// of up to 512 vertices join the batches.
/// An opaque part whose image is less than about a pixel and a half wide is drawn a second time as the outlines of
/// its triangles, one output pixel wide, so that rails, cables and rows of signals show at any scale; with
/// RenderSettings::edges, the sharp edges of opaque parts (see featureEdges) are drawn over them in a darker shade.
/// Every other node is drawn with its meshes' arrays (glVertexPointer, glNormalPointer, glTexCoordPointer,
/// glColorPointer, glDrawElements) under its matrix (glMultMatrixd), lit by one directional light, in their
/// vertex colours where they have them, and textured where they carry texture coordinates: with the
/// appearance's image (which replaces the base colour), else with the checker texture over the base colour.
/// A mesh drawn by several nodes goes to the renderer once, as buffer objects; one drawn once is read in
/// place. Normals follow the matrix by its inverse transpose and are made unit again (GL_NORMALIZE), so
/// stretched instances light right; a mirroring matrix turns the front face to clockwise, since it turns the
/// winding. Double-sided appearances show both sides of their triangles, each lit from its own side;
/// single-sided ones only the front. With RenderSettings::showBackFaces, a second pass with the front faces
/// culled draws every visible back face in one flat warning colour instead, so that a wrong winding shows at
/// once. Polygons are drawn as outlines of their loops. Translucent nodes are drawn last, farthest first, each
/// showing only its nearest surface. The camera frames the placed bounding boxes of the meshes and the
/// outlines' points of the parts RenderSettings::frameAll and framedParts choose, from RenderSettings::view (a long
/// model seen across, see viewDirection), lit from that side. Drawing uses OSMesa, whose buffers are the process's: one
/// render at a time.
class OffscreenRenderer final : public DemoBackEnd {
public:
    /// The clear colour.
    static constexpr Rgb backgroundColor{222, 229, 238};
    /// The flat colour of visible back faces; no lit surface of the demo comes out in it.
    static constexpr Rgb backFaceColor{255, 0, 255};

    /// Nothing drawn yet. Instances keep no name here: a picture shows none.
    explicit OffscreenRenderer(RenderSettings settings = {});
    ~OffscreenRenderer() override;

    /// Starts making the drawing contexts of the next render, on threads of their own (the render's painters), and
    /// returns at once: each costs some 30 ms of llvmpipe's start-up, which a host calling this early spends on its
    /// own work (the viewer: while it hands the scene over). render does it itself when this was not called; a
    /// second call before a render does nothing. The contexts go with the render that uses them, or with the
    /// renderer.
    void startContexts();
    /// Renders everything drawn so far with a camera that frames it all; absent, with a message in `error`, when
    /// OSMesa gives no context. `progress` hears, on the calling thread, of the nodes drawn.
    std::optional<Image> render(std::string& error, ProgressCallback const& progress = {});
    /// Hears, on any painter's thread and under a lock, that the picture's first `rows` rows (from the top) are
    /// final; the counts grow from call to call.
    using RowsDone = std::function<void(int rows)>;
    /// An image of the size that render makes, RGB, every pixel black: what render(Image&, ...) draws into.
    [[nodiscard]] Image blankPicture() const;
    /// As render, into `image` (made of the picture's size when it is not), drawing its bands from the top down and
    /// telling `rowsDone` as rows above are final, so that a writer can follow; false, with a message in
    /// `error`, when OSMesa gives no context or memory runs out.
    bool render(Image& image, std::string& error, ProgressCallback const& progress, RowsDone const& rowsDone);
    /// The camera of the last render.
    [[nodiscard]] Camera const& camera() const { return camera_; }

private:
    struct Painters;

    RenderSettings settings_;
    Camera camera_;
    std::unique_ptr<Painters> painters_; // started by startContexts, handed to the next render
};

} // namespace zet::demo
