#include <gtest/gtest.h>

#include "GeometryTestSupport.h"
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"
#include "Ifc/Geometry/MeshTopologyPrivate.h"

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
