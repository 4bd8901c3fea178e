#include "OffscreenRenderer.h"

#include <GL/osmesa.h>
#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <type_traits>
#include <utility>

namespace zet::demo {

namespace {

using generate::draw::TexCoord;
using math::_3d::Point;
using math::_3d::Vector;

// OpenGL reads the library's lists in place: three doubles per point and normal, two floats per
// texture coordinate, three 32-bit indices per triangle, all tightly packed.
static_assert(sizeof(Point) == 3 * sizeof(double) && std::is_standard_layout_v<Point>);
static_assert(sizeof(Vector) == 3 * sizeof(double) && std::is_standard_layout_v<Vector>);
static_assert(sizeof(TexCoord) == 2 * sizeof(float) && std::is_standard_layout_v<TexCoord>);
static_assert(sizeof(std::array<std::uint32_t, 3>) == 3 * sizeof(GLuint));

// Towards the eye from the scene centre: in front (-y) and above.
constexpr Vector viewFromScene{0.0, -1.0, 0.8};
// Towards the light: in front and above, with no x part so that mirror images in x light alike.
constexpr Vector towardsLight{0.0, -0.55, 0.84};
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

// The context lives for one render.
class Context {
public:
    Context(int width, int height) : buffer_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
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
        if (context_ != nullptr &&
            OSMesaMakeCurrent(context_, buffer_.data(), GL_UNSIGNED_BYTE, width, height) == GL_FALSE) {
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
    // Rows from the bottom, RGBA.
    [[nodiscard]] std::vector<std::uint8_t> const& pixels() const { return buffer_; }

private:
    std::vector<std::uint8_t> buffer_;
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

// Uploads an RGBA image with its mipmap chain into a new texture object and answers it.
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

void setUpCamera(Camera const& camera)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    double const n = camera.nearDistance;
    glFrustum(-n * camera.tanHalfWidth, n * camera.tanHalfWidth, -n * camera.tanHalfHeight, n * camera.tanHalfHeight, n,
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

void setUpLight()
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

// glDrawElements counts in GLsizei; a very large set goes in pieces.
void drawTriangles(std::vector<std::array<std::uint32_t, 3>> const& triangles)
{
    constexpr std::size_t piece = static_cast<std::size_t>(INT_MAX / 3);
    for (std::size_t first = 0; first < triangles.size(); first += piece) {
        std::size_t const count = std::min(piece, triangles.size() - first);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count * 3), GL_UNSIGNED_INT, triangles[first].data());
    }
}

} // namespace

Camera Camera::framing(std::vector<Point> const& points, int width, int height)
{
    Camera camera;
    camera.width = std::max(width, 1);
    camera.height = std::max(height, 1);

    Point low{std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
              std::numeric_limits<double>::max()};
    Point high{-low.x, -low.y, -low.z};
    bool any = false;
    for (auto const& p : points) {
        if (isFinite(p)) {
            any = true;
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    if (!any) {
        low = {-1, -1, -1};
        high = {1, 1, 1};
    }
    Point const centre{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};

    Vector const back = unit(viewFromScene);
    camera.forward = -back;
    camera.right = unit(camera.forward.cross({0, 0, 1}));
    camera.up = camera.right.cross(camera.forward);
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
        for (auto const& p : points) {
            if (isFinite(p)) {
                fit(p);
            }
        }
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

OffscreenRenderer::OffscreenRenderer(RenderSettings settings) : settings_(settings)
{
    settings_.width = std::clamp(settings_.width, 1, largestRenderSide);
    settings_.height = std::clamp(settings_.height, 1, largestRenderSide);
    int const largestFactor = largestRenderSide / std::max(settings_.width, settings_.height);
    settings_.supersampling = std::clamp(settings_.supersampling, 1, std::max(1, largestFactor));
}

OffscreenRenderer::~OffscreenRenderer() = default;

void OffscreenRenderer::onBeginElement()
{
    elements_.push_back(appearance());
}

void OffscreenRenderer::addMesh(MeshView const& mesh)
{
    if (mesh.triangles.empty()) {
        return;
    }
    Mesh stored;
    stored.element = elements_.size() - 1;
    stored.vertices.assign(mesh.vertices.begin(), mesh.vertices.end());
    stored.normals.assign(mesh.normals.begin(), mesh.normals.end());
    stored.texCoords.assign(mesh.texCoords.begin(), mesh.texCoords.end());
    // The element's opacity applies to vertex colours as it does to its base colour.
    float const opacity = elements_.back().opacity;
    stored.colors.reserve(mesh.colors.size());
    for (auto const& c : mesh.colors) {
        stored.colors.push_back({c[0], c[1], c[2], c[3] * opacity});
    }
    stored.triangles.assign(mesh.triangles.begin(), mesh.triangles.end());
    meshes_.push_back(std::move(stored));
}

void OffscreenRenderer::addLoops(std::span<std::vector<Point> const* const> loops)
{
    for (auto const* loop : loops) {
        outlines_.push_back({elements_.size() - 1, *loop});
    }
}

bool OffscreenRenderer::translucent(Mesh const& mesh) const
{
    return elements_[mesh.element].opacity < 1.0f ||
           std::any_of(mesh.colors.begin(), mesh.colors.end(), [](auto const& c) { return c[3] < 1.0f; });
}

void OffscreenRenderer::drawMesh(Mesh const& mesh, Textures const& textures) const
{
    Appearance const& look = elements_[mesh.element];
    bool const lit = !mesh.normals.empty();
    bool const textured = !mesh.texCoords.empty();
    bool const colored = !mesh.colors.empty();
    bool const image = textured && look.texture && textures.images.contains(look.texture.get());
    // Both sides are surface unless the element is closed, or back faces are to show as such.
    bool const bothSides = look.doubleSided && !settings_.showBackFaces;

    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(Point), mesh.vertices.data());
    if (lit) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_DOUBLE, sizeof(Vector), mesh.normals.data());
    }
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TexCoord), mesh.texCoords.data());
        glBindTexture(GL_TEXTURE_2D, image ? textures.images.at(look.texture.get()) : textures.checker);
    }
    if (colored) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_FLOAT, sizeof(std::array<float, 4>), mesh.colors.data());
    }

    // Front faces (and back faces of open shells, lit from their side), lit and textured. A texture image of the
    // file replaces the base colour; the checker shades it.
    if (bothSides) {
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    }
    glCullFace(GL_BACK);
    if (lit) {
        glEnable(GL_LIGHTING);
    }
    if (textured) {
        glEnable(GL_TEXTURE_2D);
    }
    if (!colored) {
        if (image) {
            glColor4f(1.0f, 1.0f, 1.0f, look.opacity);
        } else {
            glColor4f(look.color[0], look.color[1], look.color[2], look.opacity);
        }
    }
    drawTriangles(mesh.triangles);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisableClientState(GL_COLOR_ARRAY);
    if (bothSides) {
        glEnable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_FALSE);
    }

    if (settings_.showBackFaces) {
        // Back faces that are still in sight, flat. Pushed back a little, so that where a back face meets a
        // front face along a silhouette edge, at the same depth, the front face keeps the pixel.
        glCullFace(GL_FRONT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glColor4ub(backFaceColor.r, backFaceColor.g, backFaceColor.b, 255);
        drawTriangles(mesh.triangles);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glCullFace(GL_BACK);
    }

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void OffscreenRenderer::drawOutline(Outline const& outline) const
{
    Appearance const& look = elements_[outline.element];
    glColor4f(look.color[0], look.color[1], look.color[2], 1.0f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_DOUBLE, sizeof(Point), outline.points.data());
    glDrawArrays(outline.points.size() > 1 ? GL_LINE_LOOP : GL_POINTS, 0,
                 static_cast<GLsizei>(std::min<std::size_t>(outline.points.size(), INT_MAX)));
    glDisableClientState(GL_VERTEX_ARRAY);
}

std::optional<Image> OffscreenRenderer::render(std::string& error)
{
    endElement();

    std::vector<Point> points;
    for (auto const& mesh : meshes_) {
        points.insert(points.end(), mesh.vertices.begin(), mesh.vertices.end());
    }
    for (auto const& outline : outlines_) {
        points.insert(points.end(), outline.points.begin(), outline.points.end());
    }
    camera_ = Camera::framing(points, settings_.width, settings_.height);
    points = {};

    int const s = settings_.supersampling;
    int const width = settings_.width * s;
    int const height = settings_.height * s;
    Context context(width, height);
    if (!context.valid()) {
        error = "OSMesa could not make an OpenGL context (is libosmesa6 installed?)";
        return std::nullopt;
    }
    if (glGetString(GL_VERSION) == nullptr) {
        error = "OpenGL calls do not reach OSMesa (is the program linked against libOSMesa first?)";
        return std::nullopt;
    }

    glViewport(0, 0, width, height);
    glClearColor(backgroundColor.r / 255.0f, backgroundColor.g / 255.0f, backgroundColor.b / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glShadeModel(GL_SMOOTH);
    glPolygonOffset(1.0f, 2.0f);
    setUpCamera(camera_);
    setUpLight();
    Textures textures;
    textures.checker = uploadTexture(checkerTexture(), true, true);
    for (Appearance const& look : elements_) {
        if (look.texture && !textures.images.contains(look.texture.get())) {
            textures.images.emplace(look.texture.get(),
                                    uploadTexture(look.texture->image, look.texture->repeatS, look.texture->repeatT));
        }
    }

    std::vector<Mesh const*> translucentMeshes;
    for (auto const& mesh : meshes_) {
        if (translucent(mesh)) {
            translucentMeshes.push_back(&mesh);
        } else {
            drawMesh(mesh, textures);
        }
    }

    glDisable(GL_CULL_FACE);
    glLineWidth(static_cast<GLfloat>(1.5 * s));
    for (auto const& outline : outlines_) {
        drawOutline(outline);
    }
    glEnable(GL_CULL_FACE);

    // Farthest first; each shows only its nearest surface, laid down by a depth-only pass.
    auto const distance = [this](Mesh const* mesh) {
        Vector sum;
        for (auto const& p : mesh->vertices) {
            sum += p - camera_.eye;
        }
        return (sum * (1.0 / static_cast<double>(mesh->vertices.size()))).length();
    };
    std::vector<std::pair<double, Mesh const*>> order;
    for (auto const* mesh : translucentMeshes) {
        order.emplace_back(distance(mesh), mesh);
    }
    std::sort(order.begin(), order.end(), [](auto const& a, auto const& b) { return a.first > b.first; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto const& [ignored, mesh] : order) {
        // The depth pass sees back faces with the same offset as the colour pass that follows.
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_DOUBLE, sizeof(Point), mesh->vertices.data());
        if (elements_[mesh->element].doubleSided && !settings_.showBackFaces) {
            glDisable(GL_CULL_FACE);
            drawTriangles(mesh->triangles);
            glEnable(GL_CULL_FACE);
        } else {
            glCullFace(GL_BACK);
            drawTriangles(mesh->triangles);
            if (settings_.showBackFaces) {
                glCullFace(GL_FRONT);
                glEnable(GL_POLYGON_OFFSET_FILL);
                drawTriangles(mesh->triangles);
                glDisable(GL_POLYGON_OFFSET_FILL);
                glCullFace(GL_BACK);
            }
        }
        glDisableClientState(GL_VERTEX_ARRAY);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_FALSE);
        drawMesh(*mesh, textures);
        glDepthMask(GL_TRUE);
    }
    glDisable(GL_BLEND);
    glFinish();

    // OSMesa's rows run from the bottom; average each s x s block into one pixel.
    Image image{settings_.width, settings_.height, 3, {}};
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
    auto const& rgba = context.pixels();
    int const samples = s * s;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            int sum[3] = {0, 0, 0};
            for (int k = 0; k < s; ++k) {
                std::size_t const row = static_cast<std::size_t>(height - 1 - (y * s + k));
                for (int j = 0; j < s; ++j) {
                    std::size_t const i =
                        (row * static_cast<std::size_t>(width) + static_cast<std::size_t>(x * s + j)) * 4;
                    sum[0] += rgba[i];
                    sum[1] += rgba[i + 1];
                    sum[2] += rgba[i + 2];
                }
            }
            std::size_t const o =
                (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)) * 3;
            for (int c = 0; c < 3; ++c) {
                image.pixels[o + static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>((sum[c] + samples / 2) / samples);
            }
        }
    }
    return image;
}

} // namespace zet::demo
