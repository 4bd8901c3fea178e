// Pictures that show the model: views, framing, thin parts, sharp edges, instances in batches; checked by pixels.
#include <gtest/gtest.h>

#include "CubeFixture.h"
#include "GlbWriter.h"
#include "OffscreenRenderer.h"

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace zet::demo {
namespace {

using math::_3d::Matrix;

Matrix moved(double x, double y, double z, double scale = 1.0)
{
    return Matrix{{scale, 0, 0, 0, scale, 0, 0, 0, scale, x, y, z}};
}

// Saturated colours, none the background's or the back faces'.
constexpr std::array<std::array<float, 4>, 6> sideColours{
    {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}}};

// A unit cube without normals (so unlit, in exact colours), each side in its own colour.
std::shared_ptr<Mesh const> colouredCube()
{
    Mesh cube = test::cube(1.0);
    cube.normals.clear();
    for (std::size_t v = 0; v < cube.positions.size(); ++v) {
        cube.colors.push_back(sideColours[v / 4]);
    }
    return std::make_shared<Mesh const>(std::move(cube));
}

struct Picture {
    Image image;
    std::size_t drawn = 0; // pixels not of the background
};

struct Placement {
    std::shared_ptr<Mesh const> mesh;
    Matrix world;
};

Picture picture(std::vector<Placement> const& placements, RenderSettings settings, Appearance look = {},
                bool startedEarly = false)
{
    OffscreenRenderer renderer(settings);
    if (startedEarly) {
        renderer.startContexts(); // before there is anything to draw, as a host reading its input does
    }
    std::vector<MeshId> ids;
    for (Placement const& p : placements) {
        MeshId id = 0;
        auto const known =
            std::find_if(ids.begin(), ids.end(), [&](MeshId m) { return renderer.scene().meshes[m] == p.mesh; });
        id = known != ids.end() ? *known : renderer.addMesh(p.mesh, "mesh");
        if (known == ids.end()) {
            ids.push_back(id);
        }
        EXPECT_TRUE(renderer.drawInstance(id, p.world, look, "part"));
    }
    std::string error;
    auto image = renderer.render(error);
    EXPECT_TRUE(image) << error;
    if (startedEarly && image) {
        // Again, through contexts of its own, telling the rows done from the top: counts that only grow, to the last.
        Image again = renderer.blankPicture();
        std::vector<int> told;
        EXPECT_TRUE(renderer.render(again, error, {}, [&told](int rows) { told.push_back(rows); })) << error;
        EXPECT_TRUE(again.pixels == image->pixels);
        EXPECT_TRUE(std::adjacent_find(told.begin(), told.end(), std::greater_equal<>()) == told.end());
        EXPECT_GT(told.size(), 2u);
        EXPECT_EQ(told.empty() ? 0 : told.back(), image->height);
    }
    Picture result{image.value_or(Image{}), 0};
    for (int y = 0; y < result.image.height; ++y) {
        for (int x = 0; x < result.image.width; ++x) {
            result.drawn += result.image.at(x, y) != OffscreenRenderer::backgroundColor ? 1 : 0;
        }
    }
    return result;
}

// A small picture in exact colours (no supersampling).
RenderSettings small(View view = View::iso)
{
    return RenderSettings{.width = 160, .height = 100, .supersampling = 1, .view = view};
}

std::size_t countColour(Image const& image, Rgb colour)
{
    std::size_t n = 0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            n += image.at(x, y) == colour ? 1 : 0;
        }
    }
    return n;
}

Rgb rgbOf(std::array<float, 4> const& c)
{
    return {static_cast<std::uint8_t>(c[0] * 255), static_cast<std::uint8_t>(c[1] * 255),
            static_cast<std::uint8_t>(c[2] * 255)};
}

TEST(Pictures, EachViewShowsTheSideItNames)
{
    // The sides as the cube fixture orders them: bottom, top, front (-y), back (+y), left (-x), right (+x).
    struct Case {
        View view;
        std::size_t side;
    };
    for (Case const c :
         {Case{View::top, 1}, Case{View::front, 2}, Case{View::back, 3}, Case{View::left, 4}, Case{View::right, 5}}) {
        SCOPED_TRACE(static_cast<int>(c.view));
        Picture const p = picture({{colouredCube(), Matrix{}}}, small(c.view));
        EXPECT_EQ(p.image.at(80, 50), rgbOf(sideColours[c.side]));
        EXPECT_GT(countColour(p.image, rgbOf(sideColours[c.side])), 1000u);
    }
    // The three-quarter view: the top, the front and the left side, and no other.
    Picture const iso = picture({{colouredCube(), Matrix{}}}, small(View::iso));
    for (std::size_t side = 0; side < 6; ++side) {
        bool const shown = side == 1 || side == 2 || side == 4;
        EXPECT_EQ(countColour(iso.image, rgbOf(sideColours[side])) > 200u, shown) << side;
    }
}

TEST(Pictures, APartFarFromAllTheRestDoesNotShrinkTheModelUnlessAllIsFramed)
{
    auto const cube = std::make_shared<Mesh const>(test::cube(1.0));
    std::vector<Placement> model;
    for (int i = 0; i < 10; ++i) {
        model.push_back({cube, moved(1.5 * i, 0, 0)});
    }
    Picture const alone = picture(model, small());
    model.push_back({cube, moved(2000, 3000, 0, 0.5)}); // a north arrow far off
    Picture const withOutlier = picture(model, small());
    RenderSettings all = small();
    all.frameAll = true;
    Picture const everything = picture(model, all);
    EXPECT_GT(alone.drawn, 160u * 100u / 16);
    EXPECT_EQ(withOutlier.image.pixels, alone.image.pixels);
    EXPECT_LT(everything.drawn * 20, alone.drawn);
    EXPECT_GT(everything.drawn, 0u);
}

TEST(Pictures, ALongThinModelShowsAlongThePicture)
{
    // 1.2 km of rail, 5 cm by 15 cm, in 12 m pieces: each far thinner than a pixel of a 160 pixel picture.
    Mesh rail = test::cube(1.0);
    for (auto& p : rail.positions) {
        p = {p[0] * 12.0f, p[1] * 0.05f, p[2] * 0.15f};
    }
    rail.high = {12.0f, 0.05f, 0.15f};
    auto const piece = std::make_shared<Mesh const>(std::move(rail));
    std::vector<Placement> line;
    for (int i = 0; i < 100; ++i) {
        line.push_back({piece, Matrix{{0.8, 0.6, 0, -0.6, 0.8, 0, 0, 0, 1, 0.8 * 12 * i, 0.6 * 12 * i, 0}}});
    }
    Picture const p = picture(line, small());
    // Seen across, the rail spans most of the picture's width, a pixel or so in every column it crosses.
    int first = p.image.width;
    int last = -1;
    std::size_t columns = 0;
    for (int x = 0; x < p.image.width; ++x) {
        bool any = false;
        for (int y = 0; y < p.image.height; ++y) {
            any = any || p.image.at(x, y) != OffscreenRenderer::backgroundColor;
        }
        if (any) {
            first = std::min(first, x);
            last = std::max(last, x);
            ++columns;
        }
    }
    ASSERT_GT(last - first, p.image.width * 3 / 4);
    EXPECT_GE(columns, static_cast<std::size_t>(last - first) * 9 / 10);
}

TEST(Pictures, SharpEdgesDarkenThePixelsOnThemOnly)
{
    Appearance light;
    light.color = {0.9f, 0.9f, 0.9f};
    auto const cube = std::make_shared<Mesh const>(test::cube(1.0));
    RenderSettings plain = small();
    RenderSettings edged = small();
    edged.edges = true;
    Picture const a = picture({{cube, Matrix{}}}, plain, light);
    Picture const b = picture({{cube, Matrix{}}}, edged, light);
    std::size_t darker = 0;
    for (int y = 0; y < a.image.height; ++y) {
        for (int x = 0; x < a.image.width; ++x) {
            Rgb const p = a.image.at(x, y);
            Rgb const q = b.image.at(x, y);
            if (p != OffscreenRenderer::backgroundColor && q.r + 60 < p.r) {
                ++darker;
            }
        }
    }
    EXPECT_GT(darker, 80u);                            // nine edges in sight, each some 15 pixels long
    EXPECT_EQ(a.image.at(80, 50), b.image.at(80, 50)); // the middle of a face is as it was
}

TEST(Pictures, ManyInstancesInBatchesGiveTheSamePictureOnAnyNumberOfThreads)
{
    // A grid of small cubes, some mirrored, some repeated in place, some thin enough to be outlined, with edges.
    auto const cube = std::make_shared<Mesh const>(test::cube(1.0));
    std::vector<Placement> grid;
    for (int i = 0; i < 4000; ++i) {
        double const scale = i % 7 == 0 ? 0.02 : 0.8;
        Matrix m = moved(i % 64, i / 64, 0, scale);
        if (i % 5 == 0) {
            m[0] = -m[0];
        }
        grid.push_back({cube, m});
        if (i % 11 == 0) {
            grid.push_back({cube, m});
        }
    }
    RenderSettings one = small();
    one.supersampling = 2;
    one.edges = true;
    one.threads = 1;
    RenderSettings five = one;
    five.threads = 5;
    Picture const a = picture(grid, one);
    Picture const b = picture(grid, five);
    EXPECT_GT(a.drawn, 160u * 100u / 4);
    EXPECT_TRUE(a.image.pixels == b.image.pixels);
    EXPECT_TRUE(a.image.pixels == picture(grid, five, {}, true).image.pixels); // contexts made before the scene

    OffscreenRenderer idle(five); // contexts started and never used end with the renderer
    idle.startContexts();
    idle.startContexts();
}

TEST(Pictures, ARendererFollowingAWriterDrawsWhatTheWriterWasGiven)
{
    auto const cube = std::make_shared<Mesh const>(test::cube(1.0));
    std::vector<Placement> grid;
    for (int i = 0; i < 300; ++i) {
        grid.push_back({cube, moved(i % 20, i / 20, 0, i % 3 == 0 ? 0.3 : 0.8)});
    }
    GlbWriter writer;
    MeshId const id = writer.addMesh(cube, "cube");
    for (Placement const& p : grid) {
        ASSERT_TRUE(writer.drawInstance(id, p.world, Appearance{}, "part"));
    }
    OffscreenRenderer follower(small());
    follower.drawWhatRecords(&writer);
    EXPECT_EQ(&follower.scene(), &writer.scene());
    std::string error;
    auto const image = follower.render(error);
    ASSERT_TRUE(image) << error;
    EXPECT_TRUE(image->pixels == picture(grid, small()).image.pixels);

    // No loops: a back end follows neither itself nor one that follows another.
    EXPECT_THROW(follower.drawWhatRecords(&follower), std::invalid_argument);
    GlbWriter other;
    EXPECT_THROW(other.drawWhatRecords(&follower), std::invalid_argument);
    follower.drawWhatRecords(nullptr);
    EXPECT_TRUE(follower.scene().nodes.empty());
}

// Meshes handed over as lists number on after those given one by one, keep their names, and a null one is kept as
// an empty mesh; lists of different lengths are refused and change nothing.
TEST(MeshListsTest, NumberOnAfterSingleMeshesAndKeepNames)
{
    GlbWriter writer;
    std::shared_ptr<Mesh const> const cube = colouredCube();
    EXPECT_EQ(writer.addMesh(cube, "first"), 0u);
    EXPECT_EQ(writer.addMeshes({cube, nullptr}, {"IFCEXTRUDEDAREASOLID #12", "IFCEXTRUDEDAREASOLID #13"}), 1u);
    EXPECT_EQ(writer.addMeshes({}, {}), 3u);
    EXPECT_THROW(writer.addMeshes({cube}, {}), std::invalid_argument);
    Scene const& scene = writer.scene();
    ASSERT_EQ(scene.meshes.size(), 3u);
    EXPECT_EQ(scene.meshes[1], cube);
    ASSERT_NE(scene.meshes[2], nullptr);
    EXPECT_TRUE(scene.meshes[2]->triangles.empty());
    EXPECT_EQ(scene.meshNames, (std::vector<std::string>{"first", "IFCEXTRUDEDAREASOLID #12", "IFCEXTRUDEDAREASOLID #13"}));

    // Into an empty back end the lists are taken over whole.
    GlbWriter fresh;
    EXPECT_EQ(fresh.addMeshes({cube}, {"only"}), 0u);
    EXPECT_EQ(fresh.addMesh(cube, "next"), 1u);
    EXPECT_EQ(fresh.scene().meshNames, (std::vector<std::string>{"only", "next"}));
}

} // namespace
} // namespace zet::demo
