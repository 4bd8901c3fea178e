/*
 * Builds a small fixed scene out of the geometry library's face sets and hands its elements to a
 * back end. The elements are made by running the library's operations as timed stages: build
 * faces, work out normals and texture coordinates, move into place, tessellate. The order differs
 * between elements, but tessellation comes last where it is used, as its result is a set of its
 * own that later changes to the polygons would not reach. Coordinates are in metres with z up, and
 * the slab's top is the ground at z = 0. Drawing picks the back end's call by the type of an
 * element's geometry.
 */
#include "DemoScene.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

namespace zet::demo {

namespace {

using namespace zet::generate::draw;
using math::_3d::Matrix;
using math::_3d::Point;
using math::_3d::Vector;
namespace tex = zet::generate::draw::textureCoordsCalculateHelper;

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Runs one operation and records it; `describe` may look at the result to say what it did.
template <class Operation, class Describe> void stage(DemoElement& element, Operation&& operation, Describe&& describe)
{
    auto const start = Clock::now();
    operation();
    double const ms = millisecondsSince(start);
    // The clock has stopped before describe runs, so composing the text is not timed, and the text
    // can name counts the operation has just produced. It is composed at once, so callers may move
    // the data away afterwards.
    element.stages.push_back({describe(), ms});
}

std::string count(std::size_t n, char const* what)
{
    return std::to_string(n) + " " + what;
}

// The reflectance method and highlight show how the back ends map a surface style onto metallic and roughness.
Material makeMaterial(std::string_view name, Material::Color color, float opacity = 1.0f,
                      Material::Reflectance method = Material::Reflectance::NotDefined,
                      std::optional<float> highlight = std::nullopt)
{
    Material material;
    material.setName(name);
    material.setSurfaceColor(color);
    material.setOpacity(opacity);
    material.setReflectanceMehod(method);
    material.setSpecularHighlight(highlight);
    return material;
}

// The twelve numbers are the images of the x, y and z axes, then the offset, three each. With t =
// (4, -2.35, 0) the point (-5, -2.65, 0) lands on (-1, -5, 0).
Matrix translation(Vector t)
{
    return Matrix{std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, t.x, t.y, t.z}};
}

// The six sides of an axis-aligned box: corner c has x from bit 0, y from bit 1, z from bit 2 of c.
// Each side lists its corners counter-clockwise seen from outside; u and v name the axes that the
// side's texture follows (0 = x, 1 = y, 2 = z).
struct BoxSide {
    std::array<int, 4> corners;
    Vector normal;
    int u;
    int v;
};
constexpr std::array<BoxSide, 6> boxSides{{
    {{0, 2, 3, 1}, {0, 0, -1}, 0, 1}, // bottom
    {{4, 5, 7, 6}, {0, 0, 1}, 0, 1},  // top
    {{0, 1, 5, 4}, {0, -1, 0}, 0, 2}, // front
    {{2, 6, 7, 3}, {0, 1, 0}, 0, 2},  // back
    {{0, 4, 6, 2}, {-1, 0, 0}, 1, 2}, // left
    {{1, 3, 7, 5}, {1, 0, 0}, 1, 2},  // right
}};
// Indexes boxSides, so the names must stay in the order of its rows.
enum BoxSideIndex { Bottom, Top, Front, Back, Left, Right };

// Corner 5 is binary 101: x and z from high, y from low. Swapping low and high in one direction
// would turn the sides' loops inside out.
Point boxCorner(Point const& low, Point const& high, int corner)
{
    return {(corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y, (corner & 4) ? high.z : low.z};
}

double axis(Point const& p, int a)
{
    return a == 0 ? p.x : (a == 1 ? p.y : p.z);
}

// Builds a polygonal set from faces given by their corner positions; equal positions share a vertex.
class PolygonalBuilder {
public:
    // Searches the vertices from the start, so the cost of building grows with the square of their
    // number, which is no matter for the few dozen here. Vertices are appended and not reordered,
    // so an index handed out stays valid while building.
    std::uint32_t vertex(Point const& p)
    {
        for (std::size_t i = 0; i < set.vertices.size(); ++i) {
            if (set.vertices[i] == p) {
                return static_cast<std::uint32_t>(i);
            }
        }
        set.vertices.push_back(p);
        return static_cast<std::uint32_t>(set.vertices.size() - 1);
    }

    std::vector<std::uint32_t> loop(std::vector<Point> const& points)
    {
        std::vector<std::uint32_t> indices;
        indices.reserve(points.size());
        for (auto const& p : points) {
            indices.push_back(vertex(p));
        }
        return indices;
    }

    // The loops are stored as given. The caller keeps the outline counter-clockwise seen from
    // outside and the holes the other way round; nothing here checks it.
    void face(std::vector<Point> const& outer, std::vector<std::vector<Point>> const& holes = {})
    {
        std::vector<std::uint32_t> outerLoop = loop(outer); // the outline's vertices are numbered first
        std::vector<std::vector<std::uint32_t>> inner;
        for (auto const& hole : holes) {
            inner.push_back(loop(hole));
        }
        set.faces.emplace_back(outerLoop, std::move(inner));
    }

    void boxSide(Point const& low, Point const& high, BoxSideIndex side)
    {
        std::vector<Point> corners;
        for (int c : boxSides[side].corners) {
            corners.push_back(boxCorner(low, high, c));
        }
        face(corners);
    }

    PolygonalFaceSetOpenGL set;
};

std::string tessellationResult(std::optional<TriangulatedFaceSetOpenGL> const& result)
{
    if (!result) {
        return "Tesselator::tesselate failed: nothing to draw";
    }
    return "Tesselator::tesselate: " + count(result->triangles.size(), "triangles") + ", " +
           count(result->vertexData.vertices.size(), "vertices");
}

// Tessellates into the element's geometry; a failure leaves an empty set, which draws nothing.
void tessellate(DemoElement& element, Tesselator& tesselator, PolygonalFaceSetOpenGL const& set)
{
    std::optional<TriangulatedFaceSetOpenGL> result;
    stage(
        element, [&] { result = tesselator.tesselate(set); }, [&] { return tessellationResult(result); });
    element.geometry = result ? std::move(*result) : TriangulatedFaceSetOpenGL{};
}

// Makes the slab directly as triangles with index maps, without the tesselator: 8 positions serve
// 24 point numbers (6 sides of 4 corners), with 24 normals and 12 triangles.
DemoElement floorSlab()
{
    DemoElement element;
    element.material = makeMaterial("Floor slab", {0.62f, 0.62f, 0.60f}, 1.0f, Material::Reflectance::Matt);
    element.closed = true;

    // Built about its own origin, as a model holds it, then moved into place.
    Point const low{-5.0, -2.65, -0.3};
    Point const high{5.0, 2.65, 0.0};
    std::vector<Point> positions;
    std::vector<Vector> normals;
    std::vector<TexCoord> texCoords;
    std::vector<std::array<std::uint64_t, 3>> triangles;
    std::vector<std::uint64_t> vertexIndexMap;
    std::vector<std::uint64_t> texCoordIndexMap;

    stage(
        element,
        [&] {
            for (int c = 0; c < 8; ++c) {
                positions.push_back(boxCorner(low, high, c));
            }
            // One point number per side corner: its own normal, a shared position and a shared
            // texture coordinate (in metres from the low corner) through the two maps.
            for (auto const& side : boxSides) {
                // Triangles refer to point numbers, not positions. For the third side first is 8,
                // which gives the triangles (8, 9, 10) and (8, 10, 11).
                std::uint64_t const first = vertexIndexMap.size();
                for (int c : side.corners) {
                    Point const p = positions[static_cast<std::size_t>(c)];
                    TexCoord const uv{static_cast<float>(axis(p, side.u) - axis(low, side.u)),
                                      static_cast<float>(axis(p, side.v) - axis(low, side.v))};
                    std::size_t t = 0;
                    // Looks for an equal coordinate from an earlier corner; t ends at the list's
                    // size when there is none. The 24 corners come down to 8 distinct ones.
                    while (t < texCoords.size() && !(texCoords[t] == uv)) {
                        ++t;
                    }
                    if (t == texCoords.size()) {
                        texCoords.push_back(uv);
                    }
                    // The three lists grow together: entry n of each map and of the normals
                    // belongs to point number n.
                    vertexIndexMap.push_back(static_cast<std::uint64_t>(c));
                    texCoordIndexMap.push_back(t);
                    normals.push_back(side.normal);
                }
                triangles.push_back({first, first + 1, first + 2});
                triangles.push_back({first, first + 2, first + 3});
            }
        },
        [&] {
            return "TriangulatedFaceSet: " + count(positions.size(), "positions") + ", " +
                   count(vertexIndexMap.size(), "point numbers") + ", " +
                   count(texCoords.size(), "texture coordinates") + ", both index maps";
        });

    TriangulatedFaceSet slab(std::move(positions), std::move(normals), std::move(texCoords), std::move(triangles),
                             std::move(vertexIndexMap), std::move(texCoordIndexMap));
    stage(
        element,
        [&] {
            // Moves the slab to x from -1 to 9 and y from -5 to 0.3, so its back edge is flush
            // with the wall's back face.
            slab.transform(translation({4.0, -2.35, 0.0}));
        },
        [] { return std::string("TriangulatedFaceSet::transform: moved into place"); });
    element.geometry = std::move(slab);
    return element;
}

// Builds the wall as 14 polygons (front and back with holes, four plain sides, four reveals for
// each of two windows), then adds normals, texture coordinates and triangles, in that order.
DemoElement wall(Tesselator& tesselator)
{
    DemoElement element;
    element.material = makeMaterial("Wall with two windows", {0.80f, 0.52f, 0.38f});
    element.closed = true;

    double const length = 8.0;
    double const thickness = 0.3;
    double const height = 3.0;
    double const sill = 1.0;
    double const head = 2.2;
    std::array<std::array<double, 2>, 2> const windows{{{1.2, 2.8}, {5.2, 6.8}}};

    PolygonalBuilder b;
    stage(
        element,
        [&] {
            double const t = thickness;
            std::vector<std::vector<Point>> frontHoles;
            std::vector<std::vector<Point>> backHoles;
            for (auto const& [x0, x1] : windows) {
                // Holes run against their face's outline.
                frontHoles.push_back({{x0, 0, sill}, {x0, 0, head}, {x1, 0, head}, {x1, 0, sill}});
                backHoles.push_back({{x0, t, sill}, {x1, t, sill}, {x1, t, head}, {x0, t, head}});
            }
            b.face({{0, 0, 0}, {length, 0, 0}, {length, 0, height}, {0, 0, height}}, frontHoles);
            b.face({{0, t, 0}, {0, t, height}, {length, t, height}, {length, t, 0}}, backHoles);
            Point const low{0, 0, 0};
            Point const high{length, t, height};
            // Front and Back are left out, as the two faces with holes above take their place;
            // adding them would close the windows.
            for (BoxSideIndex side : {Bottom, Top, Left, Right}) {
                b.boxSide(low, high, side);
            }
            // The reveals line each opening; they face into it.
            for (auto const& [x0, x1] : windows) {
                // The opening is outside the solid, so a reveal's outer side looks into the
                // window. Its corners are the same points as the holes' corners and share their
                // vertices, which leaves no gap: 8 box corners and 16 window corners make 24
                // vertices.
                b.face({{x0, 0, sill}, {x1, 0, sill}, {x1, t, sill}, {x0, t, sill}}); // sill, up
                b.face({{x0, 0, head}, {x0, t, head}, {x1, t, head}, {x1, 0, head}}); // head, down
                b.face({{x0, 0, sill}, {x0, t, sill}, {x0, t, head}, {x0, 0, head}}); // left jamb
                b.face({{x1, 0, sill}, {x1, 0, head}, {x1, t, head}, {x1, t, sill}}); // right jamb
            }
        },
        [&] {
            return "PolygonalFaceSetOpenGL: " + count(b.set.faces.size(), "faces") + " (2 with window openings), " +
                   count(b.set.vertices.size(), "vertices");
        });

    PolygonalFaceSetOpenGL& set = b.set;
    std::size_t const before = set.vertices.size();
    set.sharpEdges = true;
    stage(
        element, [&] { calculateNormals(set); },
        [&] {
            return "calculateNormals, sharp edges: " + std::to_string(before) + " -> " +
                   count(set.vertices.size(), "vertices");
        });
    // After the normals, so that the vertices split for sharp edges get coordinates too. The frame's
    // x runs along the wall and its z across it, so u follows the wall and v the height, in metres.
    stage(
        element,
        [&] {
            tex::updateWithPlanarTextureSpace(set, Point{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 1, 0}, 1.0, 1.0, false);
        },
        [] { return std::string("updateWithPlanarTextureSpace: origin, two axes, scale 1 x 1"); });
    tessellate(element, tesselator, set);
    return element;
}

DemoElement column(Tesselator& tesselator)
{
    DemoElement element;
    element.material = makeMaterial("Column", {0.86f, 0.85f, 0.80f}, 1.0f, Material::Reflectance::Metal, 32.0f);
    element.closed = false;
    element.note = "an open tube, double-sided: its inside shows through the top (magenta with --show-back-faces)";

    PolygonalFaceSetOpenGL tube;
    double const radius = 0.25;
    stage(
        element,
        [&] {
            tube = generateNonCappedCylinder(radius, Vector{0, 0, 1}, math::CurveDiscretization(0.001, 8, 256),
                                             Point{0, 0, 0});
        },
        [&] {
            return "generateNonCappedCylinder: " + count(tube.faces.size(), "segments") + ", " +
                   count(tube.vertices.size(), "vertices") + ", cylindrical texture coordinates";
        });
    // Set before the normals are calculated: soft edges let neighbouring segments share normals,
    // so the tube looks round and not faceted.
    tube.sharpEdges = false;
    stage(
        element, [&] { calculateNormals(tube); }, [] { return std::string("calculateNormals, soft edges"); });
    // Stretched to 3 m, turned half round (the texture seam goes to the back) and moved into place;
    // the transformer rescales v so that the texture keeps its size in metres.
    Matrix const place{std::array<double, 12>{-1, 0, 0, 0, -1, 0, 0, 0, 3, 4.0, -1.2, 0.0}};
    // The matrix sends (x, y, z) to (4 - x, -1.2 - y, 3z), so a rim point (0.25, 0, 1) goes to
    // (3.75, -1.2, 3). Two axes are reversed, which is a turn and no reflection, so the faces keep
    // their outer side.
    stage(
        element, [&] { tube.transform(place); },
        [&] {
            return std::string("PolygonalFaceSetOpenGL::transform: 3 m high, turned, moved; ") +
                   (tube.texCoords ? "transformer rescaled the texture" : "no texture coordinates");
        });
    tessellate(element, tesselator, tube);
    return element;
}

// Six corners shared by five faces, each loop counter-clockwise seen from outside; the low end is
// an edge and has no face.
PolygonalFaceSetOpenGL rampBlock()
{
    // A wedge: rising from x = 0.4 to a 0.9 m high back at x = 2.2.
    double const xa = 0.4;
    double const xb = 2.2;
    double const ya = -4.2;
    double const yb = -3.0;
    double const h = 0.9;
    Point const b0{xa, ya, 0};
    Point const b1{xb, ya, 0};
    Point const b2{xb, yb, 0};
    Point const b3{xa, yb, 0};
    Point const t1{xb, ya, h};
    Point const t2{xb, yb, h};
    PolygonalBuilder b;
    b.face({b0, b3, b2, b1}); // bottom
    b.face({b1, b2, t2, t1}); // high end
    b.face({b0, t1, t2, b3}); // slope
    b.face({b0, b1, t1});     // side towards the viewer
    b.face({b3, t2, b2});     // side away from the viewer
    // A member is not moved out by a plain return, so without std::move the set would be copied.
    return std::move(b.set);
}

// Works out one ramp with texture coordinates and normals and derives the mirrored one from a copy
// taken after both, so the mirror's own stages are just the reflection and the tessellation.
std::array<DemoElement, 2> rampAndMirror(Tesselator& tesselator)
{
    DemoElement ramp;
    ramp.material = makeMaterial("Ramp block", {0.36f, 0.55f, 0.82f});
    ramp.closed = true;

    PolygonalFaceSetOpenGL set;
    stage(
        ramp, [&] { set = rampBlock(); },
        [&] {
            return "PolygonalFaceSetOpenGL: " + count(set.faces.size(), "faces") + ", " +
                   count(set.vertices.size(), "shared vertices");
        });
    // The 6 shared vertices become 18, one for each entry of the five loops (4 + 4 + 4 + 3 + 3),
    // so the old number is kept for the text.
    std::size_t const shared = set.vertices.size();
    stage(
        ramp, [&] { tex::updateWithWrappingTextures(set, false); },
        [&] {
            return "updateWithWrappingTextures: " + std::to_string(shared) + " -> " +
                   count(set.vertices.size(), "vertices") + ", one per loop entry";
        });
    stage(
        ramp, [&] { calculateNormals(set); },
        [&] { return std::string("calculateNormals, ") + (set.sharpEdges ? "sharp" : "soft") + " edges"; });

    DemoElement mirror;
    mirror.material = makeMaterial("Ramp block, mirrored", {0.36f, 0.55f, 0.82f});
    mirror.closed = true;
    PolygonalFaceSetOpenGL mirrored = set;
    // Sends x to 8 - x: the ramp rising from 0.4 to 2.2 becomes one rising from 7.6 to 5.8. A
    // reflection turns a loop's direction round, so the loops have to be reversed with it to go on
    // facing outwards.
    Matrix const reflection{std::array<double, 12>{-1, 0, 0, 0, 1, 0, 0, 0, 1, 8.0, 0, 0}};
    stage(
        mirror, [&] { mirrored.transform(reflection); },
        [] { return std::string("PolygonalFaceSetOpenGL::transform: the ramp reflected in x = 4, loops reversed"); });

    tessellate(ramp, tesselator, set);
    tessellate(mirror, tesselator, mirrored);
    return {std::move(ramp), std::move(mirror)};
}

// Vertices are the north pole, then bands - 1 rings of segments points from top to bottom, then
// the south pole. For 12 bands and 24 segments that is 1 + 264 + 1 = 266 vertices and 288 faces.
// Bands must be at least 2, as both caps need a ring, and segments at least 3 to enclose a volume.
PolygonalFaceSetOpenGL ball(Point const& centre, double radius, int bands, int segments)
{
    PolygonalFaceSetOpenGL set;
    set.vertices.push_back(centre + Vector{0, 0, radius});
    for (int k = 1; k < bands; ++k) {
        // The angle from the north pole: with 12 bands, k = 6 gives a right angle, the equator.
        // The poles are left out of the loop, as each is a single vertex.
        double const theta = std::numbers::pi * k / bands;
        for (int j = 0; j < segments; ++j) {
            double const phi = 2.0 * std::numbers::pi * j / segments;
            set.vertices.push_back(
                centre +
                Vector{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)} * radius);
        }
    }
    set.vertices.push_back(centre - Vector{0, 0, radius});
    auto const north = std::uint32_t{0};
    auto const south = static_cast<std::uint32_t>(set.vertices.size() - 1);
    auto const ring = [segments](int k, int j) {
        // The remainder closes the ring: with 24 segments ring(2, 24) is 1 + 24 + 0 = 25, the same
        // as ring(2, 0). Without it the last segment would join up with the next ring.
        return static_cast<std::uint32_t>(1 + (k - 1) * segments + j % segments);
    };
    for (int j = 0; j < segments; ++j) {
        set.faces.emplace_back(std::vector<std::uint32_t>{north, ring(1, j), ring(1, j + 1)});
        for (int k = 1; k + 1 < bands; ++k) {
            set.faces.emplace_back(
                std::vector<std::uint32_t>{ring(k, j), ring(k + 1, j), ring(k + 1, j + 1), ring(k, j + 1)});
        }
        set.faces.emplace_back(std::vector<std::uint32_t>{ring(bands - 1, j), south, ring(bands - 1, j + 1)});
    }
    return set;
}

DemoElement pedestal(Tesselator& tesselator)
{
    DemoElement element;
    element.material = makeMaterial("Pedestal with ball (translucent)", {0.45f, 0.72f, 0.45f}, 0.8f,
                                    Material::Reflectance::Plastic, 64.0f);
    element.closed = true;

    PolygonalBuilder plinth;
    PolygonalFaceSetOpenGL sphere;
    stage(
        element,
        [&] {
            Point const low{3.6, -3.9, 0.0};
            Point const high{4.4, -3.1, 0.5};
            for (BoxSideIndex side : {Bottom, Top, Front, Back, Left, Right}) {
                plinth.boxSide(low, high, side);
            }
            plinth.set.sharpEdges = true;
            // The ball's lowest point is at 0.86 - 0.35 = 0.51, a centimetre above the plinth's
            // top at 0.5, so the two do not touch.
            sphere = ball(Point{4.0, -3.5, 0.86}, 0.35, 12, 24);
            sphere.sharpEdges = false;
        },
        [&] {
            return "a sharp-edged plinth (" + count(plinth.set.faces.size(), "faces") + ") and a soft-edged ball (" +
                   count(sphere.faces.size(), "faces") + ")";
        });
    PolygonalFaceSetOpenGL& merged = plinth.set;
    stage(
        element, [&] { mergeSharpAndSoftEdgeFaceSet(merged, sphere); },
        [&] {
            return "mergeSharpAndSoftEdgeFaceSet: " + count(merged.faces.size(), "faces") + ", " +
                   count(merged.vertices.size(), "vertices");
        });
    stage(
        element,
        [&] {
            tex::updateWithPlanarTextureSpace(merged, Point{0, 0, 0}, Vector{1, 0, 0}, Vector{0, 1, 0}, 1.0, 1.0,
                                              false);
        },
        [] { return std::string("updateWithPlanarTextureSpace: origin, two axes, scale 1 x 1"); });
    tessellate(element, tesselator, merged);
    return element;
}

// A flat face with a hole, kept as polygons and not tessellated. The hole leaves 0.3 m around the
// pedestal: in x it runs from 3.3 to 4.7, the plinth from 3.6 to 4.4.
DemoElement pavedAreaOutline()
{
    DemoElement element;
    element.material = makeMaterial("Paved area outline", {0.20f, 0.22f, 0.30f});

    PolygonalBuilder b;
    stage(
        element,
        [&] {
            double const z = 0.02; // just above the slab
            b.face({{-0.6, -4.7, z}, {8.6, -4.7, z}, {8.6, -0.5, z}, {-0.6, -0.5, z}},
                   {{{3.3, -4.2, z}, {3.3, -2.8, z}, {4.7, -2.8, z}, {4.7, -4.2, z}}});
        },
        [&] {
            return "PolygonalFaceSetOpenGL: " + count(b.set.faces.size(), "face") + " with " +
                   count(b.set.faces.front().innerLoops.size(), "hole") + ", drawn as polygons";
        });
    element.geometry = std::move(b.set);
    return element;
}

} // namespace

// The capture is created first and read after each building step, so that the library's reports go
// to the element that caused them. One tesselator serves the elements in turn; the slab and the
// outline need none.
std::vector<DemoElement> buildDemoScene()
{
    ReportCapture capture;
    Tesselator tesselator;
    std::vector<DemoElement> scene;
    auto const add = [&](DemoElement element) {
        // The element was built while the argument was evaluated, before this body runs, so its
        // reports are there to be taken.
        element.reports = capture.take();
        scene.push_back(std::move(element));
    };
    add(floorSlab());
    add(wall(tesselator));
    add(column(tesselator));
    auto ramps = rampAndMirror(tesselator);
    // The two ramps come from one call, so their reports cannot be told apart; they go to the
    // first. The ramps bypass add, which would replace these reports with whatever the capture
    // holds by then.
    std::vector<std::string> rampReports = capture.take();
    ramps[0].reports = rampReports;
    scene.push_back(std::move(ramps[0]));
    scene.push_back(std::move(ramps[1]));
    add(pedestal(tesselator));
    add(pavedAreaOutline());
    return scene;
}

std::string_view drawElement(DemoElement const& element, DemoBackEnd& backEnd)
{
    return std::visit(
        [&backEnd](auto const& geometry) -> std::string_view {
            using Geometry = std::decay_t<decltype(geometry)>;
            if constexpr (std::is_same_v<Geometry, TriangulatedFaceSet>) {
                // The call takes the set by move and the element is const, so a copy is given away
                // and the element can be drawn again.
                TriangulatedFaceSet copy = geometry;
                backEnd.triangulatedFaceSet(std::move(copy));
                return "DrawInterfaceBase::triangulatedFaceSet";
            } else if constexpr (std::is_same_v<Geometry, TriangulatedFaceSetOpenGL>) {
                backEnd.drawTriangulatedFaceSet(geometry);
                return "drawTriangulatedFaceSet";
            } else {
                PolygonalFaceSetOpenGL copy = geometry;
                backEnd.drawPolygonalFaceSetAsPolygons(std::move(copy), DrawInterfaceBase::SurfaceDrawType::Outline);
                return "DrawInterfaceBase::drawPolygonalFaceSetAsPolygons";
            }
        },
        element.geometry);
}

} // namespace zet::demo
