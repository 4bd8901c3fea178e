#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double halfRoot2 = std::numbers::sqrt2 / 2;

std::string number(double x)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    std::string s(text);
    return s.find_first_of(".eE") == std::string::npos ? s + "." : s;
}

std::string triple(Vector3 const& p)
{
    return "(" + number(p[0]) + "," + number(p[1]) + "," + number(p[2]) + ")";
}

// A rational B-spline net: rows along u, each along v, with weights and knots.
struct Net {
    int uDegree = 2;
    int vDegree = 2;
    std::vector<std::vector<Vector3>> points;
    std::vector<std::vector<double>> weights;
    std::vector<double> uKnots;
    std::vector<int> uMultiplicities;
    std::vector<double> vKnots;
    std::vector<int> vMultiplicities;
};

// Writes advanced breps instance by instance, ids from #100 up; vertices and edges are shared by their coordinates,
// so that faces written one by one meet on common edges.
class AdvancedWriter {
public:
    int add(std::string const& instance)
    {
        text_ += "#" + std::to_string(next_) + "=" + instance + ";\n";
        return next_++;
    }
    static std::string ref(int id) { return "#" + std::to_string(id); }
    static std::string refs(std::vector<int> const& ids)
    {
        std::string s;
        for (int const id : ids) {
            s += (s.empty() ? "" : ",") + ref(id);
        }
        return s;
    }
    int point(Vector3 const& p) { return add("IFCCARTESIANPOINT(" + triple(p) + ")"); }
    int vertex(Vector3 const& p)
    {
        auto const [it, added] = vertices_.try_emplace(p, 0);
        if (added) {
            it->second = add("IFCVERTEXPOINT(" + ref(point(p)) + ")");
        }
        return it->second;
    }
    int placement(Vector3 const& origin, Vector3 const& z = {0, 0, 1}, Vector3 const& x = {1, 0, 0})
    {
        return add("IFCAXIS2PLACEMENT3D(" + ref(point(origin)) + "," + ref(add("IFCDIRECTION(" + triple(z) + ")")) +
                   "," + ref(add("IFCDIRECTION(" + triple(x) + ")")) + ")");
    }
    // An edge from a to b over `curve`, shared with any earlier edge between the same points through `via`.
    int edge(Vector3 const& a, Vector3 const& b, Vector3 const& via, std::string const& curve, bool& forward)
    {
        if (auto const it = edges_.find({b, a, via}); it != edges_.end()) {
            forward = false;
            return it->second;
        }
        forward = true;
        auto const [it, added] = edges_.try_emplace({a, b, via}, 0);
        if (added) {
            it->second = add("IFCEDGECURVE(" + ref(vertex(a)) + "," + ref(vertex(b)) + "," + curve + ",.T.)");
        }
        return it->second;
    }
    int oriented(int edge, bool forward)
    {
        return add("IFCORIENTEDEDGE(*,*," + ref(edge) + (forward ? ",.T.)" : ",.F.)"));
    }
    int loop(std::vector<int> const& orientedEdges, bool outer = true)
    {
        int const l = add("IFCEDGELOOP((" + refs(orientedEdges) + "))");
        return add(std::string(outer ? "IFCFACEOUTERBOUND(" : "IFCFACEBOUND(") + ref(l) + ",.T.)");
    }
    int face(std::vector<int> const& bounds, int surface, bool sameSense)
    {
        return add("IFCADVANCEDFACE((" + refs(bounds) + ")," + ref(surface) + (sameSense ? ",.T.)" : ",.F.)"));
    }
    int spline(Net const& n)
    {
        std::string rows;
        std::string weights;
        for (std::size_t i = 0; i < n.points.size(); ++i) {
            std::vector<int> ids;
            std::string w;
            for (std::size_t j = 0; j < n.points[i].size(); ++j) {
                ids.push_back(point(n.points[i][j]));
                w += (j == 0 ? "" : ",") + number(n.weights[i][j]);
            }
            rows += (i == 0 ? "(" : ",(") + refs(ids) + ")";
            weights += (i == 0 ? "(" : ",(") + w + ")";
        }
        return add("IFCRATIONALBSPLINESURFACEWITHKNOTS(" + std::to_string(n.uDegree) + "," +
                   std::to_string(n.vDegree) + ",(" + rows + "),.UNSPECIFIED.,.F.,.F.,.F.," + ints(n.uMultiplicities) +
                   "," + ints(n.vMultiplicities) + "," + reals(n.uKnots) + "," + reals(n.vKnots) +
                   ",.UNSPECIFIED.,(" + weights + "))");
    }
    // A curve of the net's boundary: its first or last row (u fixed) or column (v fixed).
    std::string boundaryCurve(Net const& n, bool alongU, std::size_t at)
    {
        std::vector<int> ids;
        std::string w;
        std::size_t const count = alongU ? n.points.size() : n.points[0].size();
        for (std::size_t k = 0; k < count; ++k) {
            Vector3 const& p = alongU ? n.points[k][at] : n.points[at][k];
            ids.push_back(point(p));
            w += (k == 0 ? "" : ",") + number(alongU ? n.weights[k][at] : n.weights[at][k]);
        }
        int const degree = alongU ? n.uDegree : n.vDegree;
        return ref(add("IFCRATIONALBSPLINECURVEWITHKNOTS(" + std::to_string(degree) + ",(" + refs(ids) +
                       "),.UNSPECIFIED.,.F.,.F.," + ints(alongU ? n.uMultiplicities : n.vMultiplicities) + "," +
                       reals(alongU ? n.uKnots : n.vKnots) + ",.UNSPECIFIED.,(" + w + "))"));
    }
    // A face of a whole patch, bounded by its four boundary curves (those that collapse to a point left out).
    int patch(Net const& n, bool sameSense)
    {
        std::size_t const lastU = n.points.size() - 1;
        std::size_t const lastV = n.points[0].size() - 1;
        struct Side {
            bool alongU;
            std::size_t at;
            bool reversed;
        };
        std::vector<int> edges;
        for (Side const side : {Side{true, 0, false}, Side{false, lastU, false}, Side{true, lastV, true},
                                Side{false, 0, true}}) {
            std::size_t const count = side.alongU ? lastU + 1 : lastV + 1;
            auto const p = [&](std::size_t k) { return side.alongU ? n.points[k][side.at] : n.points[side.at][k]; };
            Vector3 const a = p(0);
            Vector3 const b = p(count - 1);
            if (a == b) {
                continue; // a pole
            }
            bool forward = true;
            std::string const curve = edges_.contains({b, a, p(1)}) || edges_.contains({a, b, p(1)})
                                          ? std::string()
                                          : boundaryCurve(n, side.alongU, side.at);
            int const e = edge(a, b, p(1), curve, forward);
            edges.push_back(oriented(e, side.reversed ? !forward : forward));
        }
        return face({loop(edges)}, spline(n), sameSense);
    }
    // The text: a proxy whose body is the item.
    std::string text(std::string const& item) const
    {
        return "#10=IFCSHAPEREPRESENTATION($,'Body','AdvancedBrep',(#20));\n"
               "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
               "#12=IFCBUILDINGELEMENTPROXY('1XQ$n5SLP5MBLyL442paFx',$,'proxy',$,$,#90,#11,$,$);\n"
               "#20=" +
               item + ";\n" + text_;
    }

private:
    static std::string ints(std::vector<int> const& v)
    {
        std::string s;
        for (int const x : v) {
            s += (s.empty() ? "" : ",") + std::to_string(x);
        }
        return "(" + s + ")";
    }
    static std::string reals(std::vector<double> const& v)
    {
        std::string s;
        for (double const x : v) {
            s += (s.empty() ? "" : ",") + number(x);
        }
        return "(" + s + ")";
    }
    int next_ = 100;
    std::string text_;
    std::map<Vector3, int> vertices_;
    std::map<std::array<Vector3, 3>, int> edges_;
};

// The quarter circle of `radius` from angle `start` as rational quadratic control points (z given).
std::vector<Vector3> quarter(double radius, double start, double z)
{
    // Rounded, so that the ends of neighbouring quarters are the same numbers.
    auto const at = [&](double a, double r) {
        return Vector3{std::round(r * std::cos(a) * 1e6) / 1e6, std::round(r * std::sin(a) * 1e6) / 1e6, z};
    };
    return {at(start, radius), at(start + pi / 4, radius * std::numbers::sqrt2), at(start + pi / 2, radius)};
}

// Quarter of a cylinder of `radius` from angle `start` between heights 0 and h: u round, v up.
Net cylinderQuarter(double radius, double h, double start)
{
    Net n;
    n.vDegree = 1;
    std::vector<Vector3> const bottom = quarter(radius, start, 0);
    std::vector<Vector3> const top = quarter(radius, start, h);
    for (std::size_t i = 0; i < 3; ++i) {
        n.points.push_back({bottom[i], top[i]});
        double const w = i == 1 ? halfRoot2 : 1.0;
        n.weights.push_back({w, w});
    }
    n.uKnots = {0, 1};
    n.uMultiplicities = {3, 3};
    n.vKnots = {0, 1};
    n.vMultiplicities = {2, 2};
    return n;
}

// An eighth of a sphere of `radius`: u round from `start`, v from the equator to the pole above (up) or below.
Net sphereOctant(double radius, double start, bool up)
{
    Net n;
    double const s = up ? 1.0 : -1.0;
    // The meridian's quarter from the equator to the pole: radius from the axis and height, with weights.
    std::array<std::array<double, 3>, 3> const meridian{
        {{radius, 0, 1.0}, {radius, s * radius, halfRoot2}, {0, s * radius, 1.0}}};
    std::vector<Vector3> const ring = quarter(1.0, start, 0);
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<Vector3> row;
        std::vector<double> w;
        for (auto const& m : meridian) {
            row.push_back({ring[i][0] * m[0], ring[i][1] * m[0], m[1]});
            w.push_back((i == 1 ? halfRoot2 : 1.0) * m[2]);
        }
        n.points.push_back(row);
        n.weights.push_back(w);
    }
    n.uKnots = {0, 1};
    n.uMultiplicities = {3, 3};
    n.vKnots = {0, 1};
    n.vMultiplicities = {3, 3};
    return n;
}

// The mesh of all records of the one product, with the records' normals.
struct Drawn {
    TessellatedModel model;
    geometry::Mesh mesh;
};

Drawn draw(std::string const& text, ExtractOptions const& options = {})
{
    Drawn d{extract(text, options), {}};
    if (!d.model.products.empty()) {
        d.mesh = placedMesh(d.model, d.model.products[0].items);
    }
    return d;
}

double area(geometry::Mesh const& mesh)
{
    double total = 0;
    for (std::size_t f = 0; f < mesh.faceCount(); ++f) {
        for (std::size_t k = 0; k < mesh.loopCount(f); ++k) {
            Vector3 const n = geometry::newellNormal(mesh.points, mesh.loop(f, k));
            total += (k == 0 ? 0.5 : -0.5) * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        }
    }
    return total;
}

// The share of the exact area or volume that an inscribed polygon of n sides per turn keeps, the least the chord rule
// of the default options (at least 64 sides for these radii) may lose.
double inscribedShare(double n)
{
    return n / (2 * pi) * std::sin(2 * pi / n);
}

std::string cylinder(AdvancedWriter& w, double r, double h)
{
    std::vector<int> faces;
    for (int q = 0; q < 4; ++q) {
        faces.push_back(w.patch(cylinderQuarter(r, h, q * pi / 2), true));
    }
    // The caps: planes bounded by the quarter arcs the sides wrote.
    for (double const z : {0.0, h}) {
        std::vector<int> edges;
        for (int q = 0; q < 4; ++q) {
            std::vector<Vector3> const arc = quarter(r, q * pi / 2, z);
            bool forward = true;
            int const e = w.edge(arc[0], arc[2], arc[1], "$", forward);
            edges.push_back(w.oriented(e, forward));
        }
        int const plane = w.add("IFCPLANE(" + AdvancedWriter::ref(w.placement({0, 0, z})) + ")");
        faces.push_back(w.face({w.loop(edges)}, plane, z > 0));
    }
    return "IFCADVANCEDBREP(" + AdvancedWriter::ref(w.add("IFCCLOSEDSHELL((" + AdvancedWriter::refs(faces) + "))")) +
           ")";
}

TEST(AdvancedBrep, ACylinderAndASphereOfBSplineSurfacesHaveTheirAreaAndVolume)
{
    double const r = 1000;
    double const h = 2000;
    AdvancedWriter cyl;
    Drawn const c = draw(cyl.text(cylinder(cyl, r, h)));
    ASSERT_FALSE(c.model.products.empty());
    for (Diagnostic const& d : c.model.diagnostics) {
        ADD_FAILURE() << d.toString();
    }
    EXPECT_TRUE(test::edgesPairUp(c.mesh));
    double const volume = pi * r * r * h;
    EXPECT_LE(geometry::signedVolume(c.mesh), volume * (1 + 1e-9));
    EXPECT_GE(geometry::signedVolume(c.mesh), volume * inscribedShare(64));
    double const surface = 2 * pi * r * h + 2 * pi * r * r;
    EXPECT_LE(area(c.mesh), surface * (1 + 1e-9));
    EXPECT_GE(area(c.mesh), surface * inscribedShare(64));
    // Every point lies on the cylinder.
    for (Vector3 const& p : c.mesh.points) {
        ASSERT_NEAR(std::hypot(p[0], p[1]), r, 1e-6 * r);
    }

    AdvancedWriter sph;
    std::vector<int> faces;
    for (bool const up : {true, false}) {
        for (int q = 0; q < 4; ++q) {
            // Along u round and v to the pole the surface faces out above the equator and in below it.
            faces.push_back(sph.patch(sphereOctant(r, q * pi / 2, up), up));
        }
    }
    Drawn const s = draw(sph.text("IFCADVANCEDBREP(" + AdvancedWriter::ref(sph.add("IFCCLOSEDSHELL((" +
                                                                                 AdvancedWriter::refs(faces) + "))")) +
                                  ")"));
    for (Diagnostic const& d : s.model.diagnostics) {
        ADD_FAILURE() << d.toString();
    }
    EXPECT_TRUE(test::edgesPairUp(s.mesh));
    double const ball = 4.0 / 3.0 * pi * r * r * r;
    // A polyhedron inscribed in the sphere: the loss of a 64-gon in each of two directions at most.
    EXPECT_LE(geometry::signedVolume(s.mesh), ball * (1 + 1e-9));
    EXPECT_GE(geometry::signedVolume(s.mesh), ball * inscribedShare(64) * inscribedShare(64));
    EXPECT_LE(area(s.mesh), 4 * pi * r * r * (1 + 1e-9));
    EXPECT_GE(area(s.mesh), 4 * pi * r * r * inscribedShare(64) * inscribedShare(64));
    for (Vector3 const& p : s.mesh.points) {
        ASSERT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), r, 1e-6 * r);
    }
    // The normals are the sphere's: outward, along the position.
    for (FaceSetGeometry const& g : s.model.geometries) {
        for (std::size_t i = 0; i < g.normals.size(); ++i) {
            Vector3 const& p = g.coordinates[i];
            double const length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            Vector3 const& n = g.normals[i];
            ASSERT_NEAR(n[0] * p[0] / length + n[1] * p[1] / length + n[2] * p[2] / length, 1.0, 1e-6);
        }
    }
}

} // namespace
} // namespace zet::ifc::test
namespace zet::ifc::test {
namespace {

std::string surfaceModel(AdvancedWriter& w, int face)
{
    return "IFCSHELLBASEDSURFACEMODEL((" + AdvancedWriter::ref(w.add("IFCOPENSHELL((" + AdvancedWriter::ref(face) + "))")) +
           "))";
}

// The curved records' normals point away from the core circle of a torus (radius `big` round z, tube `small`).
void expectNormalsOffCore(TessellatedModel const& model, double big, double small)
{
    for (FaceSetGeometry const& g : model.geometries) {
        for (std::size_t i = 0; i < g.normals.size(); ++i) {
            Vector3 const& p = g.coordinates[i];
            double const rho = std::hypot(p[0], p[1]);
            Vector3 const out{p[0] - big * p[0] / rho, p[1] - big * p[1] / rho, p[2]};
            ASSERT_GT(out[0] * g.normals[i][0] + out[1] * g.normals[i][1] + out[2] * g.normals[i][2], 0.99 * small);
        }
    }
}

TEST(AdvancedBrep, ATorusPatchBoundedByCirclesHasItsArea)
{
    double const big = 1000;
    double const small = 300;
    AdvancedWriter w;
    auto const circle = [&](Vector3 const& centre, Vector3 const& axis, Vector3 const& ref, double radius) {
        return AdvancedWriter::ref(w.add("IFCCIRCLE(" + AdvancedWriter::ref(w.placement(centre, axis, ref)) + "," +
                                         number(radius) + ")"));
    };
    Vector3 const a{big + small, 0, 0};
    Vector3 const b{0, big + small, 0};
    Vector3 const c{0, big, small};
    Vector3 const d{big, 0, small};
    bool f = true;
    int const outer = w.edge(a, b, {}, circle({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, big + small), f);
    int const side1 = w.edge(b, c, {}, circle({0, big, 0}, {1, 0, 0}, {0, 1, 0}, small), f);
    int const inner = w.edge(d, c, {}, circle({0, 0, small}, {0, 0, 1}, {1, 0, 0}, big), f);
    int const side0 = w.edge(a, d, {}, circle({big, 0, 0}, {0, -1, 0}, {1, 0, 0}, small), f);
    int const torus = w.add("IFCTOROIDALSURFACE(" + AdvancedWriter::ref(w.placement({0, 0, 0})) + "," + number(big) +
                            "," + number(small) + ")");
    int const face = w.face({w.loop({w.oriented(outer, true), w.oriented(side1, true), w.oriented(inner, false),
                                     w.oriented(side0, false)})},
                            torus, true);
    Drawn const t = draw(w.text(surfaceModel(w, face)));
    for (Diagnostic const& diagnostic : t.model.diagnostics) {
        ADD_FAILURE() << diagnostic.toString();
    }
    double const exact = small * pi / 2 * (big * pi / 2 + small);
    // Within what the chord rule lets go at its coarsest here, either way (triangles between points of a curved
    // surface may also come out larger than it, as Schwarz's lantern shows).
    math::CurveDiscretization const rule(1.0, 8, 64);
    double const loss = 1 - inscribedShare(static_cast<double>(rule.numberOfCircleSegments(small))) *
                                inscribedShare(static_cast<double>(rule.numberOfCircleSegments(big + small)));
    EXPECT_NEAR(area(t.mesh) / exact, 1.0, loss);
    // Not many more triangles than an even grid of the rule's strips along both circles has (a cell's diagonal may
    // still ask for a split): refinement alone, from the boundary in, made four times as many.
    double const strips = std::ceil(static_cast<double>(rule.numberOfCircleSegments(big + small)) / 4) *
                          std::ceil(static_cast<double>(rule.numberOfCircleSegments(small)) / 4);
    EXPECT_LE(static_cast<double>(t.mesh.faceCount()), 3 * 2 * strips);
    for (Vector3 const& p : t.mesh.points) {
        double const radial = std::hypot(p[0], p[1]) - big;
        ASSERT_NEAR(std::hypot(radial, p[2]), small, 1e-6 * big);
    }
    // Outward: the normals point away from the tube's core circle.
    expectNormalsOffCore(t.model, big, small);
}

TEST(AdvancedBrep, ATrimmedBSplineFaceWithAHoleKeepsItsBoundsAndHole)
{
    // A bicubic patch over the square [0, 100]² of z = 0, its parameters uneven across it, with a round hole.
    Net n;
    n.uDegree = 3;
    n.vDegree = 3;
    std::array<double, 4> const at{0, 20, 70, 100};
    for (double const x : at) {
        std::vector<Vector3> row;
        for (double const y : at) {
            row.push_back({x, y, 0});
        }
        n.points.push_back(row);
        n.weights.push_back({1, 1, 1, 1});
    }
    n.uKnots = {0, 1};
    n.uMultiplicities = {4, 4};
    n.vKnots = {0, 1};
    n.vMultiplicities = {4, 4};
    AdvancedWriter w;
    std::vector<int> edges;
    std::array<Vector3, 4> const corners{{{0, 0, 0}, {100, 0, 0}, {100, 100, 0}, {0, 100, 0}}};
    for (std::size_t k = 0; k < 4; ++k) {
        Vector3 const& p = corners[k];
        Vector3 const& q = corners[(k + 1) % 4];
        bool f = true;
        int const line = w.add("IFCPOLYLINE((" + AdvancedWriter::ref(w.point(p)) + "," +
                               AdvancedWriter::ref(w.point(q)) + "))");
        edges.push_back(w.oriented(w.edge(p, q, {}, AdvancedWriter::ref(line), f), true));
    }
    Vector3 const start{70, 50, 0};
    int const circle =
        w.add("IFCCIRCLE(" + AdvancedWriter::ref(w.placement({50, 50, 0})) + "," + number(20) + ")");
    bool f = true;
    int const round = w.edge(start, start, {}, AdvancedWriter::ref(circle), f);
    int const face = w.face({w.loop(edges), w.loop({w.oriented(round, false)}, false)}, w.spline(n), true);
    Drawn const t = draw(w.text(surfaceModel(w, face)), finelyCut());
    for (Diagnostic const& diagnostic : t.model.diagnostics) {
        ADD_FAILURE() << diagnostic.toString();
    }
    double const hole = pi * 20 * 20;
    EXPECT_GE(area(t.mesh), 10000 - hole - 1e-6);
    // The hole's circle is cut by the chord rule of its radius (a hundredth of a mm² for rounding along the plane).
    auto const sides = static_cast<double>(math::CurveDiscretization().numberOfCircleSegments(20));
    EXPECT_LE(area(t.mesh), 10000 - hole * inscribedShare(sides) + 1e-2);
    // Nothing is drawn inside the hole: every triangle's centre lies outside the circle.
    for (std::size_t k = 0; k < t.mesh.faceCount(); ++k) {
        auto const loop = t.mesh.loop(k, 0);
        Vector3 centre{0, 0, 0};
        for (std::uint32_t const i : loop) {
            centre = {centre[0] + t.mesh.points[i][0], centre[1] + t.mesh.points[i][1], 0};
        }
        double const size = static_cast<double>(loop.size());
        ASSERT_GT(std::hypot(centre[0] / size - 50, centre[1] / size - 50), 19.0);
    }
}

TEST(AdvancedBrep, BooleansTakeClosedFaceSetsAsOperandsAndDrawTheFirstUncutOtherwise)
{
    if (!geometry::booleansAvailable()) {
        GTEST_SKIP() << "built without the mesh booleans";
    }
    // A block of 1000³ less a triangulated box 500 x 500 across it through and through.
    std::string const coordinates = "IFCCARTESIANPOINTLIST3D(((250.,250.,-100.),(750.,250.,-100.),(750.,750.,-100.),"
                                    "(250.,750.,-100.),(250.,250.,1100.),(750.,250.,1100.),(750.,750.,1100.),"
                                    "(250.,750.,1100.)),$)";
    std::string const triangles = "(1,3,2),(1,4,3),(5,6,7),(5,7,8),(1,2,6),(1,6,5),(2,3,7),(2,7,6),(3,4,8),(3,8,7),"
                                  "(4,1,5),(4,5,8)";
    std::string const block = "#30=IFCBLOCK(#91,1000.,1000.,1000.);\n#41=" + coordinates + ";\n";
    for (bool const closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "a triangle missing");
        std::string const set = "#40=IFCTRIANGULATEDFACESET(#41,$,.T.,(" +
                                (closed ? triangles : triangles.substr(0, triangles.rfind(",("))) + "),$);\n";
        AdvancedWriter w;
        Drawn const d = draw(w.text("IFCBOOLEANRESULT(.DIFFERENCE.,#30,#40)") + block + set);
        ASSERT_FALSE(d.model.products.empty());
        EXPECT_TRUE(test::edgesPairUp(d.mesh));
        EXPECT_NEAR(geometry::signedVolume(d.mesh), closed ? 0.75e9 : 1e9, 1.0);
        EXPECT_EQ(std::any_of(d.model.diagnostics.begin(), d.model.diagnostics.end(),
                              [](Diagnostic const& m) { return m.message.find("drawn alone") != std::string::npos; }),
                  !closed);
    }
}

TEST(AdvancedBrep, AShellThatNearlyClosesIsMendedAndSaysSoOncePerProduct)
{
    // A box of 100 whose bottom has a corner a hair off (below the default precision of 1e-5) and whose front has
    // a point on its lower edge that the bottom lacks: a T-junction. The wall shows it twice, as two breps.
    std::string const text =
        "#10=IFCSHAPEREPRESENTATION($,'Body','Brep',(#20,#22));\n#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
        "#12=IFCWALL('2XQ$n5SLP5MBLyL442paFx',$,'wall',$,$,#90,#11,$,$);\n#20=IFCFACETEDBREP(#21);\n"
        "#22=IFCFACETEDBREP(#21);\n"
        "#21=IFCCLOSEDSHELL((#31,#32,#33,#34,#35,#36));\n"
        "#100=IFCCARTESIANPOINT((0.,0.,0.));#101=IFCCARTESIANPOINT((100.,0.,0.));"
        "#102=IFCCARTESIANPOINT((100.,100.,0.));#103=IFCCARTESIANPOINT((0.,100.,0.));"
        "#104=IFCCARTESIANPOINT((0.,0.,100.));#105=IFCCARTESIANPOINT((100.,0.,100.));"
        "#106=IFCCARTESIANPOINT((100.,100.,100.));#107=IFCCARTESIANPOINT((0.,100.,100.));"
        "#108=IFCCARTESIANPOINT((50.,0.,0.));#109=IFCCARTESIANPOINT((0.000001,100.,0.));\n"
        "#31=IFCFACE((#41));#41=IFCFACEOUTERBOUND(#51,.T.);#51=IFCPOLYLOOP((#100,#109,#102,#101));\n"
        "#32=IFCFACE((#42));#42=IFCFACEOUTERBOUND(#52,.T.);#52=IFCPOLYLOOP((#104,#105,#106,#107));\n"
        "#33=IFCFACE((#43));#43=IFCFACEOUTERBOUND(#53,.T.);#53=IFCPOLYLOOP((#100,#108,#101,#105,#104));\n"
        "#34=IFCFACE((#44));#44=IFCFACEOUTERBOUND(#54,.T.);#54=IFCPOLYLOOP((#101,#102,#106,#105));\n"
        "#35=IFCFACE((#45));#45=IFCFACEOUTERBOUND(#55,.T.);#55=IFCPOLYLOOP((#102,#103,#107,#106));\n"
        "#36=IFCFACE((#46));#46=IFCFACEOUTERBOUND(#56,.T.);#56=IFCPOLYLOOP((#103,#100,#104,#107));\n";
    Drawn const d = draw(text);
    ASSERT_FALSE(d.model.products.empty());
    ASSERT_EQ(d.model.geometries.size(), 2u);
    for (FaceSetGeometry const& g : d.model.geometries) {
        EXPECT_EQ(g.closed, std::optional<bool>(true));
    }
    EXPECT_NEAR(geometry::signedVolume(d.mesh), 2e6, 2e-2);
    ASSERT_EQ(d.model.diagnostics.size(), 1u);
    EXPECT_EQ(d.model.diagnostics[0].entityId, 12u);
    EXPECT_EQ(d.model.diagnostics[0].message,
              "mended to close: 2 points welded, 2 edges split at T-junctions in 2 shells");
}

} // namespace
} // namespace zet::ifc::test
namespace zet::ifc::test {
namespace {

// A cylinder of radius r from height 0 to h round the z axis as an advanced brep: its side on `surface` (facing out
// when `sameSense`), bounded by a loop through the seam line at x = r used both ways (bottom circle, seam up, top
// circle back, seam down) when `seam`, else by the two circles alone, capped by planes.
std::string cappedCylinder(AdvancedWriter& w, double r, double h, bool seam, int surface, bool sameSense)
{
    Vector3 const a{r, 0, 0};
    Vector3 const b{r, 0, h};
    auto const circle = [&](double z) {
        return AdvancedWriter::ref(
            w.add("IFCCIRCLE(" + AdvancedWriter::ref(w.placement({0, 0, z})) + "," + number(r) + ")"));
    };
    bool f = true;
    int const bottom = w.edge(a, a, {0, 0, 0}, circle(0), f);
    int const top = w.edge(b, b, {0, 0, h}, circle(h), f);
    std::vector<int> bounds;
    if (seam) {
        int const line = w.add("IFCLINE(" + AdvancedWriter::ref(w.point(a)) + "," +
                               AdvancedWriter::ref(w.add("IFCVECTOR(" +
                                                         AdvancedWriter::ref(w.add("IFCDIRECTION((0.,0.,1.))")) +
                                                         ",1.)")) +
                               ")");
        int const up = w.edge(a, b, {1, 1, 1}, AdvancedWriter::ref(line), f);
        bounds.push_back(w.loop({w.oriented(bottom, true), w.oriented(up, true), w.oriented(top, false),
                                 w.oriented(up, false)}));
    } else {
        bounds.push_back(w.loop({w.oriented(bottom, true)}));
        bounds.push_back(w.loop({w.oriented(top, false)}, false));
    }
    int const side = w.face(bounds, surface, sameSense);
    int const lower = w.face({w.loop({w.oriented(bottom, false)})},
                             w.add("IFCPLANE(" + AdvancedWriter::ref(w.placement({0, 0, 0})) + ")"), false);
    int const upper = w.face({w.loop({w.oriented(top, true)})},
                             w.add("IFCPLANE(" + AdvancedWriter::ref(w.placement({0, 0, h})) + ")"), true);
    return "IFCADVANCEDBREP(" +
           AdvancedWriter::ref(w.add("IFCCLOSEDSHELL((" + AdvancedWriter::refs({side, lower, upper}) + "))")) + ")";
}

TEST(AdvancedBrep, ACylindricalSurfaceRoundItsSeamClosesWithPlanarCaps)
{
    // A cylinder of radius 500 and height 1000 on IfcCylindricalSurface: its side bounded once by a loop through a
    // seam line (bottom circle, seam up, top circle back, seam down), once by the two circles alone.
    double const r = 500;
    double const h = 1000;
    for (bool const seam : {true, false}) {
        SCOPED_TRACE(seam ? "with a seam" : "two circles");
        AdvancedWriter w;
        int const surface = w.add("IFCCYLINDRICALSURFACE(" + AdvancedWriter::ref(w.placement({0, 0, 0})) + "," +
                                  number(r) + ")");
        Drawn const d = draw(w.text(cappedCylinder(w, r, h, seam, surface, true)));
        for (Diagnostic const& diagnostic : d.model.diagnostics) {
            ADD_FAILURE() << diagnostic.toString();
        }
        EXPECT_TRUE(test::edgesPairUp(d.mesh));
        double const volume = pi * r * r * h;
        auto const sides = static_cast<double>(math::CurveDiscretization(1.0, 8, 64).numberOfCircleSegments(r));
        EXPECT_LE(geometry::signedVolume(d.mesh), volume * (1 + 1e-9));
        EXPECT_GE(geometry::signedVolume(d.mesh), volume * inscribedShare(sides) * (1 - 1e-9));
        // The side's normals are radial, the caps flat: sharp along the circles.
        for (FaceSetGeometry const& g : d.model.geometries) {
            for (std::size_t i = 0; i < g.normals.size(); ++i) {
                ASSERT_NEAR(g.normals[i][2], 0.0, 1e-9);
            }
        }
    }
}

} // namespace
} // namespace zet::ifc::test
namespace zet::ifc::test {
namespace {

// A cylinder of `radius` from height 0 to h as one rational B-spline surface closed round: the exact circle of nine
// control points (degree 2) from angle `start`, straight up; round along u, or along v when `roundInV`.
Net closedCylinder(double radius, double h, double start, bool roundInV)
{
    Net n;
    std::vector<std::vector<Vector3>> rows;
    std::vector<std::vector<double>> weights;
    for (int k = 0; k <= 8; ++k) {
        double const a = start + k * pi / 4;
        double const rho = k % 2 == 0 ? radius : radius * std::numbers::sqrt2;
        double const x = std::round(rho * std::cos(a) * 1e6) / 1e6;
        double const y = std::round(rho * std::sin(a) * 1e6) / 1e6;
        double const w = k % 2 == 0 ? 1.0 : halfRoot2;
        rows.push_back({{x, y, 0}, {x, y, h}});
        weights.push_back({w, w});
    }
    std::vector<double> const roundKnots{0, 0.25, 0.5, 0.75, 1};
    std::vector<int> const roundMultiplicities{3, 2, 2, 2, 3};
    if (!roundInV) {
        n.uDegree = 2;
        n.vDegree = 1;
        n.points = rows;
        n.weights = weights;
        n.uKnots = roundKnots;
        n.uMultiplicities = roundMultiplicities;
        n.vKnots = {0, 1};
        n.vMultiplicities = {2, 2};
        return n;
    }
    n.uDegree = 1;
    n.vDegree = 2;
    n.points.assign(2, {});
    n.weights.assign(2, {});
    for (std::size_t k = 0; k < rows.size(); ++k) {
        for (std::size_t i = 0; i < 2; ++i) {
            n.points[i].push_back(rows[k][i]);
            n.weights[i].push_back(weights[k][i]);
        }
    }
    n.uKnots = {0, 1};
    n.uMultiplicities = {2, 2};
    n.vKnots = roundKnots;
    n.vMultiplicities = roundMultiplicities;
    return n;
}

// A quarter of a torus (core radius `big`, tube radius `small`) as one rational B-spline surface: u round the tube
// (nine control points), v a quarter of the way round the core from +x to +y (three).
Net torusQuarter(double big, double small)
{
    Net n;
    std::array<std::array<double, 3>, 3> const bend{{{1, 0, 1.0}, {1, 1, halfRoot2}, {0, 1, 1.0}}};
    for (int k = 0; k <= 8; ++k) {
        double const a = k * pi / 4;
        double const radius = k % 2 == 0 ? small : small * std::numbers::sqrt2;
        double const rho = std::round((big + radius * std::cos(a)) * 1e6) / 1e6;
        double const z = std::round(radius * std::sin(a) * 1e6) / 1e6;
        double const w = k % 2 == 0 ? 1.0 : halfRoot2;
        std::vector<Vector3> row;
        std::vector<double> weights;
        for (auto const& c : bend) {
            row.push_back({rho * c[0], rho * c[1], z});
            weights.push_back(w * c[2]);
        }
        n.points.push_back(row);
        n.weights.push_back(weights);
    }
    n.uKnots = {0, 0.25, 0.5, 0.75, 1};
    n.uMultiplicities = {3, 2, 2, 2, 3};
    n.vKnots = {0, 1};
    n.vMultiplicities = {3, 3};
    return n;
}

// The quarter torus tube of torusQuarter bounded by its two end circles and capped by planes, as an advanced brep.
std::string torusTube(AdvancedWriter& w, double big, double small)
{
    auto const circle = [&](Vector3 const& centre, Vector3 const& axis, Vector3 const& ref) {
        return AdvancedWriter::ref(
            w.add("IFCCIRCLE(" + AdvancedWriter::ref(w.placement(centre, axis, ref)) + "," + number(small) + ")"));
    };
    Vector3 const a{big + small, 0, 0};
    Vector3 const b{0, big + small, 0};
    bool f = true;
    int const start = w.edge(a, a, {big, 0, 0}, circle({big, 0, 0}, {0, -1, 0}, {1, 0, 0}), f);
    int const end = w.edge(b, b, {0, big, 0}, circle({0, big, 0}, {1, 0, 0}, {0, 1, 0}), f);
    int const side = w.face({w.loop({w.oriented(start, true)}), w.loop({w.oriented(end, false)}, false)},
                            w.spline(torusQuarter(big, small)), false);
    int const cap0 = w.face({w.loop({w.oriented(start, false)})},
                            w.add("IFCPLANE(" + AdvancedWriter::ref(w.placement({big, 0, 0}, {0, -1, 0})) + ")"),
                            true);
    int const cap1 = w.face({w.loop({w.oriented(end, true)})},
                            w.add("IFCPLANE(" + AdvancedWriter::ref(w.placement({0, big, 0}, {-1, 0, 0}, {0, 1, 0})) +
                                  ")"),
                            true);
    std::string const shell =
        AdvancedWriter::ref(w.add("IFCCLOSEDSHELL((" + AdvancedWriter::refs({side, cap0, cap1}) + "))"));
    return "IFCADVANCEDBREP(" + shell + ")";
}

TEST(AdvancedBrep, ABandRoundAClosedSurfaceIsCutAlongItsCurvedSeam)
{
    // A quarter of a torus tube bounded by its two end circles, capped: the seam between them is a quarter circle,
    // which the face's cut follows as the chord rule asks (a straight cut would lose a slice of the tube).
    double const big = 1000;
    double const small = 300;
    AdvancedWriter w;
    Drawn const d = draw(w.text(torusTube(w, big, small)));
    for (Diagnostic const& diagnostic : d.model.diagnostics) {
        ADD_FAILURE() << diagnostic.toString();
    }
    EXPECT_TRUE(test::edgesPairUp(d.mesh));
    math::CurveDiscretization const rule(1.0, 8, 64);
    double const loss = 1 - inscribedShare(static_cast<double>(rule.numberOfCircleSegments(small))) *
                                inscribedShare(static_cast<double>(rule.numberOfCircleSegments(big + small)));
    double const volume = pi * small * small * (pi * big / 2);
    EXPECT_NEAR(geometry::signedVolume(d.mesh) / volume, 1.0, loss);
    auto const offTorus = [&](Vector3 const& p) { return std::abs(std::hypot(std::hypot(p[0], p[1]) - big, p[2]) - small); };
    for (Vector3 const& p : d.mesh.points) {
        ASSERT_LE(offTorus(p), 1e-6 * big);
    }
    // The seam (the tube's outer equator, where both circles start): its edges within the rule for its radius (at
    // least 64 pieces a turn, or 1 mm off), where a straight cut would stand 381 mm off.
    auto const onSeam = [&](Vector3 const& p) {
        return std::abs(p[2]) < 1e-6 * big && std::abs(std::hypot(p[0], p[1]) - (big + small)) < 1e-6 * big;
    };
    double const allowed = std::max(1.0, (big + small) * (1 - std::cos(pi / 64)));
    std::size_t seamEdges = 0;
    for (std::size_t face = 0; face < d.mesh.faceCount(); ++face) {
        std::span<std::uint32_t const> const loop = d.mesh.loop(face, 0);
        for (std::size_t k = 0; k < loop.size(); ++k) {
            Vector3 const& p = d.mesh.points[loop[k]];
            Vector3 const& q = d.mesh.points[loop[(k + 1) % loop.size()]];
            if (onSeam(p) && onSeam(q)) {
                ++seamEdges;
                ASSERT_LE(offTorus({(p[0] + q[0]) / 2, (p[1] + q[1]) / 2, (p[2] + q[2]) / 2}), allowed * (1 + 1e-6));
            }
        }
    }
    EXPECT_GE(seamEdges, 2 * 64 / 4);
    expectNormalsOffCore(d.model, big, small);
}

TEST(AdvancedBrep, ABSplineSurfaceClosedRoundItsSeamClosesWithPlanarCaps)
{
    // The side of a cylinder on one B-spline surface whose net closes (the file's UClosed and VClosed say .F.: only
    // the net is believed), bounded by a loop through a seam line used both ways or by the two circles alone; the
    // net closing round u or round v, its seam where the circles start or a third of a turn on (the face then
    // crosses the surface's seam inside its loops).
    double const r = 500;
    double const h = 1000;
    for (bool const seam : {true, false}) {
        for (bool const roundInV : {false, true}) {
            for (double const start : {0.0, 2 * pi / 3}) {
                SCOPED_TRACE(std::string(seam ? "with a seam" : "two circles") + (roundInV ? ", round in v" : "") +
                             ", net from " + number(start));
                AdvancedWriter w;
                // Round in u and up in v, Su × Sv points out; the other way round, in.
                int const surface = w.spline(closedCylinder(r, h, start, roundInV));
                Drawn const d = draw(w.text(cappedCylinder(w, r, h, seam, surface, !roundInV)));
                for (Diagnostic const& diagnostic : d.model.diagnostics) {
                    ADD_FAILURE() << diagnostic.toString();
                }
                EXPECT_TRUE(test::edgesPairUp(d.mesh));
                // The side's polygon is the circles' own: a prism on the chord rule's polygon at the least.
                auto const sides =
                    static_cast<double>(math::CurveDiscretization(1.0, 8, 64).numberOfCircleSegments(r));
                double const volume = pi * r * r * h;
                EXPECT_LE(geometry::signedVolume(d.mesh), volume * (1 + 1e-9));
                EXPECT_GE(geometry::signedVolume(d.mesh), volume * inscribedShare(sides) * (1 - 1e-9));
                double const exactArea = 2 * pi * r * h + 2 * pi * r * r;
                EXPECT_LE(area(d.mesh), exactArea * (1 + 1e-9));
                EXPECT_GE(area(d.mesh), exactArea * inscribedShare(sides) * (1 - 1e-9));
                for (Vector3 const& p : d.mesh.points) {
                    ASSERT_NEAR(std::hypot(p[0], p[1]), r, 1e-6 * r);
                }
                // The side's normals are the surface's, outward; the caps flat.
                for (FaceSetGeometry const& g : d.model.geometries) {
                    for (std::size_t i = 0; i < g.normals.size(); ++i) {
                        Vector3 const& p = g.coordinates[i];
                        Vector3 const& n = g.normals[i];
                        ASSERT_NEAR(n[2], 0.0, 1e-9);
                        ASSERT_NEAR((n[0] * p[0] + n[1] * p[1]) / std::hypot(p[0], p[1]), 1.0, 1e-6);
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace zet::ifc::test
namespace zet::ifc::test {
namespace {

TEST(AdvancedBrep, ABSplineSurfaceWrappedRoundWithUnclampedKnotsIsClosedToo)
{
    // A tube on a uniform cubic B-spline surface whose net wraps round (its first three rows repeated at the end,
    // knots not clamped: its first and last rows differ, its ends still meet), between its two end curves, capped.
    double const r = 500;
    double const h = 800;
    AdvancedWriter w;
    std::vector<Vector3> ring;
    for (int k = 0; k < 11; ++k) {
        double const a = (k % 8) * pi / 4;
        ring.push_back({std::round(r * std::cos(a) * 1e6) / 1e6, std::round(r * std::sin(a) * 1e6) / 1e6, 0});
    }
    Net n;
    n.uDegree = 3;
    n.vDegree = 1;
    for (Vector3 const& p : ring) {
        n.points.push_back({p, {p[0], p[1], h}});
        n.weights.push_back({1.0, 1.0});
    }
    for (int k = 0; k < 15; ++k) {
        n.uKnots.push_back(k);
        n.uMultiplicities.push_back(1);
    }
    n.vKnots = {0, 1};
    n.vMultiplicities = {2, 2};
    auto const end = [&](double z, Vector3& start) {
        std::vector<int> ids;
        for (Vector3 const& p : ring) {
            ids.push_back(w.point({p[0], p[1], z}));
        }
        start = {(ring[0][0] + 4 * ring[1][0] + ring[2][0]) / 6, (ring[0][1] + 4 * ring[1][1] + ring[2][1]) / 6, z};
        return AdvancedWriter::ref(w.add("IFCBSPLINECURVEWITHKNOTS(3,(" + AdvancedWriter::refs(ids) +
                                         "),.UNSPECIFIED.,.T.,.F.,(1,1,1,1,1,1,1,1,1,1,1,1,1,1,1),"
                                         "(0.,1.,2.,3.,4.,5.,6.,7.,8.,9.,10.,11.,12.,13.,14.),.UNSPECIFIED.)"));
    };
    Vector3 a{};
    Vector3 b{};
    std::string const lowCurve = end(0, a);
    std::string const highCurve = end(h, b);
    bool f = true;
    int const bottom = w.edge(a, a, {0, 0, 0}, lowCurve, f);
    int const top = w.edge(b, b, {0, 0, h}, highCurve, f);
    int const side = w.face({w.loop({w.oriented(bottom, true)}), w.loop({w.oriented(top, false)}, false)}, w.spline(n),
                            true);
    int const lower = w.face({w.loop({w.oriented(bottom, false)})},
                             w.add("IFCPLANE(" + AdvancedWriter::ref(w.placement({0, 0, 0})) + ")"), false);
    int const upper = w.face({w.loop({w.oriented(top, true)})},
                             w.add("IFCPLANE(" + AdvancedWriter::ref(w.placement({0, 0, h})) + ")"), true);
    Drawn const d = draw(w.text("IFCADVANCEDBREP(" +
                                AdvancedWriter::ref(w.add("IFCCLOSEDSHELL((" +
                                                          AdvancedWriter::refs({side, lower, upper}) + "))")) +
                                ")"));
    for (Diagnostic const& diagnostic : d.model.diagnostics) {
        ADD_FAILURE() << diagnostic.toString();
    }
    EXPECT_TRUE(test::edgesPairUp(d.mesh));
    // The side is ruled straight up: the solid is at most the prism on the end curve's polygon (its points at
    // height 0, round the axis in order), at least what the chord rule lets the side's triangles cut off it.
    std::vector<std::pair<double, Vector3>> base;
    for (Vector3 const& p : d.mesh.points) {
        if (p[2] == 0) {
            base.emplace_back(std::atan2(p[1], p[0]), p);
        }
    }
    std::sort(base.begin(), base.end(), [](auto const& x, auto const& y) { return x.first < y.first; });
    double polygon = 0;
    for (std::size_t i = 0; i < base.size(); ++i) {
        Vector3 const& p = base[i].second;
        Vector3 const& q = base[(i + 1) % base.size()].second;
        polygon += (p[0] * q[1] - q[0] * p[1]) / 2;
    }
    ASSERT_GT(base.size(), 8u);
    auto const sides = static_cast<double>(math::CurveDiscretization(1.0, 8, 64).numberOfCircleSegments(r));
    EXPECT_LE(geometry::signedVolume(d.mesh), polygon * h * (1 + 1e-9));
    EXPECT_GE(geometry::signedVolume(d.mesh), polygon * h * inscribedShare(sides));
}

} // namespace
} // namespace zet::ifc::test
namespace zet::ifc::test {
namespace {

// The most that the midpoints of the edges, and the centroids, of the triangles on a curved side stand off its exact
// surface (`off`: distance by formula), each over what the chord rule lets it: `rule`'s deviation, or for a longer
// edge the bulge of a chord turning by no more than a segment of the most segments a circle takes (for a triangle,
// that of its longest edge); triangles that `onCap` holds wholly flat are left out.
template <class Off, class OnCap>
std::array<double, 2> worstShareOfRule(geometry::Mesh const& mesh, math::CurveDiscretization const& rule, Off const& off,
                                       OnCap const& onCap)
{
    double const fine = std::tan(2 * pi / static_cast<double>(rule.maxSegments()) / 4) / 2;
    std::array<double, 2> worst{0, 0};
    for (std::size_t face = 0; face < mesh.faceCount(); ++face) {
        std::span<std::uint32_t const> const t = mesh.loop(face, 0);
        if (mesh.loopCount(face) != 1 || t.size() != 3) {
            continue;
        }
        std::array<Vector3, 3> const p{mesh.points[t[0]], mesh.points[t[1]], mesh.points[t[2]]};
        if (onCap(p)) {
            continue;
        }
        Vector3 centroid{0, 0, 0};
        double longest = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            Vector3 const& a = p[k];
            Vector3 const& b = p[(k + 1) % 3];
            double const length = std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
            longest = std::max(longest, length);
            double const allowed = std::max(rule.maxChordDeviation(), fine * length);
            worst[0] = std::max(worst[0], off(Vector3{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2}) / allowed);
            for (std::size_t i = 0; i < 3; ++i) {
                centroid[i] += a[i] / 3;
            }
        }
        worst[1] = std::max(worst[1], off(centroid) / std::max(rule.maxChordDeviation(), fine * longest));
    }
    return worst;
}

TEST(AdvancedBrep, TrianglesOfBSplineTubesFollowTheSurfaceWithinTheChordRule)
{
    // Inside the face, not only along its bounds: an edge along a tube whose normal hardly turns across it (the
    // crest of a torus) still stands off the surface where the surface curves away below its middle.
    math::CurveDiscretization const rule(1.0, 8, 64);
    struct Case {
        char const* name;
        std::string (*brep)(AdvancedWriter&);
        double (*off)(Vector3 const&);
        bool (*onCap)(std::array<Vector3, 3> const&);
    };
    static constexpr double big = 1000;
    static constexpr double small = 300;
    static constexpr double r = 500;
    static constexpr double h = 1000;
    Case const cases[] = {
        {"quarter torus tube", [](AdvancedWriter& w) { return torusTube(w, big, small); },
         [](Vector3 const& p) { return std::abs(std::hypot(std::hypot(p[0], p[1]) - big, p[2]) - small); },
         [](std::array<Vector3, 3> const& t) {
             auto const all = [&](std::size_t axis) {
                 return std::all_of(t.begin(), t.end(), [&](Vector3 const& p) { return std::abs(p[axis]) < 1e-6; });
             };
             return all(0) || all(1);
         },
        },
        {"cylinder", [](AdvancedWriter& w) {
             return cappedCylinder(w, r, h, false, w.spline(closedCylinder(r, h, 0, false)), true);
         },
         [](Vector3 const& p) { return std::abs(std::hypot(p[0], p[1]) - r); },
         [](std::array<Vector3, 3> const& t) { return t[0][2] == t[1][2] && t[1][2] == t[2][2]; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        AdvancedWriter w;
        Drawn const d = draw(w.text(c.brep(w)));
        ASSERT_GT(d.mesh.faceCount(), 0u);
        std::array<double, 2> const worst = worstShareOfRule(d.mesh, rule, c.off, c.onCap);
        EXPECT_LE(worst[0], 1 + 1e-6);
        // Where the surface curves both ways a triangle's middle sags below its edges': on a quadric by at most
        // a third more than its edges' middles (the sum of the three edges' sags × 4 / 9).
        EXPECT_LE(worst[1], 4.0 / 3.0 * (1 + 1e-6));
    }
}

} // namespace
} // namespace zet::ifc::test
