#include "OffscreenRenderer.h"

#include "DetailLevels.h"
#include "FeatureEdges.h"
#include "SceneTypes.h"

// Buffer objects (OpenGL 1.5) are called directly: OSMesa's library carries every entry point.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/osmesa.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

namespace zet::demo {

namespace {

using generate::draw::TexCoord;
using math::_3d::Point;
using math::_3d::Vector;

using math::_3d::Matrix;

// OpenGL reads the meshes' lists in place: three floats per position and normal, two per texture coordinate,
// three 32-bit indices per triangle, all tightly packed.
static_assert(sizeof(std::array<float, 3>) == 3 * sizeof(GLfloat));
static_assert(sizeof(TexCoord) == 2 * sizeof(float) && std::is_standard_layout_v<TexCoord>);
static_assert(sizeof(std::array<std::uint32_t, 3>) == 3 * sizeof(GLuint));
static_assert(sizeof(Point) == 3 * sizeof(double) && std::is_standard_layout_v<Point>);

constexpr double halfVerticalFieldOfView = 0.31; // radians, about 36 degrees in all
constexpr double frameMargin = 0.92;             // the scene fills this much of the image
constexpr int largestRenderSide = 8192;

Vector unit(Vector v)
{
    double const length = v.length();
    return length > 0.0 ? v * (1.0 / length) : v;
}

bool isFinite(Point const& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A context current on the calling thread that draws into `pixels` (width × height RGBA, rows from the bottom).
class Context {
public:
    Context(std::uint8_t* pixels, int width, int height)
    {
        int const attributes[] = {OSMESA_FORMAT,
                                  OSMESA_RGBA,
                                  OSMESA_DEPTH_BITS,
                                  24,
                                  OSMESA_STENCIL_BITS,
                                  0,
                                  OSMESA_PROFILE,
                                  OSMESA_COMPAT_PROFILE,
                                  0};
        context_ = OSMesaCreateContextAttribs(attributes, nullptr);
        if (context_ == nullptr) {
            context_ = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        }
        if (context_ != nullptr && !bind(pixels, width, height)) {
            OSMesaDestroyContext(context_);
            context_ = nullptr;
        }
    }
    ~Context()
    {
        if (context_ != nullptr) {
            OSMesaDestroyContext(context_);
        }
    }
    Context(Context const&) = delete;
    Context& operator=(Context const&) = delete;

    [[nodiscard]] bool valid() const { return context_ != nullptr; }
    // Makes the context current on the calling thread, drawing into `pixels` from now on; false when OSMesa refuses.
    bool bind(std::uint8_t* pixels, int width, int height)
    {
        return context_ != nullptr && OSMesaMakeCurrent(context_, pixels, GL_UNSIGNED_BYTE, width, height) == GL_TRUE;
    }

private:
    OSMesaContext context_ = nullptr;
};

// The image's rows in reverse order: OpenGL's first row is t = 0, the bottom of the image.
Image bottomUp(Image image)
{
    std::size_t const stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.channels);
    for (std::size_t top = 0, bottom = static_cast<std::size_t>(image.height); top + 1 < bottom; ++top, --bottom) {
        std::swap_ranges(image.pixels.begin() + static_cast<std::ptrdiff_t>(top * stride),
                         image.pixels.begin() + static_cast<std::ptrdiff_t>((top + 1) * stride),
                         image.pixels.begin() + static_cast<std::ptrdiff_t>((bottom - 1) * stride));
    }
    return image;
}

// A texture object of the image with its mipmap chain, answering its name.
GLuint uploadTexture(Image const& image, bool repeatS, bool repeatT)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    Image level = bottomUp(image);
    for (GLint index = 0;; ++index) {
        glTexImage2D(GL_TEXTURE_2D, index, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.pixels.data());
        if (level.width == 1 && level.height == 1) {
            break;
        }
        level = halved(level);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeatS ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeatT ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return name;
}

// The camera for the rows [bottom, top) (from the bottom) of a picture `rows` high.
void setUpCamera(Camera const& camera, int bottom, int top, int rows)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double const n = camera.nearDistance;
    double const h = n * camera.tanHalfHeight;
    glFrustum(-n * camera.tanHalfWidth, n * camera.tanHalfWidth, -h + 2 * h * bottom / rows, -h + 2 * h * top / rows, n,
              camera.farDistance);

    glMatrixMode(GL_MODELVIEW);
    Vector const& r = camera.right;
    Vector const& u = camera.up;
    Vector const& f = camera.forward;
    Vector const e = camera.eye.asVector();
    GLdouble const view[16] = {r.x, u.x, -f.x, 0.0, r.y,       u.y,       -f.y,     0.0,
                               r.z, u.z, -f.z, 0.0, -r.dot(e), -u.dot(e), f.dot(e), 1.0};
    glLoadMatrixd(view);
}

void setUpLight(Vector const& towardsLight)
{
    // Set while the model-view matrix holds the view alone, so the direction is in model space.
    Vector const l = unit(towardsLight);
    GLfloat const direction[4] = {static_cast<GLfloat>(l.x), static_cast<GLfloat>(l.y), static_cast<GLfloat>(l.z),
                                  0.0f};
    GLfloat const ambient[4] = {0.36f, 0.36f, 0.36f, 1.0f};
    GLfloat const diffuse[4] = {0.70f, 0.70f, 0.70f, 1.0f};
    GLfloat const none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, direction);
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
    glEnable(GL_LIGHT0);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
}

// A mesh's positions with the copies of one point made one, for the back-face pass, which needs no normals: a
// mesh with sharp edges has a vertex per corner, several at each point.
struct Welded {
    std::vector<std::array<float, 3>> positions;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

Welded welded(Mesh const& mesh)
{
    struct Hash {
        std::size_t operator()(std::array<float, 3> const& p) const
        {
            std::uint32_t bits[3];
            std::memcpy(bits, p.data(), sizeof bits);
            return (static_cast<std::size_t>(bits[0]) * 73856093u) ^ (static_cast<std::size_t>(bits[1]) * 19349663u) ^
                   (static_cast<std::size_t>(bits[2]) * 83492791u);
        }
    };
    Welded result;
    std::unordered_map<std::array<float, 3>, std::uint32_t, Hash> index;
    index.reserve(mesh.positions.size());
    std::vector<std::uint32_t> to(mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
        auto const [it, inserted] =
            index.try_emplace(mesh.positions[v], static_cast<std::uint32_t>(result.positions.size()));
        if (inserted) {
            result.positions.push_back(mesh.positions[v]);
        }
        to[v] = it->second;
    }
    result.triangles.reserve(mesh.triangles.size());
    for (auto const& t : mesh.triangles) {
        result.triangles.push_back({to[t[0]], to[t[1]], to[t[2]]});
    }
    return result;
}

// glDrawElements counts in GLsizei; a very large list goes in pieces. `offset` is the list's place in the bound
// element buffer, or null when it is read in place.
void drawTriangles(std::vector<std::array<std::uint32_t, 3>> const& triangles, bool buffered)
{
    constexpr std::size_t piece = static_cast<std::size_t>(INT_MAX / 3);
    for (std::size_t first = 0; first < triangles.size(); first += piece) {
        std::size_t const count = std::min(piece, triangles.size() - first);
        void const* const indices =
            buffered ? reinterpret_cast<void const*>(first * sizeof(triangles[0])) : triangles[first].data();
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 3), GL_UNSIGNED_INT, indices);
    }
}

// The buffer objects of a mesh drawn by several nodes: positions, normals, texture coordinates, triangles, welded
// positions, welded triangles, colours (0 for a list the mesh lacks).
using MeshBuffers = std::array<GLuint, 7>;

// Puts a mesh and its welded form into buffer objects of the current context.
MeshBuffers uploadMesh(Mesh const& mesh, Welded const& welded)
{
    MeshBuffers buffers{};
    glGenBuffers(static_cast<GLsizei>(buffers.size()), buffers.data());
    auto const upload = [](GLenum target, GLuint buffer, void const* data, std::size_t size) {
        glBindBuffer(target, buffer);
        glBufferData(target, static_cast<GLsizeiptr>(size), data, GL_STATIC_DRAW);
    };
    upload(GL_ARRAY_BUFFER, buffers[0], mesh.positions.data(), mesh.positions.size() * sizeof(mesh.positions[0]));
    if (!mesh.normals.empty()) {
        upload(GL_ARRAY_BUFFER, buffers[1], mesh.normals.data(), mesh.normals.size() * sizeof(mesh.normals[0]));
    }
    if (!mesh.texCoords.empty()) {
        upload(GL_ARRAY_BUFFER, buffers[2], mesh.texCoords.data(), mesh.texCoords.size() * sizeof(TexCoord));
    }
    upload(GL_ELEMENT_ARRAY_BUFFER, buffers[3], mesh.triangles.data(),
           mesh.triangles.size() * sizeof(mesh.triangles[0]));
    upload(GL_ARRAY_BUFFER, buffers[4], welded.positions.data(), welded.positions.size() * sizeof(welded.positions[0]));
    upload(GL_ELEMENT_ARRAY_BUFFER, buffers[5], welded.triangles.data(),
           welded.triangles.size() * sizeof(welded.triangles[0]));
    if (!mesh.colors.empty()) {
        upload(GL_ARRAY_BUFFER, buffers[6], mesh.colors.data(), mesh.colors.size() * sizeof(mesh.colors[0]));
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    return buffers;
}

// A mesh as OpenGL reads it: from buffer objects when it has them (with `welded`, its positions for the back faces),
// else from its own lists.
class GlMesh {
public:
    GlMesh(Mesh const& mesh, Welded const* welded, MeshBuffers const* buffers)
        : mesh_(mesh), welded_(buffers != nullptr ? welded : nullptr), buffers_(welded_ != nullptr ? buffers : nullptr)
    {}

    [[nodiscard]] Mesh const& mesh() const { return mesh_; }

    // Draws the front faces' pass: positions, and normals and texture coordinates when asked for and present, and
    // the vertex colours when present: `colors` when given (the mesh's, made more translucent), else the mesh's.
    void drawFaces(bool normals, bool texCoords, std::vector<std::array<float, 4>> const* colors) const
    {
        bool const buffered = buffers_ != nullptr;
        MeshBuffers const none{};
        MeshBuffers const& b = buffered ? *buffers_ : none;
        glEnableClientState(GL_VERTEX_ARRAY);
        glBindBuffer(GL_ARRAY_BUFFER, b[0]);
        glVertexPointer(3, GL_FLOAT, 0, buffered ? nullptr : mesh_.positions.data());
        if (normals && !mesh_.normals.empty()) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, b[1]);
            glNormalPointer(GL_FLOAT, 0, buffered ? nullptr : mesh_.normals.data());
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
        }
        if (texCoords && !mesh_.texCoords.empty()) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, b[2]);
            glTexCoordPointer(2, GL_FLOAT, 0, buffered ? nullptr : mesh_.texCoords.data());
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (colors != nullptr) {
            glEnableClientState(GL_COLOR_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glColorPointer(4, GL_FLOAT, 0, colors->data());
        } else if (!mesh_.colors.empty()) {
            glEnableClientState(GL_COLOR_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, b[6]);
            glColorPointer(4, GL_FLOAT, 0, buffered ? nullptr : mesh_.colors.data());
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b[3]);
        drawTriangles(mesh_.triangles, buffered);
        glDisableClientState(GL_COLOR_ARRAY);
    }

    // Draws the triangles from positions alone, welded ones where there are.
    void drawShape() const
    {
        glEnableClientState(GL_VERTEX_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        if (buffers_ != nullptr) {
            glBindBuffer(GL_ARRAY_BUFFER, (*buffers_)[4]);
            glVertexPointer(3, GL_FLOAT, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, (*buffers_)[5]);
            drawTriangles(welded_->triangles, true);
        } else {
            glVertexPointer(3, GL_FLOAT, 0, mesh_.positions.data());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            drawTriangles(mesh_.triangles, false);
        }
    }

private:
    Mesh const& mesh_;
    Welded const* welded_;
    MeshBuffers const* buffers_;
};

void unbindArrays()
{
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Multiplies the model-view matrix by a node's matrix, if any, and turns the front face for a mirror.
class Placement {
public:
    explicit Placement(std::optional<Matrix> const& world) : placed_(world.has_value())
    {
        if (!placed_) {
            return;
        }
        Matrix const& m = *world;
        // Column-major, the columns the images of the axes and the translation: our rows.
        GLdouble const columns[16] = {m[0], m[1], m[2], 0.0, m[3], m[4],  m[5],  0.0,
                                      m[6], m[7], m[8], 0.0, m[9], m[10], m[11], 1.0};
        glPushMatrix();
        glMultMatrixd(columns);
        mirrored_ = mirrors(m);
        if (mirrored_) {
            glFrontFace(GL_CW);
        }
    }
    ~Placement()
    {
        if (mirrored_) {
            glFrontFace(GL_CCW);
        }
        if (placed_) {
            glPopMatrix();
        }
    }
    Placement(Placement const&) = delete;
    Placement& operator=(Placement const&) = delete;

private:
    bool placed_;
    bool mirrored_ = false;
};

// The corners of a mesh's bounds, placed.
void addPlacedCorners(Mesh const& mesh, std::optional<Matrix> const& world, std::vector<Point>& points)
{
    if (mesh.triangles.empty()) {
        return;
    }
    for (int c = 0; c < 8; ++c) {
        Point const p{(c & 1) != 0 ? mesh.high[0] : mesh.low[0], (c & 2) != 0 ? mesh.high[1] : mesh.low[1],
                      (c & 4) != 0 ? mesh.high[2] : mesh.low[2]};
        points.push_back(world ? p * *world : p);
    }
}

// Bands of rows drawn one by one, as many at a time as there are threads, each thread through a context of its
// own. They are cut so that each holds about as many triangles; their number and bounds depend on the scene and
// the camera alone, so that the picture does not depend on the threads.
constexpr int bandCount = 32;
// Painters at work at the same time, whatever the threads: each context costs some 10 to 15 MB (llvmpipe's shaders,
// bins and buffers), and beyond six the picture of a million instances or of 20,000 large ones comes no faster on
// a machine of 15 cores.
constexpr unsigned mostPainters = 6;

// The most bytes of meshes one context copies into buffer objects.
constexpr std::size_t bufferBudget = std::size_t{8} << 20;

// A mesh drawn by more nodes than this is framed by its placed bounds, not by all its points.
constexpr std::uint32_t framedUses = 4;

// Triangles handed to a context between two flushes.
constexpr std::size_t trianglesPerFlush = 65536;

// A node that draws its own meshes, not a coarser level of one.
constexpr MeshId ownMeshes = std::numeric_limits<MeshId>::max();

// The rows (from the bottom of the supersampled picture, both ends included) that a node may cover.
struct RowRange {
    int low = 0;
    int high = INT_MAX;
    bool thin = false;        // thinner than about an output pixel: its triangles' outlines are drawn too
    MeshId drawn = ownMeshes; // an instance drawn small: the coarser level of its mesh it is drawn with

    [[nodiscard]] bool overlaps(int bottom, int top) const { return low < top && high >= bottom; }
};

// A node that is not drawn at all: outside the view.
constexpr RowRange outOfView{INT_MAX, INT_MIN, false, ownMeshes};

// The least width in the picture, in pixels, of a placed box given by its eight corners as addPlacedCorners gives
// them (all in front of the eye): the box's image is the sum of the images of its three edges from corner 0, and
// the width of such a sum is least across one of them.
double pictureWidth(Camera const& camera, std::span<Point const> corners)
{
    auto const origin = camera.pixelOf(corners[0]);
    std::array<std::array<double, 2>, 3> edges{};
    for (std::size_t k = 0; k < 3; ++k) {
        auto const end = camera.pixelOf(corners[std::size_t{1} << k]);
        if (!origin || !end) {
            return std::numeric_limits<double>::max();
        }
        edges[k] = {(*end)[0] - (*origin)[0], (*end)[1] - (*origin)[1]};
    }
    double least = std::numeric_limits<double>::max();
    bool any = false;
    for (auto const& across : edges) {
        double const length = std::hypot(across[0], across[1]);
        if (!(length > 1e-9)) {
            continue;
        }
        any = true;
        double width = 0.0;
        for (auto const& e : edges) {
            width += std::abs(across[0] * e[1] - across[1] * e[0]) / length;
        }
        least = std::min(least, width);
    }
    return any ? least : 0.0;
}

// Coarser levels of the meshes that several nodes draw, appended to the scene's meshes: per scene mesh, the levels'
// errors (see detailLevels) and their numbers in `all` (the scene's meshes, then the levels').
struct MeshLevels {
    std::vector<std::vector<float>> errors;
    std::vector<std::vector<MeshId>> ids;
    std::deque<Mesh> meshes; // stay in place: `all` points at them
    std::vector<Mesh const*> all;
};

// A mesh of fewer triangles is drawn as it is at any size; levels end above this many.
constexpr std::size_t fewestLevelTriangles = 12;
// How far, in pixels of the supersampled picture, a coarser level's surface may lie from the mesh's.
constexpr double detailTolerance = 0.5;

// A mesh none of whose instances is drawn smaller than this (the longest side, in pixels of the supersampled
// picture) gets no levels: even a first level's error (some 0.5 % of the size for a smooth mesh) would show.
constexpr double levelWorthPixels = 256.0;

// The levels, made on `threads` threads, of the meshes that several nodes draw (`uses`) and some instance draws
// small (`pixels`, per node, as reachOf measures them).
MeshLevels meshLevels(Scene const& scene, std::vector<std::uint32_t> const& uses, std::vector<float> const& pixels,
                      unsigned threads)
{
    MeshLevels levels;
    levels.errors.resize(scene.meshes.size());
    levels.ids.resize(scene.meshes.size());
    for (auto const& mesh : scene.meshes) {
        levels.all.push_back(mesh.get());
    }
    std::vector<float> smallest(scene.meshes.size(), std::numeric_limits<float>::infinity());
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        Scene::Node const& node = scene.nodes[n];
        if (node.world && node.meshCount == 1) {
            float& least = smallest[scene.nodeMeshes[node.firstMesh]];
            least = std::min(least, pixels[n]);
        }
    }
    std::vector<MeshId> chosen;
    for (std::size_t id = 0; id < scene.meshes.size(); ++id) {
        if (uses[id] >= 2 && scene.meshes[id]->triangles.size() >= 4 * fewestLevelTriangles &&
            smallest[id] < levelWorthPixels) {
            chosen.push_back(static_cast<MeshId>(id));
        }
    }
    std::vector<std::vector<DetailLevel>> made(chosen.size());
    parallelFor(chosen.size(), threads, [&](std::size_t i, unsigned) {
        made[i] = detailLevels(*scene.meshes[chosen[i]], fewestLevelTriangles);
    });
    for (std::size_t i = 0; i < chosen.size(); ++i) { // in the meshes' order, whatever the threads
        for (DetailLevel& level : made[i]) {
            levels.errors[chosen[i]].push_back(level.error);
            levels.ids[chosen[i]].push_back(static_cast<MeshId>(levels.all.size()));
            levels.all.push_back(&levels.meshes.emplace_back(std::move(level.mesh)));
        }
    }
    return levels;
}

// Each instance of a mesh with levels drawn with the coarsest whose error stays within detailTolerance in the
// picture (`pixels`, per node, as reachOf measures them).
void chooseLevels(Scene const& scene, MeshLevels const& levels, std::vector<float> const& pixels,
                  std::vector<RowRange>& reach)
{
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        Scene::Node const& node = scene.nodes[n];
        if (!node.world || node.meshCount != 1 || reach[n].low > reach[n].high) {
            continue;
        }
        MeshId const id = scene.nodeMeshes[node.firstMesh];
        std::size_t const level = detailLevelFor(levels.errors[id], pixels[n], detailTolerance);
        if (level > 0) {
            reach[n].drawn = levels.ids[id][level - 1];
        }
    }
}

// Per node, the rows its placed bounds' corners fall on, with a margin; every row when a corner lies behind the
// eye, where the projection tells nothing; outOfView when all corners lie beyond one side of the picture. A node
// is thin when the image of one of its meshes' placed bounds is less than `thinPixels` output pixels wide.
// `pixels` hears, per node, how long the largest side of its meshes may be drawn, in pixels of the supersampled
// picture (infinite when unknown).
std::vector<RowRange> reachOf(Scene const& scene, Camera const& camera, int scale, int rows, std::vector<float>& pixels)
{
    pixels.assign(scene.nodes.size(), std::numeric_limits<float>::infinity());
    constexpr double thinPixels = 1.5;
    std::vector<RowRange> reach(scene.nodes.size());
    std::vector<Point> corners;
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        Scene::Node const& node = scene.nodes[n];
        corners.clear();
        for (MeshId const id : scene.meshesOf(node)) {
            addPlacedCorners(*scene.meshes[id], node.world, corners);
        }
        double lowest = std::numeric_limits<double>::max();
        double highest = -lowest;
        double left = lowest;
        double right = -lowest;
        bool known = true;
        for (Point const& p : corners) {
            auto const pixel = camera.pixelOf(p);
            if (!pixel || !(std::abs((*pixel)[1]) < 1e7) || !(std::abs((*pixel)[0]) < 1e7)) {
                known = false;
                break;
            }
            lowest = std::min(lowest, (*pixel)[1]);
            highest = std::max(highest, (*pixel)[1]);
            left = std::min(left, (*pixel)[0]);
            right = std::max(right, (*pixel)[0]);
        }
        if (known && !corners.empty()) {
            constexpr double margin = 2.0; // camera pixels
            if (highest < -margin || lowest > camera.height + margin || right < -margin ||
                left > camera.width + margin) {
                reach[n] = outOfView;
                continue;
            }
            reach[n].low = std::max(0, static_cast<int>(std::floor(rows - (highest + margin) * scale)));
            reach[n].high = static_cast<int>(std::ceil(rows - (lowest - margin) * scale));
            reach[n].thin = false;
            for (std::size_t first = 0; first + 8 <= corners.size() && !reach[n].thin; first += 8) {
                reach[n].thin = pictureWidth(camera, std::span(corners).subspan(first, 8)) < thinPixels;
            }
            // The largest side is drawn no longer than the diagonal of the image's bounds.
            pixels[n] = static_cast<float>(std::hypot(right - left, highest - lowest) * scale);
        } else if (corners.empty() && !node.world) {
            reach[n] = {0, INT_MAX}; // outlines only: drawn everywhere
        }
    }
    return reach;
}

// The meshes node `n` is drawn with: its own, or the coarser level chosen for it.
std::span<MeshId const> drawnMeshes(Scene const& scene, std::vector<RowRange> const& reach, std::size_t n)
{
    return reach[n].drawn != ownMeshes ? std::span<MeshId const>(&reach[n].drawn, 1) : scene.meshesOf(scene.nodes[n]);
}

// The bounds of the bands, in whole output rows from the bottom (`rows` of them), ascending from 0 to `rows`: each
// band about the same share of the triangles (spread over the rows each node may cover) and of the rows, and none
// taller than twice an even share of the rows, since every thread keeps buffers for its tallest band.
std::vector<int> bandBounds(Scene const& scene, std::vector<RowRange> const& reach,
                            std::vector<Mesh const*> const& meshes, int scale, int rows)
{
    int const bands = std::min(bandCount, rows);
    int const tallest = 2 * ((rows + bands - 1) / bands);
    std::vector<double> weight(static_cast<std::size_t>(rows) + 1, 0.0); // differences: row r adds up 0..r
    double total = 0.0;
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        if (reach[n].low > reach[n].high) {
            continue; // out of view
        }
        double triangles = 0.0;
        for (MeshId const id : drawnMeshes(scene, reach, n)) {
            triangles += static_cast<double>(meshes[id]->triangles.size());
        }
        int const low = std::clamp(reach[n].low / scale, 0, rows - 1);
        int const high = std::clamp(reach[n].high / scale, low, rows - 1);
        double const perRow = triangles / (high - low + 1);
        weight[static_cast<std::size_t>(low)] += perRow;
        weight[static_cast<std::size_t>(high) + 1] -= perRow;
        total += triangles;
    }
    double const rowCost = std::max(total, 1.0) / rows * 0.05; // clearing and averaging
    double const share = (total + rowCost * rows) / bands;
    std::vector<int> bounds{0};
    double running = 0.0;
    double sum = 0.0; // since the last bound
    for (int r = 0; r + 1 < rows; ++r) {
        running += weight[static_cast<std::size_t>(r)];
        sum += running + rowCost;
        if (sum >= share || r + 1 - bounds.back() >= tallest) {
            bounds.push_back(r + 1);
            sum = 0.0;
        }
    }
    bounds.push_back(rows);
    return bounds;
}

// What every band reads.
struct BandInput {
    Scene const& scene;
    std::vector<Mesh const*> const& meshes; // the scene's, then their coarser levels (see MeshLevels)
    Camera const& camera;
    std::vector<RowRange> const& reach;
    std::vector<std::uint32_t> const& opaque;
    std::vector<std::uint32_t> const& translucent;
    std::vector<std::optional<Welded>> const& welded; // of the meshes several nodes draw
    int scale;                                        // supersampling
    int width;                                        // of the supersampled picture
    int height;                                       // of the supersampled picture
    int rowsPerBand;                                  // the most rows of a band, a multiple of `scale`
    bool showBackFaces;                               // RenderSettings::showBackFaces
    Vector towardsLight;                              // in model space
    // Per mesh, its sharp edges into its welded positions, for RenderSettings::edges (else empty).
    std::vector<std::vector<std::array<std::uint32_t, 2>>> const& edges;

    [[nodiscard]] std::span<MeshId const> drawn(std::uint32_t n) const { return drawnMeshes(scene, reach, n); }
};

// A mesh of at most this many vertices is drawn in batches when several nodes place it.
constexpr std::size_t batchedVertices = 64;
// A coarser level of a mesh is drawn only where the instance is a few pixels wide, where a draw call costs more than
// placing its vertices on the CPU: it joins batches up to this many vertices.
constexpr std::size_t batchedLevelVertices = 512;
// The most vertices of a batch: llvmpipe holds a draw's vertices as shaded, and its outlines' as quads, per context.
constexpr std::size_t batchCapacity = 8192;
// Lines and outlines are drawn this much nearer than the faces they lie on (of the depth range), so that they show
// on them without showing through what lies in front.
constexpr double lineDepthShift = 1e-4;

// The darker shade of a colour that sharp edges are drawn in.
std::array<float, 3> edgeShade(std::array<float, 3> const& c)
{
    return {c[0] * 0.3f, c[1] * 0.3f, c[2] * 0.3f};
}

// Instances of one mesh in one appearance, their vertices placed on the CPU into lists that one draw call takes.
class Batch {
public:
    [[nodiscard]] bool empty() const { return count_ == 0; }
    [[nodiscard]] MeshId mesh() const { return mesh_; }
    [[nodiscard]] std::uint32_t appearance() const { return appearance_; }
    // True when an instance of `mesh` (of `vertices` vertices) in `appearance` can join.
    [[nodiscard]] bool takes(MeshId mesh, std::uint32_t appearance, std::size_t vertices) const
    {
        return empty() || (mesh == mesh_ && appearance == appearance_ && positions_.size() + vertices <= batchCapacity);
    }

    // Adds `mesh` (number `id`) placed by `m`, with its outlines when `thin`, and with `edges` (into `welded`)
    // when not null.
    void add(MeshId id, std::uint32_t appearance, Mesh const& mesh, Matrix const& m, bool thin,
             std::vector<std::array<std::uint32_t, 2>> const* edges, std::vector<std::array<float, 3>> const* welded)
    {
        mesh_ = id;
        appearance_ = appearance;
        ++count_;
        auto const first = static_cast<std::uint32_t>(positions_.size());
        for (auto const& p : mesh.positions) {
            Point const q = Point{p[0], p[1], p[2]} * m;
            positions_.push_back({static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
        }
        // Normals by the inverse transpose up to a positive factor: the cofactors, turned for a mirror; GL_NORMALIZE
        // makes them unit.
        bool const mirrored = mirrors(m);
        if (!mesh.normals.empty()) {
            Vector const a{m[0], m[1], m[2]};
            Vector const b{m[3], m[4], m[5]};
            Vector const c{m[6], m[7], m[8]};
            double const sign = mirrored ? -1.0 : 1.0;
            Vector const bc = b.cross(c) * sign;
            Vector const ca = c.cross(a) * sign;
            Vector const ab = a.cross(b) * sign;
            for (auto const& n : mesh.normals) {
                Vector const v = bc * n[0] + ca * n[1] + ab * n[2];
                normals_.push_back({static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
            }
        }
        texCoords_.insert(texCoords_.end(), mesh.texCoords.begin(), mesh.texCoords.end());
        colors_.insert(colors_.end(), mesh.colors.begin(), mesh.colors.end());
        // A mirror turns the winding: the triangles are turned back, so that their front stays outside.
        for (auto const& t : mesh.triangles) {
            std::array<std::uint32_t, 3> const placed =
                mirrored ? std::array<std::uint32_t, 3>{first + t[0], first + t[2], first + t[1]}
                         : std::array<std::uint32_t, 3>{first + t[0], first + t[1], first + t[2]};
            triangles_.push_back(placed);
            if (thin) {
                outlined_.push_back(placed);
            }
        }
        if (edges != nullptr) {
            for (auto const& e : *edges) {
                for (std::uint32_t const v : e) {
                    auto const& p = (*welded)[v];
                    Point const q = Point{p[0], p[1], p[2]} * m;
                    edgePoints_.push_back({static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)});
                }
            }
        }
    }

    // Draws the batch's faces (normals, texture coordinates and colours as asked and present), then the outlines
    // of its thin instances `lineWidth` wide, and empties it. The caller has set up colour, light and texture.
    void drawFaces(bool normals, bool texCoords, float lineWidth)
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, positions_.data());
        if (normals && !normals_.empty()) {
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, normals_.data());
        } else {
            glDisableClientState(GL_NORMAL_ARRAY);
        }
        if (texCoords && !texCoords_.empty()) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(2, GL_FLOAT, 0, texCoords_.data());
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        if (!colors_.empty()) {
            glEnableClientState(GL_COLOR_ARRAY);
            glColorPointer(4, GL_FLOAT, 0, colors_.data());
        }
        drawTriangles(triangles_, false);
        if (!outlined_.empty()) {
            drawOutlines(outlined_, lineWidth);
        }
        glDisableClientState(GL_COLOR_ARRAY);
    }

    // Draws the sharp edges of the batch's instances in `color`, `lineWidth` wide, unlit and untextured.
    void drawEdges(std::array<float, 3> const& color, float lineWidth) const
    {
        if (edgePoints_.empty()) {
            return;
        }
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 0, edgePoints_.data());
        glColor4f(color[0], color[1], color[2], 1.0f);
        glLineWidth(lineWidth);
        glDepthRange(0.0, 1.0 - lineDepthShift);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(edgePoints_.size()));
        glDepthRange(0.0, 1.0);
    }

    // Triangles drawn a second time as their outlines (as the face pass lights and colours them), nearer by
    // lineDepthShift.
    static void drawOutlines(std::vector<std::array<std::uint32_t, 3>> const& triangles, float lineWidth)
    {
        glLineWidth(lineWidth);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glDepthRange(0.0, 1.0 - lineDepthShift);
        drawTriangles(triangles, false);
        glDepthRange(0.0, 1.0);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }

    void clear()
    {
        count_ = 0;
        positions_.clear();
        normals_.clear();
        texCoords_.clear();
        colors_.clear();
        triangles_.clear();
        outlined_.clear();
        edgePoints_.clear();
    }

private:
    MeshId mesh_ = 0;
    std::uint32_t appearance_ = 0;
    std::size_t count_ = 0;
    std::vector<std::array<float, 3>> positions_;
    std::vector<std::array<float, 3>> normals_;
    std::vector<TexCoord> texCoords_;
    std::vector<std::array<float, 4>> colors_;
    std::vector<std::array<std::uint32_t, 3>> triangles_;
    std::vector<std::array<std::uint32_t, 3>> outlined_; // of the thin instances
    std::vector<std::array<float, 3>> edgePoints_;       // two per sharp edge
};

// Draws bands on one thread, through one context that keeps its state, shaders and buffer objects from band to
// band, and averages each band down into the picture.
class BandPainter {
public:
    // Every band is drawn into a buffer as tall as the tallest band, so that its pixels come out the same whichever
    // painter draws it (the rasteriser counts rows from the top of the buffer). `worker` (0, 1, ...) widens it by
    // as many unused columns, so that no other painter of the render has a buffer of its size: OSMesa hands a
    // context the framebuffer (with its depth buffer) of any earlier one of the same format and size, and contexts
    // drawing at the same time must not share one.
    // `context` is the thread's: made here when empty, else drawn through from now on.
    BandPainter(BandInput const& in, unsigned worker, std::optional<Context>& context)
        : in_(in), context_(context), bufferWidth_(in.width + static_cast<int>(worker)),
          pixels_(static_cast<std::size_t>(bufferWidth_) * static_cast<std::size_t>(in.rowsPerBand) * 4),
          meshes_(in.meshes.size())
    {}
    BandPainter(BandPainter const&) = delete;
    BandPainter& operator=(BandPainter const&) = delete;
    ~BandPainter() = default;

    // Draws the rows [bottom, top) (from the bottom of the supersampled picture; bottom and top multiples of the
    // supersampling) and averages them into `image`; false when OSMesa gives no context.
    template <class Step> bool paint(int bottom, int top, Image& image, Step const& step)
    {
        if (!bound_) {
            if (!context_) {
                context_.emplace(pixels_.data(), bufferWidth_, in_.rowsPerBand);
            } else if (!context_->bind(pixels_.data(), bufferWidth_, in_.rowsPerBand)) {
                return false;
            }
            if (!context_->valid() || glGetString(GL_VERSION) == nullptr) {
                return false;
            }
            setUp();
            bound_ = true;
        }
        glViewport(0, 0, in_.width, top - bottom);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        setUpCamera(in_.camera, bottom, top, in_.height);
        setUpLight(in_.towardsLight);
        draw(bottom, top, step);
        glFinish();
        averageInto(image, bottom, top);
        return true;
    }

private:
    void setUp()
    {
        glClearColor(OffscreenRenderer::backgroundColor.r / 255.0f, OffscreenRenderer::backgroundColor.g / 255.0f,
                     OffscreenRenderer::backgroundColor.b / 255.0f, 1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glFrontFace(GL_CCW);
        glShadeModel(GL_SMOOTH);
        glEnable(GL_NORMALIZE); // instances may be scaled, also unevenly
        glPolygonOffset(1.0f, 2.0f);
        checker_ = uploadTexture(checkerTexture(), true, true);
    }

    // The texture object of an appearance's image, made when first drawn.
    GLuint texture(TextureImage const& image)
    {
        auto const [it, inserted] = textures_.try_emplace(&image, 0);
        if (inserted) {
            it->second = uploadTexture(image.image, image.repeatS, image.repeatT);
        }
        return it->second;
    }

    // A mesh's vertex colours with an appearance's opacity applied, as it applies to a base colour; made once.
    std::vector<std::array<float, 4>> const& fadedColors(MeshId id, float opacity)
    {
        auto const [it, inserted] = faded_.try_emplace({id, opacity});
        if (inserted) {
            for (auto const& c : in_.meshes[id]->colors) {
                it->second.push_back({c[0], c[1], c[2], c[3] * opacity});
            }
        }
        return it->second;
    }

    // How the context reads each mesh: a mesh several nodes draw goes into buffer objects when first drawn, while
    // they take less than bufferBudget, so that a context holds a copy of few meshes (contexts share none: OSMesa's
    // shared objects do not bear drawing on several threads); the others are read in place at each draw.
    GlMesh const& mesh(MeshId id)
    {
        if (!meshes_[id]) {
            Mesh const& m = *in_.meshes[id];
            Welded const* const welded = in_.welded[id] ? &*in_.welded[id] : nullptr;
            MeshBuffers const* buffers = nullptr;
            std::size_t const bytes = m.byteSize() + (welded != nullptr ? welded->positions.size() * 12 : 0);
            if (welded != nullptr && !m.triangles.empty() && buffered_ + bytes <= bufferBudget) {
                buffered_ += bytes;
                buffers = &buffers_.emplace_back(uploadMesh(m, *welded));
            }
            meshes_[id].emplace(m, welded, buffers);
        }
        return *meshes_[id];
    }

    // Front faces (and back faces of open shells, lit from their side), lit and textured. A texture image of the
    // file replaces the base colour; the checker shades it. With `outlines`, the triangles are drawn as their
    // outlines instead, one output pixel wide and a little nearer.
    void drawFronts(std::uint32_t n, bool outlines = false)
    {
        Scene::Node const& node = in_.scene.nodes[n];
        Appearance const& look = in_.scene.appearances[node.appearance];
        Placement const placement(node.world);
        for (MeshId const id : in_.drawn(n)) {
            GlMesh const& m = mesh(id);
            withLook(look, id, [&](bool lit, bool textured, std::vector<std::array<float, 4>> const* faded) {
                if (!outlines) {
                    m.drawFaces(lit, textured, faded);
                    return;
                }
                glLineWidth(lineWidth());
                glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
                glDepthRange(0.0, 1.0 - lineDepthShift);
                m.drawFaces(lit, textured, faded);
                glDepthRange(0.0, 1.0);
                glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            });
        }
        counted(n);
    }

    // Sets up the light, texture, colour and sides of `look` for mesh `id`, calls draw(lit, textured, faded colours
    // or null) and puts the state back.
    template <class Draw> void withLook(Appearance const& look, MeshId id, Draw const& draw)
    {
        Mesh const& m = *in_.meshes[id];
        bool const bothSides = look.doubleSided && !in_.showBackFaces;
        if (bothSides) {
            glDisable(GL_CULL_FACE);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        }
        bool const lit = !m.normals.empty();
        bool const textured = !m.texCoords.empty();
        bool const colored = !m.colors.empty();
        bool const image = textured && look.texture != nullptr;
        if (lit) {
            glEnable(GL_LIGHTING);
        }
        if (textured) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, image ? texture(*look.texture) : checker_);
        }
        if (!colored) {
            if (image) {
                glColor4f(1.0f, 1.0f, 1.0f, look.opacity);
            } else {
                glColor4f(look.color[0], look.color[1], look.color[2], look.opacity);
            }
        }
        draw(lit, textured, colored && look.opacity < 1.0f ? &fadedColors(id, look.opacity) : nullptr);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        if (bothSides) {
            glEnable(GL_CULL_FACE);
            glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
        }
    }

    // One output pixel, in the supersampled picture.
    [[nodiscard]] float lineWidth() const { return static_cast<float>(in_.scale); }

    // The sharp edges of a node's meshes in the darker shade of its colour.
    void drawEdges(Scene::Node const& node)
    {
        Placement const placement(node.world);
        auto const shade = edgeShade(in_.scene.appearances[node.appearance].color);
        glColor4f(shade[0], shade[1], shade[2], 1.0f);
        glLineWidth(lineWidth());
        glDepthRange(0.0, 1.0 - lineDepthShift);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        glDisableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
        for (MeshId const id : in_.scene.meshesOf(node)) {
            auto const& edges = in_.edges[id];
            if (edges.empty() || !in_.welded[id]) {
                continue;
            }
            glVertexPointer(3, GL_FLOAT, 0, in_.welded[id]->positions.data());
            constexpr std::size_t piece = static_cast<std::size_t>(INT_MAX / 2);
            for (std::size_t first = 0; first < edges.size(); first += piece) {
                std::size_t const count = std::min(piece, edges.size() - first);
                glDrawElements(GL_LINES, static_cast<GLsizei>(count * 2), GL_UNSIGNED_INT, edges[first].data());
            }
        }
        glDepthRange(0.0, 1.0);
    }

    // True when the node is drawn in a batch: one small mesh that several nodes place.
    [[nodiscard]] bool batched(std::uint32_t n) const
    {
        Scene::Node const& node = in_.scene.nodes[n];
        if (!node.world || node.meshCount != 1) {
            return false;
        }
        MeshId const id = in_.drawn(n)[0];
        bool const level = id >= in_.scene.meshes.size();
        return in_.welded[id].has_value() &&
               in_.meshes[id]->positions.size() <= (level ? batchedLevelVertices : batchedVertices);
    }

    // Adds the node to the batch, drawing the batch first when the node cannot join it.
    void addToBatch(std::uint32_t n, bool thin)
    {
        Scene::Node const& node = in_.scene.nodes[n];
        MeshId const id = in_.drawn(n)[0];
        Mesh const& m = *in_.meshes[id];
        if (!batch_.takes(id, node.appearance, m.positions.size())) {
            drawBatch();
        }
        // The sharp edges are the mesh's own at any level, so that a part looks the same near and far.
        MeshId const own = in_.scene.nodeMeshes[node.firstMesh];
        bool const edges = !in_.edges.empty() && !in_.edges[own].empty();
        batch_.add(id, node.appearance, m, *node.world, thin, edges ? &in_.edges[own] : nullptr,
                   edges ? &in_.welded[own]->positions : nullptr);
        // An outlined triangle bins as its three sides too, each a quad of two triangles.
        sinceFlush_ += m.triangles.size() * (thin ? 7 : 1);
    }

    void drawBatch()
    {
        if (batch_.empty()) {
            return;
        }
        Appearance const& look = in_.scene.appearances[batch_.appearance()];
        withLook(look, batch_.mesh(), [&](bool lit, bool textured, std::vector<std::array<float, 4>> const*) {
            batch_.drawFaces(lit, textured, lineWidth());
        });
        batch_.drawEdges(edgeShade(look.color), lineWidth());
        batch_.clear();
        if (sinceFlush_ >= trianglesPerFlush) {
            glFlush();
            sinceFlush_ = 0;
        }
    }

    // The triangles from their positions alone, for the depth pass and the back faces. Back faces are pushed back a
    // little, so that where a back face meets a front face along a silhouette edge, at the same depth, the front
    // face keeps the pixel.
    void drawBacks(std::uint32_t n)
    {
        Placement const placement(in_.scene.nodes[n].world);
        for (MeshId const id : in_.drawn(n)) {
            mesh(id).drawShape();
        }
        counted(n);
    }

    // llvmpipe bins every triangle of a frame before it rasterises any: flushing now and then keeps that memory
    // small, which matters with a context per thread.
    void counted(std::uint32_t n)
    {
        for (MeshId const id : in_.drawn(n)) {
            sinceFlush_ += in_.meshes[id]->triangles.size();
        }
        if (sinceFlush_ >= trianglesPerFlush) {
            glFlush();
            sinceFlush_ = 0;
        }
    }

    // Back faces in sight in the warning colour, pushed back a little (see drawBacks).
    void drawBackFaceColour(std::uint32_t n)
    {
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glColor4ub(OffscreenRenderer::backFaceColor.r, OffscreenRenderer::backFaceColor.g,
                   OffscreenRenderer::backFaceColor.b, 255);
        drawBacks(n);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
    }

    template <class Step> void draw(int bottom, int top, Step const& step)
    {
        Scene const& scene = in_.scene;
        auto const inBand = [&](std::uint32_t n) { return in_.reach[n].overlaps(bottom, top); };
        glCullFace(GL_BACK);
        for (std::uint32_t const n : in_.opaque) {
            if (!inBand(n)) {
                continue;
            }
            if (batched(n)) {
                addToBatch(n, in_.reach[n].thin);
            } else {
                drawBatch();
                drawFronts(n);
                if (in_.reach[n].thin) {
                    drawFronts(n, true);
                }
                if (!in_.edges.empty()) {
                    drawEdges(scene.nodes[n]);
                }
            }
            step();
        }
        drawBatch();
        if (in_.showBackFaces) {
            for (std::uint32_t const n : in_.opaque) {
                if (inBand(n)) {
                    drawBackFaceColour(n);
                    step();
                }
            }
        }
        unbindArrays();

        glDisable(GL_CULL_FACE);
        glLineWidth(static_cast<GLfloat>(1.5 * in_.scale));
        for (Scene::Loop const& loop : scene.loops) {
            Appearance const& look = scene.appearances[scene.nodes[loop.node].appearance];
            glColor4f(look.color[0], look.color[1], look.color[2], 1.0f);
            glEnableClientState(GL_VERTEX_ARRAY);
            glVertexPointer(3, GL_DOUBLE, sizeof(Point), loop.points.data());
            glDrawArrays(loop.points.size() > 1 ? GL_LINE_LOOP : GL_POINTS, 0,
                         static_cast<GLsizei>(std::min<std::size_t>(loop.points.size(), INT_MAX)));
            glDisableClientState(GL_VERTEX_ARRAY);
        }
        glEnable(GL_CULL_FACE);

        // Each translucent node shows only its nearest surface, laid down by a depth-only pass that sees back
        // faces with the same offset as the colour pass that follows.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        for (std::uint32_t const n : in_.translucent) {
            if (!inBand(n)) {
                continue;
            }
            Scene::Node const& node = scene.nodes[n];
            glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            if (scene.appearances[node.appearance].doubleSided && !in_.showBackFaces) {
                glDisable(GL_CULL_FACE);
                drawBacks(n);
                glEnable(GL_CULL_FACE);
            } else {
                glCullFace(GL_BACK);
                drawBacks(n);
                if (in_.showBackFaces) {
                    glCullFace(GL_FRONT);
                    glEnable(GL_POLYGON_OFFSET_FILL);
                    drawBacks(n);
                    glDisable(GL_POLYGON_OFFSET_FILL);
                    glCullFace(GL_BACK);
                }
            }
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glDepthMask(GL_FALSE);
            drawFronts(n);
            if (in_.showBackFaces) {
                drawBackFaceColour(n);
            }
            glDepthMask(GL_TRUE);
            step();
        }
        glDisable(GL_BLEND);
        unbindArrays();
    }

    // OSMesa's rows run from the bottom; each s x s block becomes one pixel of the picture (rows from the top).
    void averageInto(Image& image, int bottom, int top) const
    {
        int const s = in_.scale;
        int const samples = s * s;
        int const firstRow = (in_.height - top) / s;
        int const endRow = (in_.height - bottom) / s;
        for (int y = firstRow; y < endRow; ++y) {
            for (int x = 0; x < image.width; ++x) {
                int sum[3] = {0, 0, 0};
                for (int k = 0; k < s; ++k) {
                    auto const row = static_cast<std::size_t>(in_.height - 1 - (y * s + k) - bottom);
                    for (int j = 0; j < s; ++j) {
                        std::size_t const i =
                            (row * static_cast<std::size_t>(bufferWidth_) + static_cast<std::size_t>(x * s + j)) * 4;
                        sum[0] += pixels_[i];
                        sum[1] += pixels_[i + 1];
                        sum[2] += pixels_[i + 2];
                    }
                }
                std::size_t const o = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                                       static_cast<std::size_t>(x)) *
                                      3;
                for (int c = 0; c < 3; ++c) {
                    image.pixels[o + static_cast<std::size_t>(c)] =
                        static_cast<std::uint8_t>((sum[c] + samples / 2) / samples);
                }
            }
        }
    }

    BandInput const& in_;
    std::optional<Context>& context_; // its buffer and texture objects go with it, after the painter
    bool bound_ = false;              // context_ draws into pixels_
    int bufferWidth_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::optional<GlMesh>> meshes_;
    std::deque<MeshBuffers> buffers_; // stay in place: meshes_ point at them
    std::size_t buffered_ = 0;
    GLuint checker_ = 0;
    std::map<TextureImage const*, GLuint> textures_;
    std::map<std::pair<MeshId, float>, std::vector<std::array<float, 4>>> faded_;
    std::size_t sinceFlush_ = 0;
    Batch batch_;
};

} // namespace

namespace {

// The tightest camera along `direction` around the points that `forEach(sink)` hands to `sink`, twice over (for
// their bounds, then for the fit); points that are not finite are passed over.
template <class ForEach> Camera frame(ForEach const& forEach, int width, int height, ViewDirection const& direction)
{
    Camera camera;
    camera.width = std::max(width, 1);
    camera.height = std::max(height, 1);

    Point low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              std::numeric_limits<double>::max()};
    Point high{-low.x, -low.y, -low.z};
    bool any = false;
    forEach([&](Point const& p) {
        if (isFinite(p)) {
            any = true;
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    });
    if (!any) {
        low = {-1, -1, -1};
        high = {1, 1, 1};
    }
    Point const centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};

    Vector const back = unit(direction.back);
    camera.forward = -back;
    camera.up = unit(direction.up);
    camera.right = unit(camera.forward.cross(camera.up));
    camera.tanHalfHeight = std::tan(halfVerticalFieldOfView);
    camera.tanHalfWidth = camera.tanHalfHeight * camera.width / camera.height;

    // The tightest eye position for the fixed view direction. Per image axis, point p fits when
    // |offset(p) - shift| <= (distance - depth(p)) * tan, depth measured towards the eye: with
    // A = max(depth + offset / tan) and B = max(depth - offset / tan) the least distance is (A + B) / 2,
    // at the shift tan * (A - B) / 2, which also centres the scene along that axis.
    double const fitWidth = camera.tanHalfWidth * frameMargin;
    double const fitHeight = camera.tanHalfHeight * frameMargin;
    double const lowest = -std::numeric_limits<double>::max();
    double aX = lowest, bX = lowest, aY = lowest, bY = lowest;
    double nearest = lowest;
    double farthest = std::numeric_limits<double>::max();
    auto const fit = [&](Point const& p) {
        if (!isFinite(p)) {
            return;
        }
        Vector const d = p - centre;
        double const depth = d.dot(back);
        double const x = d.dot(camera.right);
        double const y = d.dot(camera.up);
        aX = std::max(aX, depth + x / fitWidth);
        bX = std::max(bX, depth - x / fitWidth);
        aY = std::max(aY, depth + y / fitHeight);
        bY = std::max(bY, depth - y / fitHeight);
        nearest = std::max(nearest, depth);
        farthest = std::min(farthest, depth);
    };
    if (any) {
        forEach(fit);
    } else {
        fit(low);
        fit(high);
    }
    double const size = (high - low).length();
    double const distance = std::max({(aX + bX) / 2, (aY + bY) / 2, nearest + std::max(size * 0.05, 1e-3)});
    Vector const shift = camera.right * (fitWidth * (aX - bX) / 2) + camera.up * (fitHeight * (aY - bY) / 2);
    camera.eye = centre + shift + back * distance;
    camera.nearDistance = std::max((distance - nearest) * 0.5, (distance - farthest) * 1e-4);
    camera.farDistance = (distance - farthest) * 1.5 + camera.nearDistance;
    return camera;
}

} // namespace

namespace {

// The camera of the settings' view and size for the parts it frames (see framedParts), with its direction. It frames
// every point of meshes drawn a few times and the placed bounds of those drawn more often: exact for ordinary models,
// and a cost bounded by the instances for models of many.
Camera cameraFor(Scene const& scene, std::vector<std::uint32_t> const& uses, RenderSettings const& settings,
                 ViewDirection& direction)
{
    std::vector<PartBounds> parts(scene.nodes.size());
    std::vector<Point> corners;
    std::vector<bool> hasBounds(scene.nodes.size(), false);
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        Scene::Node const& node = scene.nodes[n];
        corners.clear();
        for (MeshId const id : scene.meshesOf(node)) {
            addPlacedCorners(*scene.meshes[id], node.world, corners);
        }
        PartBounds& b = parts[n];
        b.low = {INFINITY, INFINITY, INFINITY};
        b.high = {-INFINITY, -INFINITY, -INFINITY};
        for (Point const& p : corners) {
            b.low = {std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z)};
            b.high = {std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z)};
        }
        hasBounds[n] = !corners.empty();
    }
    for (Scene::Loop const& loop : scene.loops) {
        PartBounds& b = parts[loop.node];
        for (Point const& p : loop.points) {
            b.low = {std::min(b.low.x, p.x), std::min(b.low.y, p.y), std::min(b.low.z, p.z)};
            b.high = {std::max(b.high.x, p.x), std::max(b.high.y, p.y), std::max(b.high.z, p.z)};
        }
        hasBounds[loop.node] = true;
    }
    for (std::size_t n = 0; n < parts.size(); ++n) {
        if (!hasBounds[n]) {
            parts[n].low = parts[n].high = {NAN, NAN, NAN}; // nothing to frame
        }
    }
    std::vector<bool> framed = framedParts(parts);
    if (settings.frameAll) {
        framed.assign(parts.size(), true);
    }
    std::optional<Vector> const longAxis = settings.view == View::iso ? longAxisOf(parts, framed) : std::nullopt;
    direction = viewDirection(settings.view, longAxis);
    parts = {};
    return frame(
        [&](auto const& sink) {
            for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
                if (!framed[n]) {
                    continue;
                }
                Scene::Node const& node = scene.nodes[n];
                for (MeshId const id : scene.meshesOf(node)) {
                    Mesh const& mesh = *scene.meshes[id];
                    if (uses[id] > framedUses) {
                        corners.clear();
                        addPlacedCorners(mesh, node.world, corners);
                        for (Point const& p : corners) {
                            sink(p);
                        }
                        continue;
                    }
                    for (auto const& p : mesh.positions) {
                        Point const q{p[0], p[1], p[2]};
                        sink(node.world ? q * *node.world : q);
                    }
                }
            }
            for (Scene::Loop const& loop : scene.loops) {
                if (framed[loop.node]) {
                    for (Point const& p : loop.points) {
                        sink(p);
                    }
                }
            }
        },
        settings.width, settings.height, direction);
}

// The nodes in view in the order they are drawn: opaque ones grouped by appearance and mesh (so that instances of
// one mesh come together into batches), without an instance placed exactly as a later one of the same mesh and
// appearance, which would paint the same pixels over; translucent ones farthest first (by the middle of their
// placed bounds), each showing only its nearest surface.
void drawingOrder(Scene const& scene, Camera const& camera, std::vector<RowRange> const& reach,
                  std::vector<std::uint32_t>& opaque, std::vector<std::uint32_t>& translucent)
{
    std::vector<std::pair<double, std::uint32_t>> order;
    for (std::size_t n = 0; n < scene.nodes.size(); ++n) {
        if (reach[n].low > reach[n].high) {
            continue; // out of view
        }
        Scene::Node const& node = scene.nodes[n];
        auto const ids = scene.meshesOf(node);
        bool const translucentColors =
            std::any_of(ids.begin(), ids.end(), [&](MeshId id) { return scene.meshes[id]->translucentColors(); });
        if (scene.appearances[node.appearance].opacity >= 1.0f && !translucentColors) {
            opaque.push_back(static_cast<std::uint32_t>(n));
            continue;
        }
        std::vector<Point> corners;
        for (MeshId const id : ids) {
            addPlacedCorners(*scene.meshes[id], node.world, corners);
        }
        Vector sum;
        for (Point const& p : corners) {
            sum += p - camera.eye;
        }
        double const distance = corners.empty() ? 0.0 : (sum * (1.0 / static_cast<double>(corners.size()))).length();
        order.emplace_back(distance, static_cast<std::uint32_t>(n));
    }
    std::stable_sort(order.begin(), order.end(), [](auto const& a, auto const& b) { return a.first > b.first; });
    for (auto const& entry : order) {
        translucent.push_back(entry.second);
    }

    // Nodes are alike when they are instances (one mesh, a matrix) of the same mesh, appearance and matrix.
    auto const isInstance = [&](Scene::Node const& node) { return node.world.has_value() && node.meshCount == 1; };
    auto const firstMesh = [&](std::uint32_t n) {
        auto const ids = drawnMeshes(scene, reach, n);
        return ids.empty() ? std::numeric_limits<MeshId>::max() : ids[0];
    };
    auto const alike = [&](std::uint32_t a, std::uint32_t b) {
        Scene::Node const& p = scene.nodes[a];
        Scene::Node const& q = scene.nodes[b];
        return isInstance(p) && isInstance(q) && p.appearance == q.appearance && firstMesh(a) == firstMesh(b) &&
               p.world->values == q.world->values;
    };
    // Sorted by appearance, mesh and a hash of the matrix (or the node's number), as plain numbers: cheap for millions.
    struct Key {
        std::uint64_t group;
        std::uint64_t within;
        std::uint32_t node;
        bool operator<(Key const& o) const
        {
            return std::tie(group, within, node) < std::tie(o.group, o.within, o.node);
        }
    };
    std::vector<Key> keys;
    keys.reserve(opaque.size());
    for (std::uint32_t const n : opaque) {
        Scene::Node const& node = scene.nodes[n];
        std::uint64_t within = n;
        if (isInstance(node)) {
            within = 14695981039346656037ull; // FNV-1a over the matrix's bytes
            std::uint64_t bits[12];
            std::memcpy(bits, node.world->values.data(), sizeof bits);
            for (std::uint64_t const b : bits) {
                within = (within ^ b) * 1099511628211ull;
            }
            within |= std::uint64_t{1} << 63; // after the other nodes of the group
        } else {
            within &= ~(std::uint64_t{1} << 63);
        }
        keys.push_back({(std::uint64_t{node.appearance} << 32) | firstMesh(n), within, n});
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        opaque[i] = keys[i].node;
    }
    keys.clear();
    // Of instances alike in all (side by side unless two matrices' hashes meet), the last drawn is kept: it is the one
    // whose pixels win.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < opaque.size(); ++i) {
        if (i + 1 < opaque.size() && alike(opaque[i], opaque[i + 1])) {
            continue;
        }
        opaque[kept++] = opaque[i];
    }
    opaque.resize(kept);
    // Back in drawing order within each group, so that each band reads the nodes' data front to back.
    for (std::uint32_t const n : opaque) {
        Scene::Node const& node = scene.nodes[n];
        keys.push_back({(std::uint64_t{node.appearance} << 32) | firstMesh(n), n, n});
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        opaque[i] = keys[i].node;
    }
}

} // namespace

Camera Camera::framing(std::vector<Point> const& points, int width, int height, ViewDirection const& direction)
{
    return frame(
        [&](auto const& sink) {
            for (Point const& p : points) {
                sink(p);
            }
        },
        width, height, direction);
}

std::optional<std::array<double, 2>> Camera::pixelOf(Point const& point) const
{
    Vector const d = point - eye;
    double const depth = d.dot(forward);
    if (!(depth > 0.0)) {
        return std::nullopt;
    }
    double const x = d.dot(right) / (depth * tanHalfWidth);
    double const y = d.dot(up) / (depth * tanHalfHeight);
    return std::array<double, 2>{(x + 1.0) / 2.0 * width, (1.0 - y) / 2.0 * height};
}

// Threads that each make a context as soon as they start, and wait for the bands of the render that follows:
// making a context costs some 30 ms (llvmpipe builds its own shaders), which the render's preparation, or what a
// host does before the render, hides. Each thread paints for one render and ends with it.
struct OffscreenRenderer::Painters {
    using Job = std::function<void(unsigned worker, std::optional<Context>& context)>;

    explicit Painters(unsigned count)
    {
        // Each band rasterises on the thread that draws it: llvmpipe's own threads would only wait for the one
        // thread that feeds them vertices. Read when the first context is made; a setting of the caller's
        // environment wins.
        setenv("LP_NUM_THREADS", "0", 0);
        threads.emplace(count, [this](unsigned worker) { paint(worker); });
    }
    ~Painters()
    {
        {
            std::lock_guard const lock(mutex);
            abandoned = true; // threads still waiting for a job end without one
        }
        changed.notify_all();
        threads.reset();
    }
    Painters(Painters const&) = delete;
    Painters& operator=(Painters const&) = delete;

    [[nodiscard]] unsigned size() const { return threads->size(); }

    // Runs `work` on every thread and waits until each is done, calling `waiting` on the calling thread every few
    // milliseconds meanwhile.
    void run(Job const& work, std::function<void()> const& waiting)
    {
        std::exception_ptr error; // `work` must not be left while a thread runs it
        std::unique_lock lock(mutex);
        job = &work;
        changed.notify_all();
        while (finished < threads->size()) {
            changed.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            try {
                if (!error) {
                    waiting();
                }
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
        }
        job = nullptr;
        if (error) {
            std::rethrow_exception(error);
        }
    }

private:
    void paint(unsigned worker)
    {
        // A buffer of a size no other painter's has (see BandPainter), until the render binds one of its own.
        std::vector<std::uint8_t> first(static_cast<std::size_t>(worker + 1) * 4);
        std::optional<Context> context;
        try {
            context.emplace(first.data(), static_cast<int>(worker) + 1, 1);
        } catch (std::bad_alloc const&) {
            context.reset(); // the render makes it again, or says why not
        }
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return job != nullptr || abandoned; });
        Job const* const work = abandoned ? nullptr : job;
        lock.unlock();
        if (work != nullptr) {
            (*work)(worker, context);
        }
        context.reset();
        lock.lock();
        ++finished;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    Job const* job = nullptr;
    bool abandoned = false;
    unsigned finished = 0;
    std::optional<WorkerThreads> threads; // last: they go first
};

OffscreenRenderer::OffscreenRenderer(RenderSettings settings) : DemoBackEnd(false), settings_(settings)
{
    settings_.width = std::clamp(settings_.width, 1, largestRenderSide);
    settings_.height = std::clamp(settings_.height, 1, largestRenderSide);
    int const largestFactor = largestRenderSide / std::max(settings_.width, settings_.height);
    settings_.supersampling = std::clamp(settings_.supersampling, 1, std::max(1, largestFactor));
}

OffscreenRenderer::~OffscreenRenderer() = default;

void OffscreenRenderer::startContexts()
{
    if (painters_) {
        return;
    }
    unsigned const threadCount = settings_.threads == 0 ? defaultThreadCount() : settings_.threads;
    // No more painters than bands: a picture has at most one band per output row.
    auto const rows = static_cast<unsigned>(std::min(bandCount, settings_.height));
    painters_ = std::make_unique<Painters>(std::min({threadCount, mostPainters, rows}));
}

Image OffscreenRenderer::blankPicture() const
{
    Image image{settings_.width, settings_.height, 3, {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    return image;
}

std::optional<Image> OffscreenRenderer::render(std::string& error, ProgressCallback const& progress)
{
    Image image = blankPicture();
    if (!render(image, error, progress, {})) {
        return std::nullopt;
    }
    return image;
}

bool OffscreenRenderer::render(Image& image, std::string& error, ProgressCallback const& progress,
                               RowsDone const& rowsDone)
{
    endElement();
    startContexts(); // made while the render prepares, unless a host started them earlier
    std::unique_ptr<Painters> const painters = std::move(painters_);
    Scene const& scene = this->scene();

    std::vector<std::uint32_t> uses(scene.meshes.size(), 0);
    for (MeshId const id : scene.nodeMeshes) {
        ++uses[id];
    }
    ViewDirection direction;
    camera_ = cameraFor(scene, uses, settings_, direction);
    int const s = settings_.supersampling;
    int const width = settings_.width * s;
    int const height = settings_.height * s;
    // Bands of whole output rows, so that each is averaged down on its own.
    unsigned const threadCount = settings_.threads == 0 ? defaultThreadCount() : settings_.threads;
    std::vector<float> pixels;
    std::vector<RowRange> reach = reachOf(scene, camera_, s, height, pixels);
    MeshLevels const levels = meshLevels(scene, uses, pixels, threadCount);
    chooseLevels(scene, levels, pixels, reach);
    pixels = {};
    std::vector<int> bounds = bandBounds(scene, reach, levels.all, s, settings_.height);
    for (int& bound : bounds) {
        bound *= s;
    }
    int const bands = static_cast<int>(bounds.size()) - 1;
    int rowsPerBand = 0;
    for (int b = 0; b < bands; ++b) {
        rowsPerBand = std::max(rowsPerBand, bounds[b + 1] - bounds[b]);
    }

    std::vector<std::uint32_t> opaque;
    std::vector<std::uint32_t> translucent;
    drawingOrder(scene, camera_, reach, opaque, translucent);

    // The levels are meshes several nodes draw, as their own are.
    std::vector<std::optional<Welded>> weldedMeshes(levels.all.size());
    std::vector<std::vector<std::array<std::uint32_t, 2>>> edges(settings_.edges ? scene.meshes.size() : 0);
    parallelFor(levels.all.size(), threadCount, [&](std::size_t id, unsigned) {
        bool const level = id >= scene.meshes.size();
        if (level || uses[id] > 1 || (settings_.edges && uses[id] > 0)) {
            weldedMeshes[id] = welded(*levels.all[id]);
        }
        if (settings_.edges && !level && weldedMeshes[id]) {
            edges[id] = featureEdges(weldedMeshes[id]->positions, weldedMeshes[id]->triangles);
        }
    });
    std::uint64_t steps = 0;
    for (int b = 0; b < bands; ++b) {
        int const bottom = bounds[static_cast<std::size_t>(b)];
        int const top = bounds[static_cast<std::size_t>(b) + 1];
        for (std::uint32_t const n : opaque) {
            steps += reach[n].overlaps(bottom, top) ? (settings_.showBackFaces ? 2 : 1) : 0;
        }
        for (std::uint32_t const n : translucent) {
            steps += reach[n].overlaps(bottom, top) ? 1 : 0;
        }
    }

    if (image.width != settings_.width || image.height != settings_.height || image.channels != 3 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
        image = blankPicture();
    }
    BandInput const input{scene,
                          levels.all,
                          camera_,
                          reach,
                          opaque,
                          translucent,
                          weldedMeshes,
                          s,
                          width,
                          height,
                          rowsPerBand,
                          settings_.showBackFaces,
                          direction.towardsLight,
                          edges};
    std::atomic<int> nextBand{0};
    std::atomic<std::uint64_t> drawn{0};
    std::atomic<bool> failed{false};
    std::atomic<bool> outOfMemory{false};
    // Bands are handed out from the top, and the rows above the highest band not yet done are told of.
    std::mutex doneMutex;
    std::vector<bool> done(static_cast<std::size_t>(bands), false);
    int below = bands; // bands [below, bands) are done
    auto const bandDone = [&](int b) {
        std::lock_guard const lock(doneMutex);
        done[static_cast<std::size_t>(b)] = true;
        int const before = below;
        while (below > 0 && done[static_cast<std::size_t>(below) - 1]) {
            --below;
        }
        if (below != before && rowsDone) {
            rowsDone((height - bounds[static_cast<std::size_t>(below)]) / s);
        }
    };
    auto const paintBands = [&](unsigned worker, std::optional<Context>& context) {
        try {
            BandPainter painter(input, worker, context);
            for (int k = nextBand++; k < bands && !failed; k = nextBand++) {
                int const b = bands - 1 - k;
                if (!painter.paint(bounds[static_cast<std::size_t>(b)], bounds[static_cast<std::size_t>(b) + 1], image,
                                   [&] { drawn.fetch_add(1, std::memory_order_relaxed); })) {
                    failed = true;
                } else {
                    bandDone(b);
                }
            }
        } catch (std::bad_alloc const&) {
            outOfMemory = true;
            failed = true;
        }
    };
    if (painters->size() > 0) {
        // The painters draw; the calling thread, the only one that may print, tells how far they are.
        painters->run(paintBands, [&] {
            if (progress) {
                progress(drawn.load(std::memory_order_relaxed), steps);
            }
        });
    } else {
        std::optional<Context> context; // no thread could start: the calling one paints
        paintBands(0, context);
    }
    if (failed) {
        error = outOfMemory ? "out of memory while rendering"
                            : "OSMesa could not make an OpenGL context (is libosmesa6 installed, and is the program "
                              "linked against libOSMesa first?)";
        return false;
    }
    if (progress) {
        progress(steps, steps);
    }
    return true;
}

} // namespace zet::demo
