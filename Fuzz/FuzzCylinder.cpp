// generateNonCappedCylinder with bounded segment counts (fixed up to 4096, the default chord rule, a
// chord rule with bounds up to 4096), then transform (which runs the installed transformer),
// tessellation and normals of the result.
//
// Checks: 2n vertices, normals and texture coordinates, n quadrilaterals numbered as the generator
// says, the transformer installed; the reports for a zero axis and a zero radius exactly when they
// apply; for moderate input (every real within 1e100) unit normals and finite coordinates, for tame input
// also every vertex at distance |radius| from the axis line, the bottom ring at origin and the top ring
// at origin + axis. Transform keeps the texture coordinates one per vertex; tessellation splits each
// quadrilateral into two triangles without GLU.

#include "FuzzSupport.h"

#include "Core/Math/CurveDiscretization.h"
#include "Generate/Draw/DrawHelperFunctions.h"
#include "Generate/Draw/Tesselator.h"

namespace zet::fuzz {
namespace {

using generate::draw::PolygonalFaceSetOpenGL;
using math::CurveDiscretization;
using math::_3d::Point;
using math::_3d::Vector;

constexpr char const* kGenerator = "zet::generate::draw::generateNonCappedCylinder";
constexpr std::size_t kMaxSegments = 4096;

struct Case {
    bool tame = true;
    bool moderate = true; ///< every real within kModerate; set after decoding, not part of the bytes
    bool reports = true;
    Tolerances tolerances;
    double radius = 1;
    Vector axis{0, 0, 1};
    Point origin;
    std::uint8_t rule = 0;     ///< 0 fixed, 1 default, 2 chord rule with bounds
    std::size_t segments = 8;  ///< fixed count, or the lower bound of the chord rule
    std::size_t maxSegments = 8;
    double deviation = 1.0 / 128; ///< a chord deviation on the tame lattice
    std::vector<MatrixSpec> transforms;
    bool tessellate = true;
    bool normals = true;
};

template <typename Archive>
void visit(Archive& a, Case& c)
{
    a.flag(c.tame);
    a.setTame(c.tame);
    a.flag(c.reports);
    tolerances(a, c.tolerances);
    a.real(c.radius);
    vector(a, c.axis);
    point(a, c.origin);
    a.byte(c.rule);
    a.count(c.segments, kMaxSegments);
    a.count(c.maxSegments, kMaxSegments);
    a.real(c.deviation);
    list(a, c.transforms, 2, [&](MatrixSpec& m) { matrix(a, m); });
    a.flag(c.tessellate);
    a.flag(c.normals);
}

CurveDiscretization discretization(Case const& c)
{
    switch (c.rule % 3) {
    case 1: return {};
    case 2: return {c.deviation, c.segments, c.maxSegments};
    default: return CurveDiscretization::fixed(c.segments);
    }
}

std::size_t countOf(std::vector<Report> const& reports, std::string_view message)
{
    return static_cast<std::size_t>(
        std::count_if(reports.begin(), reports.end(), [&](Report const& r) { return r.message == message; }));
}

void checkShape(PolygonalFaceSetOpenGL const& s, std::uint32_t n)
{
    ZET_FUZZ_CHECK(s.vertices.size() == 2 * std::size_t{n});
    ZET_FUZZ_CHECK(s.normals.size() == 2 * std::size_t{n});
    ZET_FUZZ_CHECK(s.texCoords && s.texCoords->size() == 2 * std::size_t{n});
    ZET_FUZZ_CHECK(s.faces.size() == n);
    for (std::uint32_t j = 0; j < n; ++j) {
        std::vector<std::uint32_t> const expected{j, j + n, (j + 1) % n + n, (j + 1) % n};
        ZET_FUZZ_CHECK(s.faces[j].outerLoop == expected && s.faces[j].innerLoops.empty());
    }
    ZET_FUZZ_CHECK(!s.sharpEdges && s.texCoordsTransformer.has_value());
    PolygonalFaceSetOpenGL const fresh;
    ZET_FUZZ_CHECK(sameBits(s.referenceAxes, fresh.referenceAxes));
}

// Finite input: unit normals (a zero radius included) and finite texture coordinates.
void checkFinite(PolygonalFaceSetOpenGL const& s)
{
    for (auto const& v : s.normals) {
        ZET_FUZZ_CHECK(std::abs(v.length() - 1.0) <= 1e-9);
    }
    ZET_FUZZ_CHECK(allFinite(*s.texCoords));
}

// Model-sized input: every vertex on the mantle between origin and origin + axis.
void checkGeometry(Case const& c, PolygonalFaceSetOpenGL const& s, std::uint32_t n)
{
    double const h = c.axis.length();
    double const lengthTolerance = math::Epsilon::current().length;
    // The upright shortcut builds straight up for an axis whose horizontal part is within the length
    // tolerance; with a coarse tolerance such a tube leans off the axis line by design.
    bool const leaning = std::abs(c.axis.x) <= lengthTolerance && std::abs(c.axis.y) <= lengthTolerance &&
                         (c.axis.x != 0.0 || c.axis.y != 0.0);
    if (!(h > 1e-3) || !(h > lengthTolerance) || leaning) {
        return;
    }
    Vector const u{c.axis.x / h, c.axis.y / h, c.axis.z / h};
    double const scale = 1.0 + std::abs(c.radius) + h + std::abs(c.origin.x) + std::abs(c.origin.y) +
                         std::abs(c.origin.z);
    double const tolerance = 1e-9 * scale;
    for (std::size_t i = 0; i < s.vertices.size(); ++i) {
        Point const& p = s.vertices[i];
        ZET_FUZZ_CHECK(finite(p));
        Vector const d{p.x - c.origin.x, p.y - c.origin.y, p.z - c.origin.z};
        double const along = d.dot(u);
        double const expectedAlong = i < n ? 0.0 : h;
        ZET_FUZZ_CHECK(std::abs(along - expectedAlong) <= tolerance);
        ZET_FUZZ_CHECK(std::abs(d.cross(u).length() - std::abs(c.radius)) <= tolerance);
    }
}

void run(Case const& c)
{
    ToleranceScope const scope(c.tolerances);
    auto& log = ReportLog::begin(c.reports);
    CurveDiscretization const policy = discretization(c);
    std::uint64_t const segments = policy.numberOfCircleSegments(c.radius);
    ZET_FUZZ_CHECK(segments <= kMaxSegments);
    auto const n = static_cast<std::uint32_t>(segments);

    PolygonalFaceSetOpenGL s = generate::draw::generateNonCappedCylinder(c.radius, c.axis, policy, c.origin);
    checkShape(s, n);
    if (c.reports) {
        double const tolerance = math::Epsilon::current().length;
        bool const zeroAxis = !(c.axis.length() > tolerance);
        bool const zeroRadius = !(std::abs(c.radius) > tolerance);
        ZET_FUZZ_CHECK(countOf(log.reports, "Scaled axis needs to be non-zero") == (zeroAxis ? 1U : 0U));
        ZET_FUZZ_CHECK(countOf(log.reports, "Radius needs to be non-zero") == (zeroRadius ? 1U : 0U));
        ZET_FUZZ_CHECK(log.countFrom(kGenerator) == (zeroAxis ? 1U : 0U) + (zeroRadius ? 1U : 0U));
    }
    if (c.moderate) {
        checkFinite(s);
    }
    if (c.tame) {
        checkGeometry(c, s, n);
    }

    for (auto const& transformCase : c.transforms) {
        s.transform(transformCase.matrix());
        ZET_FUZZ_CHECK(s.vertices.size() == 2 * std::size_t{n} && s.normals.size() == 2 * std::size_t{n});
        ZET_FUZZ_CHECK(s.texCoords && s.texCoords->size() == 2 * std::size_t{n});
        if (c.moderate) {
            ZET_FUZZ_CHECK(allFinite(*s.texCoords));
        }
    }

    if (c.tessellate) {
        generate::draw::Tesselator tesselator;
        auto const result = tesselator.tesselate(s);
        ZET_FUZZ_CHECK(result.has_value());
        checkTriangulated(*result);
        ZET_FUZZ_CHECK(result->triangles.size() == 2 * std::size_t{n});
        ZET_FUZZ_CHECK(result->vertexData.vertices.size() == s.vertices.size());
    }
    if (c.normals) {
        PolygonalFaceSetOpenGL copy = s;
        copy.sharpEdges = (c.rule & 4U) != 0;
        generate::draw::calculateNormals(copy);
        checkPolygonal(copy);
        ZET_FUZZ_CHECK(copy.normals.size() == copy.vertices.size());
    }
}

} // namespace

std::vector<std::vector<std::uint8_t>> seeds()
{
    std::vector<std::vector<std::uint8_t>> out;
    Case upright;
    upright.axis = {0, 0, 2};
    upright.segments = 4;
    out.push_back(encode(upright));
    Case placed;
    placed.radius = 0.5;
    placed.axis = {0, 3, 0};
    placed.origin = {5, 5, 0};
    placed.rule = 1;
    placed.transforms = {MatrixSpec{1, {2, 2, 3, 1, 0, 0}}, MatrixSpec{1, {-1, 1, 1, 0, 0, 0}}};
    out.push_back(encode(placed));
    Case down;
    down.radius = -2;
    down.axis = {0, 0, -4};
    down.segments = 3;
    down.rule = 2 | 4;
    down.maxSegments = 64;
    out.push_back(encode(down));
    Case degenerate;
    degenerate.radius = 0;
    degenerate.axis = {0, 0, 0};
    degenerate.segments = 1;
    out.push_back(encode(degenerate));
    Case wild;
    wild.tame = false;
    wild.radius = std::numeric_limits<double>::quiet_NaN();
    wild.axis = {1e300, std::numeric_limits<double>::infinity(), 1e-300};
    wild.segments = 4096;
    out.push_back(encode(wild));
    return out;
}

} // namespace zet::fuzz

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    zet::fuzz::FuzzInput in(data, size);
    zet::fuzz::Case c;
    visit(in, c);
    c.moderate = in.largestMagnitude() <= zet::fuzz::kModerate;
    zet::fuzz::run(c);
    return 0;
}
