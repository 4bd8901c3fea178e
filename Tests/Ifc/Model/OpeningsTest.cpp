#include <gtest/gtest.h>

#include "Geometry/GeometryTestSupport.h"
#include "Ifc/Geometry/Boolean/MeshBooleanPrivate.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace zet::ifc::test {
namespace {

using Box = std::array<double, 6>; // x0, y0, z0, x1, y1, z1

std::string real(double v)
{
    return std::to_string(v);
}

/// The extruded box `b` as item #id (uses ids id .. id + 6).
std::string box(int id, Box const& b)
{
    auto const ref = [&](int k) { return "#" + std::to_string(id + k); };
    return ref(0) + "=IFCEXTRUDEDAREASOLID(" + ref(1) + "," + ref(4) + "," + ref(6) + "," + real(b[5] - b[2]) + ");\n" +
           ref(1) + "=IFCRECTANGLEPROFILEDEF(.AREA.,$," + ref(2) + "," + real(b[3] - b[0]) + "," + real(b[4] - b[1]) +
           ");\n" + ref(2) + "=IFCAXIS2PLACEMENT2D(" + ref(3) + ",$);\n" + ref(3) + "=IFCCARTESIANPOINT((" +
           real((b[0] + b[3]) / 2) + "," + real((b[1] + b[4]) / 2) + "));\n" + ref(4) + "=IFCAXIS2PLACEMENT3D(" +
           ref(5) + ",$,$);\n" + ref(5) + "=IFCCARTESIANPOINT((0.,0.," + real(b[2]) + "));\n" + ref(6) +
           "=IFCDIRECTION((0.,0.,1.));\n";
}

/// An element #id of `type` placed by #placement whose body is item #item (uses ids id .. id + 2).
std::string element(int id, std::string_view type, int placement, int item)
{
    std::string const i = std::to_string(id);
    return "#" + std::to_string(id + 1) + "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#" + std::to_string(item) +
           "));\n#" + std::to_string(id + 2) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" + std::to_string(id + 1) + "));\n#" +
           i + "=" + std::string(type) + "('" + "0000000000000000000" + i.substr(0, 3) + "',$,'e" + i + "',$,$,#" +
           std::to_string(placement) + ",#" + std::to_string(id + 2) + ",$,$);\n";
}

/// Opening #id (placed by #41, relative to the wall's #40) with body item #item, voiding the wall #10.
std::string opening(int id, int item)
{
    return element(id, "IFCOPENINGELEMENT", 41, item) + "#" + std::to_string(id + 3) +
           "=IFCRELVOIDSELEMENT('2Ab0000000000000000" + std::to_string(id).substr(0, 3) + "',$,$,$,#10,#" +
           std::to_string(id) + ");\n";
}

// The wall #10: x ∈ [0, 4000], y ∈ [0, 200], z ∈ [0, 3000] in its placement #40, which turns it a quarter about z
// and moves it; its openings are placed by #41, 500 along the wall's x from the wall's placement, so that an opening
// lands where the wall expects it only when both placements are applied.
constexpr double wallVolume = 4000. * 200. * 3000.;
std::string const wall = element(10, "IFCWALL", 40, 20) + box(20, {0, 0, 0, 4000, 200, 3000}) +
                         "#40=IFCLOCALPLACEMENT(#90,#42);\n#42=IFCAXIS2PLACEMENT3D(#43,#44,#45);\n"
                         "#43=IFCCARTESIANPOINT((1000.,2000.,0.));\n#44=IFCDIRECTION((0.,0.,1.));\n"
                         "#45=IFCDIRECTION((0.,1.,0.));\n"
                         "#41=IFCLOCALPLACEMENT(#40,#46);\n#46=IFCAXIS2PLACEMENT3D(#47,$,$);\n"
                         "#47=IFCCARTESIANPOINT((500.,0.,0.));\n";

/// The opening box `b` given in the wall's coordinates, as opening-local coordinates (less #41's offset).
Box local(Box b)
{
    b[0] -= 500;
    b[3] -= 500;
    return b;
}

Product const* productOf(TessellatedModel const& model, std::uint64_t id)
{
    for (Product const& p : model.products) {
        if (p.entityId == id) {
            return &p;
        }
    }
    return nullptr;
}

std::size_t faceCount(TessellatedModel const& model)
{
    std::size_t n = 0;
    for (Product const& p : model.products) {
        for (GeometryItem const& item : p.items) {
            n += model.geometries[item.geometry].faces.faceCount();
        }
    }
    return n;
}

class Openings : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!geometry::booleansAvailable()) {
            GTEST_SKIP() << "ZetIfc is built without a mesh boolean library";
        }
    }
};

TEST_F(Openings, WallVolumeLosesWhatItsOpeningsTakeAndStaysAClosedFlatSolid)
{
    struct Case {
        char const* name;
        std::vector<Box> openings; // in the wall's coordinates
        double removed;            // by formula
        std::size_t faces;         // of the cut wall, coplanar pieces merged; 0: not checked
    };
    double const window = 1000. * 200. * 1200.;
    std::vector<Case> const cases{
        {"window through the wall", {{1000, -100, 900, 2000, 300, 2100}}, window, 10},
        {"window flush with both faces", {{1000, 0, 900, 2000, 200, 2100}}, window, 10},
        {"niche half through", {{1000, 100, 900, 2000, 300, 2100}}, 1000. * 100. * 1200., 11},
        {"past the wall's end", {{3500, -100, 900, 4500, 300, 2100}}, 500. * 200. * 1200., 0},
        {"missing the wall", {{5000, -100, 900, 6000, 300, 2100}}, 0, 6},
        {"two overlapping",
         {{1000, -100, 900, 2000, 300, 2100}, {1500, -100, 900, 2500, 300, 2100}},
         1500. * 200. * 1200.,
         10},
        {"two apart",
         {{200, -100, 900, 1200, 300, 2100}, {2000, -100, 0, 3000, 300, 2100}},
         window + window * 2100 / 1200,
         0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string data = wall;
        for (std::size_t k = 0; k < c.openings.size(); ++k) {
            int const id = 100 + 20 * static_cast<int>(k);
            data += opening(id, id + 10) + box(id + 10, local(c.openings[k]));
        }
        TessellatedModel const model = extract(data);
        ASSERT_EQ(model.products.size(), 1u) << "only the wall is drawn, not its openings";
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics.front().toString();
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_NEAR(geometry::signedVolume(mesh), wallVolume - c.removed, wallVolume * 1e-9);
        for (GeometryItem const& item : model.products[0].items) {
            EXPECT_FALSE(model.geometries[item.geometry].smooth) << "flat faces are sharp";
            EXPECT_EQ(item.styleSource, StyleSource::classColour) << "styled as the wall it is";
        }
        if (c.faces != 0) {
            EXPECT_EQ(faceCount(model), c.faces);
        }
    }
}

TEST_F(Openings, TheClassFiltersChooseWhatIsDrawnNeverWhatIsCut)
{
    // Whether openings are left out (the default), drawn, or everything but walls is, the wall loses the window.
    std::string const data = wall + opening(100, 110) + box(110, local({1000, -100, 900, 2000, 300, 2100}));
    double const cut = wallVolume - 1000. * 200. * 1200.;
    struct Case {
        char const* what;
        std::vector<std::string> included;
        std::vector<std::string> excluded;
        std::size_t products;
    };
    for (Case const& c : {Case{"only walls", {"IfcWall"}, {}, 1}, Case{"openings drawn too", {}, {}, 2}}) {
        SCOPED_TRACE(c.what);
        ExtractOptions options;
        options.includedClasses = c.included;
        options.excludedClasses = c.excluded;
        TessellatedModel const model = extract(data, options);
        ASSERT_EQ(model.products.size(), c.products);
        Product const* const cutWall = productOf(model, 10);
        ASSERT_NE(cutWall, nullptr);
        EXPECT_NEAR(geometry::signedVolume(placedMesh(model, cutWall->items)), cut, wallVolume * 1e-9);
    }
}

TEST_F(Openings, ARefusedOpeningIsReportedWithItsElementAndTheOthersAreStillCut)
{
    // #100: a good window. #120: a box whose face set leaves out its top, so it bounds no solid.
    std::string const data = wall + opening(100, 110) + box(110, local({1000, -100, 900, 2000, 300, 2100})) +
                             element(120, "IFCOPENINGELEMENT", 41, 130) +
                             "#123=IFCRELVOIDSELEMENT('2Ab0000000000000000ope',$,$,$,#10,#120);\n"
                             "#130=IFCPOLYGONALFACESET(#131,.F.,(#132,#133,#134,#135,#136),$);\n"
                             "#131=IFCCARTESIANPOINTLIST3D(((2500.,-100.,900.),(3000.,-100.,900.),(3000.,300.,900.),"
                             "(2500.,300.,900.),(2500.,-100.,2100.),(3000.,-100.,2100.),(3000.,300.,2100.),"
                             "(2500.,300.,2100.)));\n"
                             "#132=IFCINDEXEDPOLYGONALFACE((1,4,3,2));\n#133=IFCINDEXEDPOLYGONALFACE((1,2,6,5));\n"
                             "#134=IFCINDEXEDPOLYGONALFACE((2,3,7,6));\n#135=IFCINDEXEDPOLYGONALFACE((3,4,8,7));\n"
                             "#136=IFCINDEXEDPOLYGONALFACE((4,1,5,8));\n";
    TessellatedModel const model = extract(data);
    ASSERT_EQ(model.products.size(), 1u);
    EXPECT_NEAR(geometry::signedVolume(placedMesh(model)), wallVolume - 1000. * 200. * 1200., wallVolume * 1e-9);
    EXPECT_TRUE(hasDiagnostic(model, 10, "#120"));
    EXPECT_TRUE(hasDiagnostic(model, 10, "not closed"));
    EXPECT_FALSE(hasDiagnostic(model, 10, "#100"));
}

TEST_F(Openings, OpeningsThatOnlyShareAnEdgeAreCutOneByOneAsFarAsTheSolidStaysManifold)
{
    // #100 and #120 meet along the line x = 2000, z = 2100 across the wall: their union is no manifold solid, nor is
    // the wall less both, so the first is cut and the second reported.
    std::string const data = wall + opening(100, 110) + box(110, local({1000, -100, 900, 2000, 300, 2100})) +
                             opening(120, 130) + box(130, local({2000, -100, 2100, 3000, 300, 2700}));
    TessellatedModel const model = extract(data);
    ASSERT_EQ(model.products.size(), 1u);
    geometry::Mesh const mesh = placedMesh(model);
    EXPECT_TRUE(mesh.closed);
    EXPECT_NEAR(geometry::signedVolume(mesh), wallVolume - 1000. * 200. * 1200., wallVolume * 1e-9);
    EXPECT_TRUE(hasDiagnostic(model, 10, "#120")) << (model.diagnostics.empty() ? "" : model.diagnostics[0].toString());
    EXPECT_FALSE(hasDiagnostic(model, 10, "#100"));
}

TEST_F(Openings, AWindowThatFillsTheOpeningIsDrawnAndAnUnvoidedInstanceKeepsItsSharedRecords)
{
    // Two walls map one representation; only #10 is voided. The window #200 fills the opening.
    std::string const data = "#10=IFCWALL('0000000000000000000010',$,'voided',$,$,#40,#12,$,$);\n"
                             "#11=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#13));\n#12="
                             "IFCPRODUCTDEFINITIONSHAPE($,$,(#11));\n"
                             "#13=IFCMAPPEDITEM(#14,#15);\n#14=IFCREPRESENTATIONMAP(#91,#16);\n"
                             "#15=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
                             "#16=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n" +
                             box(20, {0, 0, 0, 4000, 200, 3000}) +
                             "#30=IFCWALL('0000000000000000000030',$,'plain',$,$,#90,#31,$,$);\n"
                             "#31=IFCPRODUCTDEFINITIONSHAPE($,$,(#11));\n" +
                             wall.substr(wall.find("#40=")) + opening(100, 110) +
                             box(110, local({1000, -100, 900, 2000, 300, 2100})) + element(200, "IFCWINDOW", 41, 210) +
                             box(210, local({1000, 80, 900, 2000, 120, 2100})) +
                             "#204=IFCRELFILLSELEMENT('2Ab0000000000000000fil',$,$,$,#100,#200);\n";
    TessellatedModel const model = extract(data);
    ASSERT_EQ(model.products.size(), 3u);
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics.front().toString();
    auto const volumeOf = [&](std::uint64_t id) {
        TessellatedModel one = model;
        one.products = {*productOf(model, id)};
        return geometry::signedVolume(placedMesh(one));
    };
    EXPECT_NEAR(volumeOf(10), wallVolume - 1000. * 200. * 1200., 1e-3);
    EXPECT_NEAR(volumeOf(30), wallVolume, 1e-3);
    EXPECT_NEAR(volumeOf(200), 1000. * 40. * 1200., 1e-3);
    // The plain wall uses the mapped box's records; the voided one has its own.
    Product const& plain = *productOf(model, 30);
    Product const& voided = *productOf(model, 10);
    ASSERT_FALSE(plain.items.empty());
    for (GeometryItem const& item : voided.items) {
        for (GeometryItem const& shared : plain.items) {
            EXPECT_NE(item.geometry, shared.geometry);
        }
    }
    EXPECT_EQ(model.geometries[plain.items[0].geometry].entityId, 20u);
}

TEST_F(Openings, TheResultDoesNotDependOnTheNumberOfThreads)
{
    // Walls side by side, each with openings of its own size, all cut at once.
    std::string data;
    int id = 1000;
    for (int w = 0; w < 24; ++w) {
        int const wallId = id;
        int const placement = id + 3;
        data += element(wallId, "IFCWALL", placement, id + 10) + box(id + 10, {0, 0, 0, 4000, 200, 3000}) + "#" +
                std::to_string(placement) + "=IFCLOCALPLACEMENT(#90,#" + std::to_string(placement + 1) + ");\n#" +
                std::to_string(placement + 1) + "=IFCAXIS2PLACEMENT3D(#" + std::to_string(placement + 2) + ",$,$);\n#" +
                std::to_string(placement + 2) + "=IFCCARTESIANPOINT((0.," + real(w * 1000.) + ",0.));\n";
        id += 20;
        for (int k = 0; k < 3; ++k) {
            double const x = 300. + k * 1200.;
            data += element(id, "IFCOPENINGELEMENT", placement, id + 10) + "#" + std::to_string(id + 3) +
                    "=IFCRELVOIDSELEMENT('2Ab0000000000000000" + std::to_string(id).substr(0, 3) + "',$,$,$,#" +
                    std::to_string(wallId) + ",#" + std::to_string(id) + ");\n" +
                    box(id + 10, {x, -10, 500. + w * 10, x + 800 + w, 210, 2000});
            id += 20;
        }
    }
    ExtractOptions one;
    one.threads = 1;
    ExtractOptions many;
    many.threads = 8;
    TessellatedModel const a = extract(data, one);
    TessellatedModel const b = extract(data, many);
    ASSERT_EQ(a.products.size(), 24u);
    ASSERT_EQ(a.geometries.size(), b.geometries.size());
    for (std::size_t g = 0; g < a.geometries.size(); ++g) {
        EXPECT_EQ(a.geometries[g].coordinates, b.geometries[g].coordinates);
        EXPECT_EQ(a.geometries[g].faces.indices, b.geometries[g].faces.indices);
    }
    for (std::size_t p = 0; p < a.products.size(); ++p) {
        ASSERT_EQ(a.products[p].items.size(), b.products[p].items.size());
        EXPECT_EQ(a.products[p].items[0].geometry, b.products[p].items[0].geometry);
    }
}

TEST_F(Openings, BooleanResultsOfSolidsFollowTheirOperator)
{
    // Two blocks overlapping in a 1000 × 1000 × 1000 cube: 2000 × 1000 × 1000 each.
    struct Case {
        char const* op;
        double volume;
    };
    double const block = 2e9;
    double const common = 1e9;
    for (Case const c :
         {Case{"DIFFERENCE", block - common}, Case{"UNION", 2 * block - common}, Case{"INTERSECTION", common}}) {
        SCOPED_TRACE(c.op);
        TessellatedModel const model =
            extract(element(10, "IFCBUILDINGELEMENTPROXY", 90, 20) + "#20=IFCBOOLEANRESULT(." + c.op + ".,#30,#40);\n" +
                    box(30, {0, 0, 0, 2000, 1000, 1000}) + box(40, {1000, 0, 0, 3000, 1000, 1000}));
        ASSERT_EQ(model.products.size(), 1u);
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics.front().toString();
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_NEAR(geometry::signedVolume(mesh), c.volume, c.volume * 1e-9);
    }
}

TEST(OpeningsNotCut, TheWallIsDrawnWholeAndReportedWhenNoBooleanLibraryIsBuiltIn)
{
    std::string const data = wall + opening(100, 110) + box(110, local({1000, -100, 900, 2000, 300, 2100}));
    ExtractOptions uncut;
    uncut.cutOpenings = false;
    TessellatedModel const asked = extract(data, uncut);
    ASSERT_EQ(asked.products.size(), 1u);
    EXPECT_NEAR(geometry::signedVolume(placedMesh(asked)), wallVolume, wallVolume * 1e-9);
    EXPECT_TRUE(asked.diagnostics.empty());
    if (!geometry::booleansAvailable()) {
        TessellatedModel const model = extract(data);
        ASSERT_EQ(model.products.size(), 1u);
        EXPECT_NEAR(geometry::signedVolume(placedMesh(model)), wallVolume, wallVolume * 1e-9);
        EXPECT_TRUE(hasDiagnostic(model, 10, "#100"));
        EXPECT_TRUE(hasDiagnostic(model, 10, "uncut"));
    }
}

TEST_F(Openings, TheSampleSlabLosesItsRoundHoleAndItsRecess)
{
    std::filesystem::path const file = std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry/slab-openings.ifc";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "no sample file " << file;
    }
    // Curves cut fine enough that the formula's arcs hold to about 1.4e-6 of the volume (4096 chords a turn); the
    // round hole is 1.3e-3 of it and the recess 2e-2, so 1e-5 tells each one.
    ExtractOptions options;
    options.geometry.discretization = math::CurveDiscretization::fixed(4096);
    TessellatedModel const model = readTessellatedModel(file, {}, options);
    if (model.products.empty() && (hasDiagnostic(model, 309, "") || hasDiagnostic(model, 318, ""))) {
        GTEST_SKIP() << "the slab's profiles (an indexed poly curve with arcs, a circle) are not read yet";
    }
    ASSERT_EQ(model.products.size(), 1u) << "the slab, not its openings";
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics.front().toString();
    // The slab: the rectangle 1000 × 4000 with, on either long side, the segment of a circle through three of the
    // profile's points ((1000, 0), (1400, 2000), (1000, 4000): centre (-3800, 2000), radius 5200), 200 thick. Less
    // the circle of radius 50 through all of it and the recess 1000 × 500 × 50 at its top.
    double const radius = 5200;
    double const half = std::asin(2000 / radius);
    double const segment = radius * radius * (2 * half - std::sin(2 * half)) / 2;
    double const slab = (1000. * 4000. + 2 * segment) * 200;
    double const expected = slab - std::numbers::pi * 50 * 50 * 200 - 1000. * 500. * 50.;
    geometry::Mesh const mesh = placedMesh(model);
    EXPECT_TRUE(mesh.closed);
    EXPECT_NEAR(geometry::signedVolume(mesh), expected, slab * 1e-5);
}

} // namespace
} // namespace zet::ifc::test
