/*
 * Feeds small pieces of IFC data to extract() and checks where the resulting items stand: through
 * chains of local placements, through mapped items, and at the limits that cut cycles, runaway
 * nesting and overflowing numbers. The helpers build the data as text: a triangle to draw, and a
 * product that shows given items at a given placement. The tests then read item transforms, shared
 * geometries and diagnostics from the model. A transform holds twelve numbers: the images of the
 * x, y and z axes in turn, then the translation.
 */
#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace zet::ifc {
namespace {

using test::extract;
using test::hasDiagnostic;

// Ids 10 and 11 are taken wherever this text is prepended, so other data must stay clear of them.
// Corner numbers count from 1. The longer constants further down are joined onto this one during
// static initialisation, which runs in order of definition within a source file, so this one has
// to stay above them.
std::string const triangle = "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
                             "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n";

/// Proxy `id` placed by `placement`, showing `items` in a Body representation (ids id+1, id+2).
std::string proxy(int id, std::string const& placement, std::string const& items)
{
    // Id 100 writes #100 (proxy), #101 (shape) and #102 (representation), so two proxies in one
    // text need ids at least three apart. The other arguments go in as written: a placement of "$"
    // means none, and items may be a list such as "#70,#11".
    std::string const n = std::to_string(id);
    return "#" + n + "=IFCBUILDINGELEMENTPROXY('1kTvXnbbzCWw8lcMd1dR4o',$,'proxy " + n + "',$,$," + placement + ",#" +
           std::to_string(id + 1) + ",$,$);\n#" + std::to_string(id + 1) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(#" +
           std::to_string(id + 2) + "));\n#" + std::to_string(id + 2) +
           "=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(" + items + "));\n";
}

// Goes on after a mismatch, so one run shows which axis or translation entries are off. The
// tolerance is absolute and tight: near 1000 neighbouring doubles already lie about 1e-13 apart.
void expectTransform(Transform const& actual, Transform const& expected, std::string const& what)
{
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " value " << i;
    }
}

// Gives the first item's transform and expects exactly one product; further items of that product
// are not noticed here.
Transform onlyItemTransform(TessellatedModel const& model)
{
    // The ASSERT macros return without a value and so cannot be used in a function that returns
    // one. The count is therefore only expected, and the check below keeps the indexing valid when
    // nothing was extracted; the identity returned then is a filler next to a recorded failure.
    EXPECT_EQ(model.products.size(), 1U);
    if (model.products.empty() || model.products[0].items.empty()) {
        ADD_FAILURE() << "no item";
        return identityTransform;
    }
    return model.products[0].items[0].transform;
}

TEST(Placement, ComposesLocalPlacementChainsUpToTheRoot)
{
    // The building stands at (1000, 0, 0) turned 90° about z; the proxy 100 along the building's x.
    TessellatedModel const model = extract(
        triangle +
        "#20=IFCLOCALPLACEMENT($,#21);#21=IFCAXIS2PLACEMENT3D(#22,#23,#24);\n"
        "#22=IFCCARTESIANPOINT((1000.,0.,0.));#23=IFCDIRECTION((0.,0.,1.));#24=IFCDIRECTION((0.,1.,0.));\n"
        "#30=IFCLOCALPLACEMENT(#20,#31);#31=IFCAXIS2PLACEMENT3D(#32,$,$);#32=IFCCARTESIANPOINT((100.,0.,0.));\n" +
        proxy(100, "#30", "#11"));
    // The building's x axis points along world y, so 100 along it becomes (0, 100, 0), and adding
    // the building's origin gives (1000, 100, 0). Composing in the wrong order would give (1100,
    // 0, 0) instead.
    expectTransform(onlyItemTransform(model), {0, 1, 0, -1, 0, 0, 0, 0, 1, 1000, 100, 0}, "chain");
    Vector3 const p = transformPoint({1, 0, 0}, onlyItemTransform(model));
    EXPECT_NEAR(p[0], 1000, 1e-12);
    EXPECT_NEAR(p[1], 101, 1e-12);
    // The streamed text is evaluated only when the expectation fails, which means diagnostics[0]
    // is read only if there is one.
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
}

TEST(Placement, BuildsFramesFromAxisAndRefDirectionAsIfcDoes)
{
    // The placement under test has no parent, so the item's transform is the frame itself. A null
    // diagnostic demands that nothing at all is reported, not merely that one message is absent.
    struct Case {
        char const* name;
        std::string placement; // #31 and what it needs
        Transform expected;
        char const* diagnostic;
    };
    // The axis is normalised and becomes z; the reference direction loses its part along z and
    // becomes x; y is z cross x. With z = (1,0,0) the usual default x would be parallel, so
    // (0,1,0) takes its place and y becomes (0,0,1). A reference of (1,0,1) against z = (0,0,1)
    // leaves (1,0,0). Unusable input falls back to defaults and is reported, and a location with
    // two coordinates gets 0 as its third.
    std::vector<Case> const cases{
        {"defaults",
         "#31=IFCAXIS2PLACEMENT3D(#32,$,$);#32=IFCCARTESIANPOINT((1.,2.,3.));",
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3},
         nullptr},
        {"axis along x, default ref",
         "#31=IFCAXIS2PLACEMENT3D(#32,#33,$);#32=IFCCARTESIANPOINT((0.,0.));#33=IFCDIRECTION((2.,0.,0.));",
         {0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0},
         nullptr},
        {"ref not perpendicular",
         "#31=IFCAXIS2PLACEMENT3D(#32,$,#33);#32=IFCCARTESIANPOINT((0.,0.,0.));#33=IFCDIRECTION((1.,0.,1.));",
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         nullptr},
        {"ref parallel to axis",
         "#31=IFCAXIS2PLACEMENT3D(#32,#33,#33);#32=IFCCARTESIANPOINT((0.,0.,0.));#33=IFCDIRECTION((0.,0.,-1.));",
         {1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0},
         "RefDirection is parallel to Axis"},
        {"zero axis",
         "#31=IFCAXIS2PLACEMENT3D(#32,#33,$);#32=IFCCARTESIANPOINT((0.,0.,0.));#33=IFCDIRECTION((0.,0.,0.));",
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         "DirectionRatios are not a usable direction"},
        {"two-dimensional",
         "#31=IFCAXIS2PLACEMENT2D(#32,#33);#32=IFCCARTESIANPOINT((5.,6.));#33=IFCDIRECTION((0.,3.));",
         {0, 1, 0, -1, 0, 0, 0, 0, 1, 5, 6, 0},
         nullptr},
        {"missing location",
         "#31=IFCAXIS2PLACEMENT3D($,$,$);",
         {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0},
         "Location of IfcAxis2Placement3D is missing"},
    };
    for (Case const& c : cases) {
        TessellatedModel const model =
            extract(triangle + "#30=IFCLOCALPLACEMENT($,#31);" + c.placement + "\n" + proxy(100, "#30", "#11"));
        expectTransform(onlyItemTransform(model), c.expected, c.name);
        if (c.diagnostic != nullptr) {
            // Searches the message text alone, because the cases do not say which entity a report
            // is filed under; hasDiagnostic() would need that id.
            bool const found =
                std::any_of(model.diagnostics.begin(), model.diagnostics.end(),
                            [&](Diagnostic const& d) { return d.message.find(c.diagnostic) != std::string::npos; });
            EXPECT_TRUE(found) << c.name;
        } else {
            EXPECT_TRUE(model.diagnostics.empty()) << c.name << ": " << model.diagnostics[0].toString();
        }
    }
}

TEST(Placement, CutsCyclesAndUnreadablePlacementsAndReportsEachOnce)
{
    // #30 and #40 are each placed relative to the other, and one proxy hangs on each. The loop is
    // thus entered from both sides, yet may be reported only once, under #30.
    TessellatedModel const cycle = extract(triangle +
                                           "#30=IFCLOCALPLACEMENT(#40,#31);#31=IFCAXIS2PLACEMENT3D(#32,$,$);"
                                           "#32=IFCCARTESIANPOINT((1.,0.,0.));#40=IFCLOCALPLACEMENT(#30,#31);\n" +
                                           proxy(100, "#30", "#11") + proxy(200, "#40", "#11"));
    ASSERT_EQ(cycle.products.size(), 2U);
    EXPECT_EQ(cycle.diagnostics.size(), 1U);
    EXPECT_TRUE(hasDiagnostic(cycle, 30, "leads around in a cycle"));
    // Which link is cut decides the numbers, so this test asks only that they are finite; the long
    // chains below pin down the values.
    for (Product const& product : cycle.products) {
        for (double v : product.items[0].transform) {
            EXPECT_TRUE(std::isfinite(v));
        }
    }

    // Both proxies share #30, whose parent is the grid placement, so a report made per product
    // would show up here as two.
    TessellatedModel const grid = extract(triangle +
                                          "#30=IFCLOCALPLACEMENT(#40,#31);#31=IFCAXIS2PLACEMENT3D(#32,$,$);"
                                          "#32=IFCCARTESIANPOINT((1.,0.,0.));#40=IFCGRIDPLACEMENT($,$,$);\n" +
                                          proxy(100, "#30", "#11") + proxy(200, "#30", "#11"));
    EXPECT_EQ(grid.diagnostics.size(), 1U);
    // A grid placement without its location is reported once and read as the identity.
    EXPECT_TRUE(hasDiagnostic(grid, 40, "PlacementLocation"));
    // Only the unreadable parent turns into the identity. The child's own step of 1 along x still
    // counts.
    expectTransform(grid.products[1].items[0].transform, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0}, "grid parent");

    TessellatedModel const unplaced = extract(triangle + proxy(100, "$", "#11"));
    expectTransform(onlyItemTransform(unplaced), identityTransform, "no placement");
}

// Chains shorter and longer than the stretch that is searched for cycles without a set: #1000 + i is placed
// relative to #1001 + i, one unit along x each; the last is the root or leads back to the first.
TEST(Placement, LongChainsComposeAndTheirCyclesAreCut)
{
    // The lengths 31, 32 and 33 sit closely around one boundary, while 3 and 80 lie well to either
    // side of it.
    for (int const depth : {3, 31, 32, 33, 80}) {
        for (bool const cyclic : {false, true}) {
            std::string chain = "#31=IFCAXIS2PLACEMENT3D(#32,$,$);#32=IFCCARTESIANPOINT((1.,0.,0.));\n";
            for (int i = 0; i < depth; ++i) {
                // For depth 3 the parents are #1001, #1002 and then "$", or "#1000" when cyclic.
                // The proxy stands on #1000, so the walk passes through the whole chain before it
                // ends or closes.
                std::string const parent =
                    i + 1 < depth ? "#" + std::to_string(1001 + i) : (cyclic ? std::string("#1000") : "$");
                chain += "#" + std::to_string(1000 + i) + "=IFCLOCALPLACEMENT(" + parent + ",#31);\n";
            }
            TessellatedModel const model = extract(triangle + chain + proxy(100, "#1000", "#11"));
            std::string const what = std::to_string(depth) + (cyclic ? " cyclic" : " open");
            ASSERT_EQ(model.products.size(), 1U) << what;
            if (cyclic) {
                EXPECT_EQ(model.diagnostics.size(), 1U) << what;
                EXPECT_TRUE(hasDiagnostic(model, 1000, "leads around in a cycle")) << what;
            } else {
                EXPECT_TRUE(model.diagnostics.empty()) << what;
            }
            // Cut where it comes back to the first: every level of the chain counts once.
            double const x = depth;
            // Open and cyclic chains must give the same result: depth 80 yields x = 80 either way,
            // because the link back to #1000 adds no further step.
            expectTransform(onlyItemTransform(model), {1, 0, 0, 0, 1, 0, 0, 0, 1, x, 0, 0}, what);
        }
    }
}

/// Face set #11 in map #60 (origin 5 up), mapped by #70 with a mirroring, scaling operator; #70 sits in map #80,
/// mapped into the proxy by #85 with a non-uniform operator.
std::string const nestedMirroredMapping =
    triangle +
    "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#63,$,$);#63=IFCCARTESIANPOINT((0.,0.,5.));\n"
    "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
    "#70=IFCMAPPEDITEM(#60,#71);\n"
    "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,#72,#73,2.,$);#72=IFCDIRECTION((0.,-1.,0.));"
    "#73=IFCCARTESIANPOINT((10.,0.,0.));\n"
    "#80=IFCREPRESENTATIONMAP(#81,#82);#81=IFCAXIS2PLACEMENT3D(#83,$,$);#83=IFCCARTESIANPOINT((0.,0.,0.));\n"
    "#82=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#70));\n"
    "#85=IFCMAPPEDITEM(#80,#86);\n"
    "#86=IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM($,$,#87,1.,$,3.,$);#87=IFCCARTESIANPOINT((0.,100.,0.));\n";

// The map's origin is applied first, then the operator of the item that maps it, then the same
// again one level out. The outer operator gives Scale 1 and Scale2 3 but no Scale3, so its z keeps
// the factor 1.
TEST(MappedItem, ComposesOriginThenTargetThroughNestedMapsAndKeepsMirrors)
{
    TessellatedModel const model = extract(nestedMirroredMapping + proxy(100, "#90", "#85"));
    EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    Transform const m = onlyItemTransform(model);
    // x scaled 2, y mirrored and scaled 2 then 3, z scaled 2; origin: (0,0,5) → (10,0,10) → (10,100,10).
    expectTransform(m, {2, 0, 0, 0, -6, 0, 0, 0, 2, 10, 100, 10}, "nested");
    // The determinant is 2 · -6 · 2 = -24. Its sign is how a user of the model can tell that the
    // placed faces are turned inside out.
    EXPECT_LT(determinant(m), 0);
    // Traced from the transform: x = 10 + 2, y = 100 - 6, z = 10 + 2.
    Vector3 const p = transformPoint({1, 1, 1}, m);
    EXPECT_NEAR(p[0], 12, 1e-12);
    EXPECT_NEAR(p[1], 94, 1e-12);
    EXPECT_NEAR(p[2], 12, 1e-12);

    // Two uses of the maps share one geometry.
    TessellatedModel const twice = extract(nestedMirroredMapping + proxy(100, "#90", "#85,#70"));
    ASSERT_EQ(twice.products[0].items.size(), 2U);
    EXPECT_EQ(twice.geometries.size(), 1U);
    EXPECT_EQ(twice.products[0].items[1].geometry, 0U);
    expectTransform(twice.products[0].items[1].transform, {2, 0, 0, 0, -2, 0, 0, 0, 2, 10, 0, 10}, "inner alone");
}

// The map's origin is the identity here, so the item's transform equals the operator alone. A
// missing Scale2 takes the value of Scale: Scale 2 with Scale3 4 gives the factors 2, 2 and 4. An
// Axis3 of (0,0,-1) beside an unchanged x and y gives a mirror, which must be kept and not
// straightened into a rotation.
TEST(MappedItem, BuildsOperatorAxesAsIfcBaseAxisDoes)
{
    struct Case {
        char const* name;
        std::string op; // #71 and what it needs; #73 is the origin
        Transform expected;
    };
    std::string const origin = "#73=IFCCARTESIANPOINT((0.,0.,0.));";
    std::vector<Case> const cases{
        {"identity", "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#73,$,$);", identityTransform},
        {"axis1 turns",
         "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D(#74,$,#73,$,$);#74=IFCDIRECTION((0.,1.,0.));",
         {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}},
        {"axis3 flips z, axis2 keeps y",
         "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,#75,#73,$,#74);#74=IFCDIRECTION((0.,0.,-1.));#75=IFCDIRECTION((0.,"
         "1.,0.));",
         {1, 0, 0, 0, 1, 0, 0, 0, -1, 0, 0, 0}},
        {"non-uniform defaults follow Scale",
         "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3DNONUNIFORM($,$,#73,2.,$,$,4.);",
         {2, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0}},
    };
    for (Case const& c : cases) {
        TessellatedModel const model =
            extract(triangle +
                    "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#73,$,$);"
                    "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));#70=IFCMAPPEDITEM(#60,#71);" +
                    origin + c.op + "\n" + proxy(100, "#90", "#70"));
        expectTransform(onlyItemTransform(model), c.expected, c.name);
    }
}

// Each level maps the one below twice: #270 gives 2^3 items, visiting 15 instances (1 + 2 + 4 + 8) for 8 triangles.
std::string const doubling =
    triangle + "#73=IFCCARTESIANPOINT((0.,0.,0.));#61=IFCAXIS2PLACEMENT3D(#73,$,$);"
               "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#73,$,$);\n"
               "#60=IFCREPRESENTATIONMAP(#61,#62);#62=IFCSHAPEREPRESENTATION($,'Body','T',(#11,#11));"
               "#70=IFCMAPPEDITEM(#60,#71);\n"
               "#160=IFCREPRESENTATIONMAP(#61,#162);#162=IFCSHAPEREPRESENTATION($,'Body','T',(#70,#70));"
               "#170=IFCMAPPEDITEM(#160,#71);\n"
               "#260=IFCREPRESENTATIONMAP(#61,#262);#262=IFCSHAPEREPRESENTATION($,'Body','T',(#170,#170));"
               "#270=IFCMAPPEDITEM(#260,#71);\n";

TEST(MappedItem, SkipsCyclesUnresolvableItemsAndRunawayNesting)
{
    // The representation #62 lists the face set and also #70, which maps #62 again. The first pass
    // yields the triangle; the inner #70 is dropped, leaving one item per product and one report
    // for both products.
    std::string const selfMapping = triangle + "#60=IFCREPRESENTATIONMAP(#61,#62);#61=IFCAXIS2PLACEMENT3D(#73,$,$);"
                                               "#73=IFCCARTESIANPOINT((0.,0.,0.));"
                                               "#62=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11,#70));"
                                               "#70=IFCMAPPEDITEM(#60,#71);"
                                               "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#73,$,$);\n";
    TessellatedModel const cycle = extract(selfMapping + proxy(100, "#90", "#70") + proxy(200, "#90", "#70"));
    ASSERT_EQ(cycle.products.size(), 2U);
    EXPECT_EQ(cycle.products[0].items.size(), 1U);
    EXPECT_TRUE(hasDiagnostic(cycle, 70, "maps a representation that contains it"));
    EXPECT_EQ(cycle.diagnostics.size(), 1U);

    // The mapped item lacks its target and its map has neither origin nor representation. It is
    // dropped with both reasons reported, while #11 beside it is still drawn.
    TessellatedModel const broken =
        extract(triangle + "#70=IFCMAPPEDITEM(#60,$);#60=IFCREPRESENTATIONMAP($,$);\n" + proxy(100, "#90", "#70,#11"));
    ASSERT_EQ(broken.products.size(), 1U);
    EXPECT_EQ(broken.products[0].items.size(), 1U);
    EXPECT_TRUE(hasDiagnostic(broken, 70, "MappingTarget is missing"));
    EXPECT_TRUE(hasDiagnostic(broken, 70, "cannot be resolved"));

    ExtractOptions shallow;
    // #85 uses up the one level allowed, so #70 inside it is refused. That leaves the product
    // without items, and such a product is not listed in the model.
    shallow.maxMappingDepth = 1;
    TessellatedModel const deep = extract(nestedMirroredMapping + proxy(100, "#90", "#85"), shallow);
    EXPECT_TRUE(deep.products.empty());
    EXPECT_TRUE(hasDiagnostic(deep, 70, "nested deeper than 1"));

    EXPECT_EQ(extract(doubling + proxy(300, "#90", "#270")).products[0].items.size(), 8U);
    ExtractOptions few;
    // This limit cuts in the middle of an expansion: the first 5 of the 8 items stay. The work
    // budget in the next test instead refuses a mapped item as a whole.
    few.maxItems = 5;
    TessellatedModel const limited = extract(doubling + proxy(300, "#90", "#270"), few);
    EXPECT_EQ(limited.products[0].items.size(), 5U);
    EXPECT_TRUE(hasDiagnostic(limited, 11, "more than 5 geometry items"));
}

TEST(MappedItem, WeighsWholeExpansionsAgainstTheWorkBudget)
{
    struct Case {
        std::uint64_t instances;
        std::uint64_t triangles;
        std::size_t items;
        char const* diagnostic;
    };
    // The expansion costs 15 instances and 8 triangles, and a budget met exactly is enough. One
    // less of either leaves out all 8 items, not just the last.
    std::vector<Case> const cases{
        {15, 8, 8, nullptr},
        {14, 8, 0,
         "the mapped item expands to 15 instances, more than the 14 left of the budget of 14 instances visited: left "
         "out with all it maps"},
        {15, 7, 0,
         "the mapped item expands to 8 triangles, more than the 7 left of the budget of 7 triangles expanded"},
    };
    for (Case const& c : cases) {
        ExtractOptions budget;
        budget.maxInstancesVisited = c.instances;
        budget.maxTrianglesExpanded = c.triangles;
        TessellatedModel const model = extract(doubling + proxy(300, "#90", "#270"), budget);
        // When its only item is refused the product is missing altogether, which has to count as
        // zero items.
        EXPECT_EQ(model.products.empty() ? 0 : model.products[0].items.size(), c.items) << c.instances;
        if (c.diagnostic != nullptr) {
            EXPECT_TRUE(hasDiagnostic(model, 270, c.diagnostic)) << model.diagnostics.at(0).toString();
        }
    }

    // What fits is given whole; once the budget is spent, one report covers everything after.
    ExtractOptions budget;
    // #270 takes 15 of the 16 and the lone #11 of product 400 takes the last. Product 500 then
    // finds nothing left: its #11 triggers the report, and its #270 adds no second one.
    budget.maxInstancesVisited = 16;
    TessellatedModel const spent = extract(
        doubling + proxy(300, "#90", "#270") + proxy(400, "#90", "#11") + proxy(500, "#90", "#11,#270"), budget);
    ASSERT_EQ(spent.products.size(), 2U);
    EXPECT_EQ(spent.products[0].items.size(), 8U);
    EXPECT_EQ(spent.products[1].items.size(), 1U);
    EXPECT_TRUE(hasDiagnostic(spent, 11, "the budget of 16 instances visited is spent: this item and every later one"));
    EXPECT_EQ(spent.diagnostics.size(), 1U);

    // 31 levels, each listing the next level's mapped item four times: 4^31 visits, weighed before any is made.
    std::string fan = triangle +
                      "#73=IFCCARTESIANPOINT((0.,0.,0.));#61=IFCAXIS2PLACEMENT3D(#73,$,$);"
                      "#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#73,$,$);\n"
                      "#1002=IFCREPRESENTATIONMAP(#61,#1001);#1001=IFCSHAPEREPRESENTATION($,'Body','T',(#11));\n";
    // Level 2 writes the item #1020 mapping #1012, the representation #1021 that lists the item
    // four times, and the map #1022 for level 3 to use. Level 1 starts from #1002, which holds the
    // single face set, and the last item is #1310.
    for (int level = 1; level <= 31; ++level) {
        std::string const item = "#" + std::to_string(1000 + 10 * level);
        fan += item + "=IFCMAPPEDITEM(#" + std::to_string(1002 + 10 * (level - 1)) + ",#71);#" +
               std::to_string(1001 + 10 * level) + "=IFCSHAPEREPRESENTATION($,'Body','T',(" + item + "," + item + "," +
               item + "," + item + "));#" + std::to_string(1002 + 10 * level) + "=IFCREPRESENTATIONMAP(#61,#" +
               std::to_string(1001 + 10 * level) + ");\n";
    }
    // No options are passed, so the default budget applies. Refusing #1310 spends nothing, which
    // is why product 400 is still drawn afterwards.
    TessellatedModel const fanned = extract(fan + proxy(300, "#90", "#1310") + proxy(400, "#90", "#11"));
    ASSERT_EQ(fanned.products.size(), 1U);
    EXPECT_EQ(fanned.products[0].entityId, 400U);
    EXPECT_TRUE(hasDiagnostic(fanned, 1310, "instances, more than the 10000000 left of the budget of 10000000"));
}

TEST(Placement, LeavesOutItemsThatPlacementsCarryBeyondTheFiniteNumbers)
{
    // Coordinates finite as written and in metres, but not once placed: 1E12 mm scaled by a mapping's 1E300, or any
    // point under two mappings scaled by 1E200 each. The small triangle beside them stays.
    std::string const sets = triangle +
                             "#12=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.E12,0.,0.),(0.,1.,0.)));\n"
                             "#13=IFCTRIANGULATEDFACESET(#12,$,$,((1,2,3)),$);\n"
                             "#73=IFCCARTESIANPOINT((0.,0.,0.));#61=IFCAXIS2PLACEMENT3D(#73,$,$);\n"
                             "#60=IFCREPRESENTATIONMAP(#61,#62);#62=IFCSHAPEREPRESENTATION($,'Body','T',(#13));\n";
    struct Case {
        char const* name;
        std::string data;
    };
    // In the first case the transform is finite and only the point overflows: 1E12 · 1E300 is
    // beyond the largest double, about 1.8E308. In the second the scales multiply to 1E400, so the
    // transform itself is not finite.
    std::vector<Case> const cases{
        {"far point", "#70=IFCMAPPEDITEM(#60,#71);#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#73,1.E300,$);\n" +
                          proxy(100, "#90", "#70,#11")},
        {"overflowing transform",
         "#70=IFCMAPPEDITEM(#60,#71);#71=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#73,1.E200,$);\n"
         "#80=IFCREPRESENTATIONMAP(#61,#82);#82=IFCSHAPEREPRESENTATION($,'Body','T',(#70));#85=IFCMAPPEDITEM(#80,#71);"
         "\n" +
             proxy(100, "#90", "#85,#11")},
    };
    for (Case const& c : cases) {
        TessellatedModel const model = extract(sets + c.data);
        ASSERT_EQ(model.products.size(), 1U) << c.name;
        ASSERT_EQ(model.products[0].items.size(), 1U) << c.name;
        // The bad item is listed first, so finding #11 at index 0 shows that the right one was
        // removed.
        EXPECT_EQ(model.geometries[model.products[0].items[0].geometry].entityId, 11U) << c.name;
        EXPECT_TRUE(hasDiagnostic(model, 100, "1 of 2 items are not finite once placed and scaled to metres: left out"))
            << c.name;
    }
}

} // namespace
} // namespace zet::ifc
