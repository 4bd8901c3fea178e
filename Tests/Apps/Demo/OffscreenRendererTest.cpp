#include "OffscreenRenderer.h"

#include <gtest/gtest.h>

#include "CubeFixture.h"
#include "DemoScene.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>

namespace zet::demo {
namespace {

using namespace zet::generate::draw;

constexpr int width = 160;
constexpr int height = 100;

bool isBackFace(Rgb c)
{
    return c == OffscreenRenderer::backFaceColor;
}

std::size_t countPixels(Image const& image, std::function<bool(Rgb)> const& which)
{
    std::size_t n = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            n += which(image.at(x, y)) ? 1u : 0u;
        }
    }
    return n;
}

// Draws the chosen elements into a small render with exact colours (no supersampling).
struct Render {
    Image image;
    Camera camera;
};
// Open elements are double-sided as the demo draws them; `showBackFaces` as RenderSettings has it.
Render render(std::vector<DemoElement> const& scene, std::function<bool(DemoElement const&)> const& chosen,
              bool showBackFaces = false, unsigned threads = 0)
{
    RenderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.supersampling = 1;
    settings.showBackFaces = showBackFaces;
    settings.threads = threads;
    OffscreenRenderer renderer(settings);
    for (auto const& element : scene) {
        if (chosen(element)) {
            Appearance look = appearanceOf(element.material);
            look.doubleSided = !element.closed;
            renderer.beginElement(std::move(look));
            drawElement(element, renderer);
        }
    }
    std::string error;
    auto image = renderer.render(error);
    EXPECT_TRUE(image.has_value()) << error;
    return {image ? std::move(*image) : Image{}, renderer.camera()};
}

Rgb pixelAt(Render const& r, math::_3d::Point const& p)
{
    auto const pixel = r.camera.pixelOf(p);
    EXPECT_TRUE(pixel.has_value());
    int const x = static_cast<int>(std::floor((*pixel)[0]));
    int const y = static_cast<int>(std::floor((*pixel)[1]));
    EXPECT_TRUE(x >= 0 && x < r.image.width && y >= 0 && y < r.image.height) << x << ", " << y;
    return r.image.at(std::clamp(x, 0, r.image.width - 1), std::clamp(y, 0, r.image.height - 1));
}

// Each channel within `tolerance`.
void expectNear(Rgb p, Rgb q, int tolerance)
{
    EXPECT_NEAR(p.r, q.r, tolerance);
    EXPECT_NEAR(p.g, q.g, tolerance);
    EXPECT_NEAR(p.b, q.b, tolerance);
}

bool named(DemoElement const& e, std::string_view name)
{
    return e.material.getName() == name;
}

class OffscreenRendererTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { scene_ = new std::vector<DemoElement>(buildDemoScene()); }
    static void TearDownTestSuite() { delete scene_; }
    static inline std::vector<DemoElement>* scene_ = nullptr;
};

TEST_F(OffscreenRendererTest, AWindowOpeningShowsTheBackgroundAndTheWallBesideItIsLit)
{
    Render const r = render(*scene_, [](DemoElement const&) { return true; });
    ASSERT_EQ(r.image.width, width);
    ASSERT_EQ(r.image.height, height);
    EXPECT_EQ(pixelAt(r, DemoLayout::firstWindowCentre), OffscreenRenderer::backgroundColor);

    Rgb const wall = pixelAt(r, DemoLayout::besideFirstWindow);
    EXPECT_NE(wall, OffscreenRenderer::backgroundColor);
    EXPECT_FALSE(isBackFace(wall));
    // The wall's own hue, lit and textured: red over green over blue, not the dark of ambient light alone.
    EXPECT_GT(wall.r, wall.g);
    EXPECT_GT(wall.g, wall.b);
    EXPECT_GT(wall.r, 110);
}

TEST_F(OffscreenRendererTest, TheCameraFramesEveryElement)
{
    Render const r = render(*scene_, [](DemoElement const&) { return true; });
    for (auto const& element : *scene_) {
        auto const* set = std::get_if<TriangulatedFaceSetOpenGL>(&element.geometry);
        if (set == nullptr) {
            continue;
        }
        for (auto const& p : set->vertexData.vertices) {
            auto const pixel = r.camera.pixelOf(p);
            ASSERT_TRUE(pixel.has_value());
            EXPECT_GE((*pixel)[0], 0.0);
            EXPECT_LE((*pixel)[0], width);
            EXPECT_GE((*pixel)[1], 0.0);
            EXPECT_LE((*pixel)[1], height);
        }
    }
    // Nothing reaches the image border: the margin is all background.
    for (int x = 0; x < width; ++x) {
        EXPECT_EQ(r.image.at(x, 0), OffscreenRenderer::backgroundColor);
        EXPECT_EQ(r.image.at(x, height - 1), OffscreenRenderer::backgroundColor);
    }
}

TEST_F(OffscreenRendererTest, ClosedElementsSeenFromOutsideShowNoBackFace)
{
    Render const closed = render(
        *scene_, [](DemoElement const& e) { return e.closed; }, true);
    EXPECT_EQ(countPixels(closed.image, isBackFace), 0u);

    // The mirrored copy on its own too, so that nothing in front hides a fault of it.
    Render const mirrored = render(
        *scene_, [](DemoElement const& e) { return named(e, "Ramp block, mirrored"); }, true);
    EXPECT_EQ(countPixels(mirrored.image, isBackFace), 0u);
    EXPECT_GT(countPixels(mirrored.image, [](Rgb c) { return c != OffscreenRenderer::backgroundColor; }), 200u);
}

TEST_F(OffscreenRendererTest, TheMirroredCopyIsLitLikeTheOriginal)
{
    // The light has no x part, so a face and its mirror image in x get the same light. Drawn without
    // texture, each face shows its lighting alone; compare every face that both copies turn to the camera.
    auto const untextured = [this](std::string_view name) {
        std::vector<DemoElement> one;
        for (auto const& element : *scene_) {
            if (named(element, name)) {
                DemoElement copy;
                copy.material.setSurfaceColor(element.material.getSurfaceColor());
                auto set = std::get<TriangulatedFaceSetOpenGL>(element.geometry);
                set.vertexData.texCoords.reset();
                copy.geometry = std::move(set);
                one.push_back(std::move(copy));
            }
        }
        return one;
    };
    auto const originalScene = untextured("Ramp block");
    auto const mirroredScene = untextured("Ramp block, mirrored");
    ASSERT_EQ(originalScene.size(), 1u);
    ASSERT_EQ(mirroredScene.size(), 1u);
    Render const original = render(originalScene, [](DemoElement const&) { return true; });
    Render const mirrored = render(mirroredScene, [](DemoElement const&) { return true; });
    auto const& a = std::get<TriangulatedFaceSetOpenGL>(originalScene[0].geometry);

    auto const centroid = [](TriangulatedFaceSetOpenGL const& set, std::array<std::uint32_t, 3> const& t) {
        auto const& v = set.vertexData.vertices;
        return math::_3d::Point{(v[t[0]].x + v[t[1]].x + v[t[2]].x) / 3, (v[t[0]].y + v[t[1]].y + v[t[2]].y) / 3,
                                (v[t[0]].z + v[t[1]].z + v[t[2]].z) / 3};
    };
    // Sample the middle of each face of the original and the same place mirrored.
    std::size_t compared = 0;
    for (auto const& t : a.triangles) {
        math::_3d::Point const c = centroid(a, t);
        math::_3d::Point const d{8.0 - c.x, c.y, c.z};
        math::_3d::Vector const n = (*a.vertexData.normals)[t[0]];
        math::_3d::Vector const m{-n.x, n.y, n.z};
        if (n.dot(original.camera.eye - c) > 0.0 && m.dot(mirrored.camera.eye - d) > 0.0) {
            Rgb const q = pixelAt(mirrored, d);
            EXPECT_NE(q, OffscreenRenderer::backgroundColor);
            expectNear(pixelAt(original, c), q, 2);
            ++compared;
        }
    }
    EXPECT_GE(compared, 3u); // the slope (two triangles) and the side towards the viewer at least
}

TEST_F(OffscreenRendererTest, AWrongWindingShowsInTheBackFaceColour)
{
    // The mirrored ramp without the reversal that the library's transform does under a reflection.
    std::vector<DemoElement> faulty;
    for (auto const& element : *scene_) {
        if (named(element, "Ramp block, mirrored")) {
            DemoElement copy;
            copy.material.setName("faulty");
            auto set = std::get<TriangulatedFaceSetOpenGL>(element.geometry);
            for (auto& t : set.triangles) {
                std::swap(t[0], t[2]);
            }
            copy.geometry = std::move(set);
            faulty.push_back(std::move(copy));
        }
    }
    ASSERT_EQ(faulty.size(), 1u);
    Render const r = render(
        faulty, [](DemoElement const&) { return true; }, true);
    EXPECT_GT(countPixels(r.image, isBackFace), 200u);
}

TEST_F(OffscreenRendererTest, TheInsideOfTheOpenColumnIsLitAndInMagentaOnlyWhenAskedFor)
{
    auto const column = [](DemoElement const& e) { return named(e, "Column"); };
    Render const checking = render(*scene_, column, true);
    Render const plain = render(*scene_, column);
    std::size_t inside = 0;
    for (int y = 0; y < plain.image.height; ++y) {
        for (int x = 0; x < plain.image.width; ++x) {
            if (isBackFace(checking.image.at(x, y))) {
                // The same pixel, with both sides of the open tube as surface: lit, in the column's colour.
                Rgb const c = plain.image.at(x, y);
                EXPECT_FALSE(isBackFace(c) || c == OffscreenRenderer::backgroundColor) << x << ", " << y;
                ++inside;
            }
        }
    }
    EXPECT_GT(inside, 0u);
    EXPECT_EQ(countPixels(plain.image, isBackFace), 0u);
}

TEST_F(OffscreenRendererTest, ThePictureIsTheSameForAnyNumberOfThreads)
{
    Render const one = render(
        *scene_, [](DemoElement const&) { return true; }, true, 1);
    Render const five = render(
        *scene_, [](DemoElement const&) { return true; }, true, 5);
    EXPECT_TRUE(one.image.pixels == five.image.pixels);
}

TEST(OffscreenRendererInstances, InstancesLookLikeTheirMeshesPlacedBeforehand)
{
    // A cube as it is, mirrored, stretched unevenly and sheared: drawn as instances under their matrices, and
    // placed beforehand and drawn as they are. Each visible face must show the same colour in both, which holds
    // only when the matrices are applied as glTF and our rows mean them, mirrors turn the front face, and the
    // normals follow by the inverse transpose and are made unit again.
    auto const cube = std::make_shared<Mesh const>(test::cube(2.0, {1, 1, 1}));
    std::vector<math::_3d::Matrix> const matrices{
        math::_3d::Matrix{{1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0, 0}},
        math::_3d::Matrix{{-0.8, 0.6, 0, 0.6, 0.8, 0, 0, 0, 1, -4, 0, 0}},
        math::_3d::Matrix{{0, 1.5, 0, -1.5, 0, 0, 0, 0, 0.5, 0, 6, 0}},
        math::_3d::Matrix{{1.6, 0.6, 0, -1.2, 0.8, 0, 0, 0, 1, 0, -6, 0}},
    };
    RenderSettings settings;
    settings.width = 320;
    settings.height = 200;
    settings.supersampling = 1;
    settings.showBackFaces = true;
    Appearance grey;
    grey.color = {0.8f, 0.8f, 0.8f};
    grey.name = "grey";
    OffscreenRenderer instanced(settings);
    OffscreenRenderer flattened(settings);
    std::vector<Mesh> placedMeshes;
    MeshId const id = instanced.addMesh(cube, "cube");
    for (auto const& m : matrices) {
        ASSERT_TRUE(instanced.drawInstance(id, m, grey, "instance"));
        MeshStats ignored;
        placedMeshes.push_back(placed(*cube, m, ignored));
        MeshId const own = flattened.addMesh(std::make_shared<Mesh const>(placedMeshes.back()), "placed");
        ASSERT_TRUE(flattened.drawInstance(own, math::_3d::Matrix{}, grey, "placed"));
    }
    std::string error;
    auto const a = instanced.render(error);
    ASSERT_TRUE(a) << error;
    auto const b = flattened.render(error);
    ASSERT_TRUE(b) << error;
    EXPECT_EQ(countPixels(*a, isBackFace), 0u);
    EXPECT_EQ(countPixels(*b, isBackFace), 0u);

    std::size_t compared = 0;
    for (Mesh const& mesh : placedMeshes) {
        for (auto const& t : mesh.triangles) {
            auto const corner = [&](std::size_t k) {
                auto const& p = mesh.positions[t[k]];
                return math::_3d::Point{p[0], p[1], p[2]};
            };
            math::_3d::Point const c{(corner(0).x + corner(1).x + corner(2).x) / 3,
                                     (corner(0).y + corner(1).y + corner(2).y) / 3,
                                     (corner(0).z + corner(1).z + corner(2).z) / 3};
            math::_3d::Vector const n = (corner(1) - corner(0)).cross(corner(2) - corner(0));
            if (n.dot(instanced.camera().eye - c) <= 0.0 || n.dot(flattened.camera().eye - c) <= 0.0) {
                continue;
            }
            Render const ra{*a, instanced.camera()};
            Render const rb{*b, flattened.camera()};
            Rgb const p = pixelAt(ra, c);
            EXPECT_NE(p, OffscreenRenderer::backgroundColor);
            expectNear(p, pixelAt(rb, c), 3);
            ++compared;
        }
    }
    EXPECT_GE(compared, 16u); // the top and two sides of each
}

TEST(OffscreenRendererInput, NothingDrawnGivesTheBackground)
{
    RenderSettings settings;
    settings.width = 8;
    settings.height = 4;
    OffscreenRenderer renderer(settings);
    std::string error;
    auto const image = renderer.render(error);
    ASSERT_TRUE(image.has_value()) << error;
    EXPECT_EQ(countPixels(*image, [](Rgb c) { return c != OffscreenRenderer::backgroundColor; }), 0u);
}

TEST(OffscreenRendererInput, TrianglesOutOfRangeAreLeftOut)
{
    TriangulatedFaceSetOpenGL set;
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    set.triangles = {{0, 1, 2}, {2, 1, 1000000}};
    RenderSettings settings;
    settings.width = 32;
    settings.height = 32;
    OffscreenRenderer renderer(settings);
    renderer.drawTriangulatedFaceSet(set);
    EXPECT_EQ(renderer.elementStats().triangles, 1u);
    EXPECT_EQ(renderer.elementStats().droppedTriangles, 1u);
    std::string error;
    auto const image = renderer.render(error);
    ASSERT_TRUE(image.has_value()) << error;
    // Unlit (no normals) but drawn: the triangle faces the camera, which looks from the front.
    EXPECT_GT(countPixels(*image, [](Rgb c) { return c != OffscreenRenderer::backgroundColor && !isBackFace(c); }),
              50u);
}

// A unit square standing at y = 0, facing the camera (-y) or, reversed, away from it; corners in the order
// (0,0,0), (1,0,0), (1,0,1), (0,0,1) with the texture coordinates (0,0) ... (0,1); no normals, so colours stay exact.
TriangulatedFaceSetOpenGL square(bool facingTheCamera)
{
    TriangulatedFaceSetOpenGL set;
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    set.vertexData.texCoords = std::vector<TexCoord>{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    set.triangles = facingTheCamera ? std::vector<std::array<std::uint32_t, 3>>{{0, 1, 2}, {0, 2, 3}}
                                    : std::vector<std::array<std::uint32_t, 3>>{{0, 2, 1}, {0, 3, 2}};
    return set;
}

// What one square of `look` drawn alone comes out as, at points of the square.
struct SquarePicture {
    Image image;
    Camera camera;
    Rgb at(double x, double z) const
    {
        auto const pixel = camera.pixelOf({x, 0, z});
        return image.at(static_cast<int>((*pixel)[0]), static_cast<int>((*pixel)[1]));
    }
};
SquarePicture drawSquare(Appearance look, TriangulatedFaceSetOpenGL const& set, bool showBackFaces,
                         std::vector<std::array<float, 4>> const& colors = {})
{
    RenderSettings settings;
    settings.width = 64;
    settings.height = 64;
    settings.supersampling = 1;
    settings.showBackFaces = showBackFaces;
    OffscreenRenderer renderer(settings);
    renderer.beginElement(std::move(look));
    if (colors.empty()) {
        renderer.drawTriangulatedFaceSet(set);
    } else {
        renderer.drawColoredTriangulatedFaceSet(set, colors);
    }
    std::string error;
    auto image = renderer.render(error);
    EXPECT_TRUE(image) << error;
    return {image.value_or(Image{}), renderer.camera()};
}

TEST(OffscreenRendererInput, TextureImagesAreDrawnUprightInPlaceOfTheColour)
{
    auto texture = std::make_shared<TextureImage>();
    texture->image = Image{2, 2, 4, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    Appearance look;
    look.color = {0.1f, 0.1f, 0.1f};
    look.texture = texture;
    SquarePicture const p = drawSquare(look, square(true), false);
    // Rows of the image from the top: red, green / blue, white; texture space has t up. Filtered, so near.
    auto const near = [](Rgb a, Rgb b) {
        return std::abs(a.r - b.r) < 12 && std::abs(a.g - b.g) < 12 && std::abs(a.b - b.b) < 12;
    };
    EXPECT_TRUE(near(p.at(0.25, 0.75), {255, 0, 0}));
    EXPECT_TRUE(near(p.at(0.75, 0.75), {0, 255, 0}));
    EXPECT_TRUE(near(p.at(0.25, 0.25), {0, 0, 255}));
    EXPECT_TRUE(near(p.at(0.75, 0.25), {255, 255, 255}));
}

TEST(OffscreenRendererInput, VertexColoursReplaceTheElementsColour)
{
    TriangulatedFaceSetOpenGL set = square(true);
    set.vertexData.texCoords.reset();
    set.vertexData.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    set.triangles = {{0, 1, 2}, {3, 4, 5}};
    std::vector<std::array<float, 4>> colors(3, {1, 0, 0, 1});
    colors.resize(6, {0, 0, 1, 1});
    SquarePicture const p = drawSquare(Appearance{}, set, false, colors);
    EXPECT_EQ(p.at(0.8, 0.2), (Rgb{255, 0, 0})); // below the diagonal
    EXPECT_EQ(p.at(0.2, 0.8), (Rgb{0, 0, 255}));
}

TEST(OffscreenRendererInput, OnlyDoubleSidedElementsShowTheirBackAndMagentaOnlyWhenAskedFor)
{
    struct Case {
        bool doubleSided;
        bool showBackFaces;
        bool drawn;
        bool magenta;
    };
    std::vector<Case> const cases{
        {true, false, true, false},
        {false, false, false, false},
        {true, true, true, true},
        {false, true, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.doubleSided) + std::to_string(c.showBackFaces));
        Appearance look;
        look.color = {0.2f, 0.6f, 0.2f};
        look.doubleSided = c.doubleSided;
        TriangulatedFaceSetOpenGL set = square(false);
        set.vertexData.texCoords.reset();
        Rgb const middle = drawSquare(look, set, c.showBackFaces).at(0.5, 0.5);
        EXPECT_EQ(middle != OffscreenRenderer::backgroundColor, c.drawn);
        EXPECT_EQ(isBackFace(middle), c.magenta);
    }
}

} // namespace
} // namespace zet::demo
