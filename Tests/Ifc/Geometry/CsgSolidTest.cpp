#include <gtest/gtest.h>

#include "GeometryTestSupport.h"

#include <cmath>
#include <numbers>

namespace zet::ifc::test {
namespace {

constexpr double pi = std::numbers::pi;

// A proxy at #90 whose body is the CSG solid #20 of the primitive #21, whose Position #22 takes its z to world x,
// its x to world y and its y to world z, at (1000, 2000, 3000): local (x, y, z) lands on (1000 + z, 2000 + x,
// 3000 + y).
std::string csgSolidOf(std::string_view primitive)
{
    return "#10=IFCSHAPEREPRESENTATION($,'Body','CSG',(#20));\n"
           "#11=IFCPRODUCTDEFINITIONSHAPE($,$,(#10));\n"
           "#12=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy',$,$,#90,#11,$,$);\n"
           "#20=IFCCSGSOLID(#21);\n#21=" +
           std::string(primitive) +
           ";\n#22=IFCAXIS2PLACEMENT3D(#23,#24,#25);\n#23=IFCCARTESIANPOINT((1000.,2000.,3000.));\n"
           "#24=IFCDIRECTION((1.,0.,0.));\n#25=IFCDIRECTION((0.,1.,0.));\n";
}

// The area of a regular n-gon inscribed in a circle of radius r.
double inscribed(double r, double n)
{
    return 0.5 * n * r * r * std::sin(2 * pi / n);
}

TEST(CsgSolid, PrimitivesHaveTheirVolumeAndExtentClosedAndOutward)
{
    // 32 segments per circle: round volumes are those of the inscribed polygons (the sphere's within the bound of
    // its coarsest facets); rounds reach their radius at the quarter turns, so extents are exact.
    struct Case {
        char const* primitive;
        double volume;
        double tolerance; // relative
        Vector3 low;
        Vector3 high;
        std::size_t flatFaces; // caps and plane sides; round sides are smooth
    };
    double const n = 32;
    for (Case const& c : {
             Case{"IFCBLOCK(#22,100.,200.,300.)", 100. * 200. * 300., 1e-12, {1000, 2000, 3000}, {1300, 2100, 3200}, 6},
             Case{"IFCRECTANGULARPYRAMID(#22,100.,200.,300.)",
                  100. * 200. * 300. / 3,
                  1e-12,
                  {1000, 2000, 3000},
                  {1300, 2100, 3200},
                  5},
             Case{"IFCRIGHTCIRCULARCYLINDER(#22,300.,100.)",
                  inscribed(100, n) * 300,
                  1e-12,
                  {1000, 1900, 2900},
                  {1300, 2100, 3100},
                  2},
             Case{"IFCRIGHTCIRCULARCONE(#22,300.,100.)",
                  inscribed(100, n) * 300 / 3,
                  1e-12,
                  {1000, 1900, 2900},
                  {1300, 2100, 3100},
                  1},
             Case{"IFCSPHERE(#22,100.)",
                  4. / 3 * pi * 1e6,
                  2 * (pi / n) * (pi / n),
                  {900, 1900, 2900},
                  {1100, 2100, 3100},
                  0},
         }) {
        SCOPED_TRACE(c.primitive);
        ExtractOptions options;
        options.geometry.discretization = math::CurveDiscretization::fixed(32);
        TessellatedModel const model = extract(csgSolidOf(c.primitive), options);
        ASSERT_EQ(model.products.size(), 1u);
        geometry::Mesh const mesh = placedMesh(model);
        EXPECT_TRUE(mesh.closed);
        EXPECT_TRUE(edgesPairUp(mesh));
        double const volume = geometry::signedVolume(mesh);
        EXPECT_NEAR(volume, c.volume, c.volume * c.tolerance);
        EXPECT_LE(volume, c.volume * (1 + 1e-12)); // inscribed: never more than the solid
        auto const [low, high] = extentOf(mesh);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(low[k], c.low[k], 1e-9);
            EXPECT_NEAR(high[k], c.high[k], 1e-9);
        }
        EXPECT_EQ(flatFaceCount(model), c.flatFaces);
    }
}

TEST(CsgSolid, ReportsUnusablePrimitivesAndRootsByTheirIds)
{
    struct Case {
        char const* primitive;
        std::uint64_t entity;
        char const* message;
    };
    for (Case const& c : {
             Case{"IFCBLOCK(#22,100.,0.,300.)", 21, "YLength is not a positive length"},
             Case{"IFCSPHERE(#22,-1.)", 21, "Radius is not a positive length"},
             Case{"IFCRIGHTCIRCULARCONE(#22,300.,$)", 21, "BottomRadius"},
             Case{"IFCCARTESIANPOINT((0.,0.,0.))", 21, "cannot be read here"},
             Case{"IFCBLOCK(#26,1.7E308,1.,1.);#26=IFCAXIS2PLACEMENT3D(#27,$,$);#27=IFCCARTESIANPOINT((1.7E308,0.,0.))",
                  20, "not finite"},
         }) {
        SCOPED_TRACE(c.primitive);
        TessellatedModel const model = extract(csgSolidOf(c.primitive));
        EXPECT_TRUE(model.products.empty());
        EXPECT_TRUE(hasDiagnostic(model, c.entity, c.message));
        EXPECT_TRUE(hasDiagnostic(model, 20, "IFCCSGSOLID gives no geometry: not drawn"));
        ASSERT_EQ(model.skippedItemTypes.size(), 1u);
        EXPECT_EQ(model.skippedItemTypes[0], (std::pair<std::string, std::uint64_t>{"IFCCSGSOLID", 1}));
    }
}

} // namespace
} // namespace zet::ifc::test
