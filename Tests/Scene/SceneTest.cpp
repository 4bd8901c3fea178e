/*
 * Converts small IFC texts into scenes and checks the product tree, georeference, property sets,
 * meshes and the answers to failures. Most tests build a text with the fixture's helpers, convert
 * it with sceneOf, which throws when there is no scene, and find products by express id through
 * productIndex. Tests of cancelling, budgets and bad input call openScene or openSceneFromMemory
 * instead and look at the SceneResult. expectSameDrawing compares two scenes where the way of
 * opening or the thread count must make no difference. The last test scans a sample file's text on
 * its own and holds the scene against that.
 */
#include "SceneFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string_view>

namespace zet::scene {
namespace {

using namespace zet::scene::test;

std::string readText(std::filesystem::path const& path)
{
    // Binary mode keeps line ends as they are, so the buffer has as many bytes as the file; the
    // comparison of counts.bytes between path and buffer depends on it.
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

std::filesystem::path writeText(std::string const& name, std::string const& text)
{
    std::filesystem::path const dir = ZETSCENE_TEST_OUTPUT;
    std::filesystem::create_directories(dir);
    // The stream is a temporary that is closed at the end of this statement, so the file is
    // complete before its path is returned. A file of the same name is overwritten.
    std::ofstream(dir / name, std::ios::binary) << text;
    return dir / name;
}

std::string const& classOf(Scene const& scene, std::optional<std::uint32_t> index)
{
    // Static because the function returns a reference: the text for "no parent" must outlive the
    // call. In the other case the reference points into the scene and is good only as long as that
    // lives.
    static std::string const none = "(none)";
    return index ? scene.products[*index].ifcClass : none;
}

TEST(Scene, ProductsHangUnderTheirWholeOrContainerElseTheProject)
{
    Scene const scene = sceneOf(building());
    struct Case {
        std::uint64_t id;
        char const* cls;
        std::optional<std::uint64_t> parent;
    };
    // #20 and #24 get their parent from the containment #36, #22 and #23 from the aggregation #37,
    // and the structure from #33 to #35. Proxy #21 is in no relation and so falls to the project
    // #1, which alone has no parent.
    for (Case const c : {Case{20, "IFCWALL", 32}, Case{21, "IFCBUILDINGELEMENTPROXY", 1}, Case{22, "IFCMEMBER", 24},
                         Case{23, "IFCMEMBER", 24}, Case{24, "IFCELEMENTASSEMBLY", 32},
                         Case{32, "IFCBUILDINGSTOREY", 31}, Case{31, "IFCBUILDING", 30}, Case{30, "IFCSITE", 1},
                         Case{1, "IFCPROJECT", std::nullopt}}) {
        int const i = productIndex(scene, c.id);
        // productIndex answers -1 for an unknown id, which the cast below would turn into a huge
        // index, so the test has to stop here.
        ASSERT_GE(i, 0) << c.id;
        Product const& p = scene.products[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.ifcClass, c.cls);
        ASSERT_EQ(p.parent.has_value(), c.parent.has_value()) << c.id;
        if (c.parent) {
            EXPECT_EQ(scene.products[*p.parent].expressId, *c.parent) << c.id;
        }
    }
    // The products with geometry come first, in file order, each with its one instance; the structure after them.
    ASSERT_GE(scene.products.size(), 4u);
    // The fixture writes the drawn products as #20, #21, #22 and #23, so they take the indices 0
    // to 3. Assembly #24 stands earlier in the file but has no shape of its own, and comes after
    // them.
    EXPECT_EQ(scene.products[0].expressId, 20u);
    EXPECT_EQ(scene.products[0].instanceCount, 1u);
    EXPECT_EQ(scene.instancesOf(0)[0].product, 0u);
    EXPECT_EQ(scene.products[0].globalId, "3sWallGlobalId00000000");
    EXPECT_EQ(scene.products[0].name, "Wall-01");
    EXPECT_EQ(scene.products[0].objectType, "Type A");
    Product const& storey = scene.products[static_cast<std::size_t>(productIndex(scene, 32))];
    EXPECT_EQ(storey.globalId, "3sStoreyGlobalId000000");
    EXPECT_EQ(storey.name, "Level 1");
    EXPECT_EQ(storey.instanceCount, 0u);

    std::vector<std::string> chain;
    // Index 2 is #22 by the order checked above. The chain runs from the project down to the
    // direct parent and leaves out the product itself.
    for (std::uint32_t const up : scene.containers(2)) { // member #22
        chain.push_back(scene.products[up].ifcClass);
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"IFCPROJECT", "IFCSITE", "IFCBUILDING", "IFCBUILDINGSTOREY",
                                               "IFCELEMENTASSEMBLY"}));
}

TEST(Scene, ADecompositionWinsOverAContainmentAndTheFirstOfEachKindOverLaterOnes)
{
    // #21 is contained in storey #32 first, then part of #20, then of #22; #20 is contained in #32, then in #38.
    std::string data(ifc::test::projectInMillimetres);
    data += "#32=IFCBUILDINGSTOREY('3sStoreyA',$,'Level 1',$,$,#90,$,$,.ELEMENT.,0.);\n"
            "#38=IFCBUILDINGSTOREY('3sStoreyB',$,'Level 2',$,$,#90,$,$,.ELEMENT.,0.);\n"
            "#33=IFCRELAGGREGATES('3sRel1',$,$,$,#1,(#32,#38));\n"
            "#34=IFCRELCONTAINEDINSPATIALSTRUCTURE('3sRel2',$,$,$,(#20,#21),#32);\n"
            "#35=IFCRELAGGREGATES('3sRel3',$,$,$,#20,(#21));\n"
            "#36=IFCRELAGGREGATES('3sRel4',$,$,$,#22,(#21));\n"
            "#37=IFCRELCONTAINEDINSPATIALSTRUCTURE('3sRel5',$,$,$,(#20,#22),#38);\n";
    data += drawnProduct(20, "IFCWALL", "3sA", "A", "");
    data += drawnProduct(21, "IFCWALL", "3sB", "B", "");
    data += drawnProduct(22, "IFCWALL", "3sC", "C", "");
    Scene const scene = sceneOf(ifc::test::ifcText(data));
    // #20 stays in #32 because #34 comes before #37. #21 goes to #20: the aggregation #35 beats
    // the earlier containment #34 and, being first, also the later aggregation #36. #22 has only
    // its containment in #38, and #38 its aggregation under the project.
    for (auto const& [id, parent] : {std::pair{20, 32}, std::pair{21, 20}, std::pair{22, 38}, std::pair{38, 1}}) {
        int const i = productIndex(scene, static_cast<std::uint64_t>(id));
        ASSERT_GE(i, 0) << id;
        std::optional<std::uint32_t> const up = scene.products[static_cast<std::size_t>(i)].parent;
        ASSERT_TRUE(up) << id;
        EXPECT_EQ(scene.products[*up].expressId, static_cast<std::uint64_t>(parent)) << id;
    }
}

TEST(Scene, ALoopOfAggregatesIsCutAndTheChainsEnd)
{
    // #20 and #21 each the whole of the other; #21 also in the storey that the project aggregates.
    std::string data(ifc::test::projectInMillimetres);
    // #34 and #35 make #20 and #21 each other's whole, and #36 makes the project a part of #20.
    // Following these parents as written would go round for ever.
    data += "#32=IFCBUILDINGSTOREY('3sStoreyGlobalId000000',$,'Level 1',$,$,#90,$,$,.ELEMENT.,0.);\n"
            "#33=IFCRELAGGREGATES('3sRel1',$,$,$,#1,(#32));\n"
            "#34=IFCRELAGGREGATES('3sRel2',$,$,$,#20,(#21));\n"
            "#35=IFCRELAGGREGATES('3sRel3',$,$,$,#21,(#20));\n"
            "#36=IFCRELAGGREGATES('3sRel4',$,$,$,#20,(#1));\n";
    data += drawnProduct(20, "IFCWALL", "3sA", "A", "");
    data += drawnProduct(21, "IFCWALL", "3sB", "B", "");
    Scene const scene = sceneOf(ifc::test::ifcText(data));
    for (std::uint32_t i = 0; i < scene.products.size(); ++i) {
        std::vector<std::uint32_t> const chain = scene.containers(i);
        // A chain that repeats nothing and leaves out its own product has at most one entry fewer
        // than there are products; a longer one would mean a loop was left in.
        EXPECT_LT(chain.size(), scene.products.size());
        if (scene.products[i].ifcClass != "IFCPROJECT") {
            ASSERT_FALSE(chain.empty());
            // The walls of the loop must come out under the project too, so cutting it may not
            // leave them without a root.
            EXPECT_EQ(classOf(scene, chain.front()), "IFCPROJECT") << i;
        } else {
            EXPECT_FALSE(scene.products[i].parent); // even when the file makes the project a part
        }
    }
}

TEST(Scene, GeoreferenceIsTheMapConversionAndItsProjectedCrs)
{
    Scene const scene = sceneOf(building());
    ASSERT_TRUE(scene.georeference);
    Georeference const& g = *scene.georeference;
    EXPECT_EQ(g.mapConversionId, 8u);
    // The numbers come from #8 in the fixture, each different from the others and from the
    // defaults, so two attributes read in the wrong order would show.
    EXPECT_DOUBLE_EQ(g.eastings, 500000.5);
    EXPECT_DOUBLE_EQ(g.northings, 5600000.25);
    EXPECT_DOUBLE_EQ(g.orthogonalHeight, 102.0);
    EXPECT_DOUBLE_EQ(g.xAxisAbscissa, 0.8);
    EXPECT_DOUBLE_EQ(g.xAxisOrdinate, 0.6);
    EXPECT_DOUBLE_EQ(g.scale, 0.5);
    EXPECT_EQ(g.crsId, 6u);
    EXPECT_EQ(g.crsName, "EPSG:25832");
    EXPECT_EQ(g.crsDescription, "ETRS89 / UTM zone 32N");
    EXPECT_EQ(g.geodeticDatum, "ETRS89");
    EXPECT_EQ(g.verticalDatum, "DHHN2016");
    EXPECT_EQ(g.mapProjection, "UTM");
    EXPECT_EQ(g.mapZone, "32N");
    EXPECT_EQ(g.mapUnit, "METRE");

    // Absent values take IFC's defaults; a file without a conversion has no georeference.
    std::string text = building();
    // Puts an unset value in place of each of the last three attributes of the conversion;
    // eastings, northings and height stay as they were.
    text.replace(text.find("0.8,0.6,0.5"), 11, "$,$,$");
    // A copy, not a reference, since the scene it is taken from is a temporary that is gone after
    // this line.
    Georeference const defaults = *sceneOf(text).georeference;
    EXPECT_EQ(defaults.xAxisAbscissa, 1.0);
    EXPECT_EQ(defaults.xAxisOrdinate, 0.0);
    EXPECT_EQ(defaults.scale, 1.0);
    // The changed last letter makes an entity of unknown type that is still well-formed, so the
    // file must convert and merely lack a georeference; sceneOf would throw otherwise.
    text.replace(text.find("IFCMAPCONVERSION"), 16, "IFCMAPCONVERSIOM");
    EXPECT_FALSE(sceneOf(text).georeference);
}

TEST(Scene, PropertySetsAndQuantitiesAreReadOnceAndSharedByTheirProducts)
{
    SceneOptions options;
    EXPECT_TRUE(sceneOf(building(), options).propertySets.empty()); // only when asked
    options.properties = true;
    Scene const scene = sceneOf(building(), options);
    // Set #47 is assigned to both the wall and the proxy but is stored once, and the quantity set
    // #50 is the second.
    ASSERT_EQ(scene.propertySets.size(), 2u);
    Product const& wall = scene.products[static_cast<std::size_t>(productIndex(scene, 20))];
    Product const& proxy = scene.products[static_cast<std::size_t>(productIndex(scene, 21))];
    ASSERT_EQ(wall.propertySets.size(), 2u);
    // Products hold indices into scene.propertySets, so equal indices mean that both refer to the
    // same stored set, not to equal copies.
    ASSERT_EQ(proxy.propertySets, std::vector<std::uint32_t>{wall.propertySets[0]});

    PropertySet const& pset = scene.propertySets[wall.propertySets[0]];
    EXPECT_EQ(pset.name, "Pset_WallCommon");
    EXPECT_EQ(pset.globalId, "3sPsetGlobalId00000000");
    EXPECT_FALSE(pset.quantities);
    using Kind = Property::Kind;
    struct Expected {
        char const* name;
        Kind kind;
        char const* type;
        std::vector<PropertyValue> values;
    };
    // Measures stay in the file's own unit: the width is 240.0 in a project in millimetres. A
    // logical of .U. and an absent value both become monostate, but .U. keeps its type IFCLOGICAL
    // while the absent value has an empty type. For lists and enumerations the type is that of the
    // elements.
    std::vector<Expected> const expected{
        {"IsExternal", Kind::single, "IFCBOOLEAN", {true}},
        {"FireRating", Kind::single, "IFCLABEL", {std::string("F90")}},
        {"Width", Kind::single, "IFCPOSITIVELENGTHMEASURE", {240.0}},
        {"Status", Kind::enumerated, "IFCLABEL", {std::string("NEW"), std::string("TEMPORARY")}},
        {"Layers", Kind::list, "IFCINTEGER", {std::int64_t{1}, std::int64_t{2}}},
        {"Checked", Kind::single, "IFCLOGICAL", {std::monostate{}}},
        {"Note", Kind::single, "", {std::monostate{}}}};
    // Must stop the test on a mismatch, because the loop below indexes the properties by the
    // length of the expected list.
    ASSERT_EQ(pset.properties.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        Property const& p = pset.properties[i];
        EXPECT_EQ(p.name, expected[i].name);
        EXPECT_EQ(p.kind, expected[i].kind) << p.name;
        EXPECT_EQ(p.valueType, expected[i].type) << p.name;
        EXPECT_EQ(p.values, expected[i].values) << p.name;
    }

    PropertySet const& qto = scene.propertySets[wall.propertySets[1]];
    EXPECT_TRUE(qto.quantities);
    EXPECT_EQ(qto.name, "Qto_WallBaseQuantities");
    ASSERT_EQ(qto.properties.size(), 2u);
    // A quantity has no typed value in the file, so the entity's own keyword serves as its value
    // type.
    EXPECT_EQ(qto.properties[0].valueType, "IFCQUANTITYLENGTH");
    EXPECT_EQ(qto.properties[0].values, std::vector<PropertyValue>{5000.0});
    EXPECT_EQ(qto.properties[1].name, "NetSideArea");
    EXPECT_EQ(qto.properties[1].values, std::vector<PropertyValue>{12.5});
}

TEST(Scene, OccurrencesInheritTheirTypesSetsTheirOwnOverridingPropertyByProperty)
{
    // Walls #20 and #21 of type #60, whose sets are #63 (Pset_WallCommon) and #64; #20 has a Pset_WallCommon #67
    // of its own, which sets FireRating anew and adds IsExternal.
    std::string data(ifc::test::projectInMillimetres);
    data += "#61=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('F30'),$);\n"
            "#62=IFCPROPERTYSINGLEVALUE('ThermalTransmittance',$,IFCTHERMALTRANSMITTANCEMEASURE(0.3),$);\n"
            "#63=IFCPROPERTYSET('3sTypeWallCommon',$,'Pset_WallCommon',$,(#61,#62));\n"
            "#64=IFCPROPERTYSET('3sTypeMaker',$,'Pset_ManufacturerTypeInformation',$,(#65));\n"
            "#65=IFCPROPERTYSINGLEVALUE('Manufacturer',$,IFCLABEL('ACME'),$);\n"
            "#60=IFCWALLTYPE('3sWallType',$,'Type',$,$,(#63,#64),$,$,$,.STANDARD.);\n"
            "#66=IFCRELDEFINESBYTYPE('3sRelType',$,$,$,(#20,#21),#60);\n"
            "#67=IFCPROPERTYSET('3sOwnWallCommon',$,'Pset_WallCommon',$,(#68,#69));\n"
            "#68=IFCPROPERTYSINGLEVALUE('IsExternal',$,IFCBOOLEAN(.T.),$);\n"
            "#69=IFCPROPERTYSINGLEVALUE('FireRating',$,IFCLABEL('F60'),$);\n"
            "#70=IFCRELDEFINESBYPROPERTIES('3sRelOwn',$,$,$,(#20),#67);\n";
    data += drawnProduct(20, "IFCWALL", "3sA", "A", "");
    data += drawnProduct(21, "IFCWALL", "3sB", "B", "");
    SceneOptions options;
    options.properties = true;
    Scene const scene = sceneOf(ifc::test::ifcText(data), options);
    auto const setsOf = [&](std::uint64_t id) {
        // Pointers into scene.propertySets rather than copies, so that comparing two of them
        // further down tells whether the very same set is shared.
        std::vector<PropertySet const*> sets;
        for (std::uint32_t const s : scene.products[static_cast<std::size_t>(productIndex(scene, id))].propertySets) {
            sets.push_back(&scene.propertySets[s]);
        }
        return sets;
    };
    auto const texts = [](PropertySet const& set) {
        std::vector<std::string> out;
        for (Property const& p : set.properties) {
            // Shows strings with their text and other values only by kind, which is enough to tell
            // F60 from F30. at(0) throws if a property has no values, so the plain indexing after
            // it is within range.
            out.push_back(p.name + "=" + (std::holds_alternative<std::string>(p.values.at(0))
                                              ? std::get<std::string>(p.values[0])
                                              : std::holds_alternative<bool>(p.values[0]) ? "bool" : "number"));
        }
        return out;
    };
    std::vector<PropertySet const*> const own = setsOf(20);
    ASSERT_EQ(own.size(), 2u);
    // The merged set goes by the id of the occurrence's own set, and typeSetId names the type's
    // set that was merged into it.
    EXPECT_EQ(own[0]->expressId, 67u);
    EXPECT_EQ(own[0]->typeSetId, 63u);
    // The type's properties come first in their order: FireRating keeps its place but takes the
    // value F60 from #69, ThermalTransmittance is inherited from #62, and IsExternal, which the
    // type lacks, is added at the end.
    EXPECT_EQ(texts(*own[0]),
              (std::vector<std::string>{"FireRating=F60", "ThermalTransmittance=number", "IsExternal=bool"}));
    // #20 has no set named like #64, so the type's set is used as it is, without a merged copy.
    EXPECT_EQ(own[1]->expressId, 64u);
    std::vector<PropertySet const*> const inherited = setsOf(21);
    ASSERT_EQ(inherited.size(), 2u);
    EXPECT_EQ(inherited[0]->expressId, 63u); // the type's sets themselves, shared with #20's second
    // Still F30: merging for #20 must make a new set and leave the type's own alone, since #21
    // uses it unchanged.
    EXPECT_EQ(texts(*inherited[0]), (std::vector<std::string>{"FireRating=F30", "ThermalTransmittance=number"}));
    EXPECT_EQ(inherited[1], own[1]);
}

TEST(Scene, BoundedTableReferenceAndComplexPropertiesAreRead)
{
    std::string data(ifc::test::projectInMillimetres);
    // The file gives the upper bound first, then lower bound, unit and set point, here 10, 2, none
    // and 5; the scene puts the lower bound first.
    data += "#40=IFCPROPERTYBOUNDEDVALUE('Range',$,IFCREAL(10.),IFCREAL(2.),$,IFCREAL(5.));\n"
            "#41=IFCPROPERTYBOUNDEDVALUE('Above',$,$,IFCREAL(2.),$);\n" // IFC2X3's five attributes, no upper bound
            "#42=IFCPROPERTYTABLEVALUE('Curve',$,(IFCREAL(1.),IFCREAL(2.)),(IFCREAL(10.),IFCREAL(20.)),$,$,$,$);\n"
            "#43=IFCPROPERTYREFERENCEVALUE('Material',$,$,#80);\n"
            "#44=IFCPROPERTYREFERENCEVALUE('Author',$,$,#81);\n"
            "#45=IFCCOMPLEXPROPERTY('Frame',$,'Dimensions',(#46,#47,#48));\n"
            "#46=IFCPROPERTYSINGLEVALUE('Width',$,IFCLENGTHMEASURE(90.),$);\n"
            "#47=IFCCOMPLEXPROPERTY('Inner',$,'Sub',(#46));\n"
            "#48=IFCCOMPLEXPROPERTY('Loop',$,'Itself',(#48));\n"
            "#80=IFCMATERIAL('Concrete',$,$);\n"
            "#81=IFCPERSON($,'Doe','John',$,$,$,$,$);\n"
            "#49=IFCPROPERTYSET('3sPset',$,'Pset_Test',$,(#40,#41,#42,#43,#44,#45));\n"
            "#50=IFCRELDEFINESBYPROPERTIES('3sRel',$,$,$,(#20),#49);\n";
    data += drawnProduct(20, "IFCWALL", "3sA", "A", "");
    SceneOptions options;
    options.properties = true;
    Scene const scene = sceneOf(ifc::test::ifcText(data), options);
    ASSERT_EQ(scene.propertySets.size(), 1u);
    std::vector<Property> const& p = scene.propertySets[0].properties;
    ASSERT_EQ(p.size(), 6u);
    using Kind = Property::Kind;
    EXPECT_EQ(p[0].kind, Kind::bounded);
    EXPECT_EQ(p[0].values, (std::vector<PropertyValue>{2.0, 10.0, 5.0})); // lower, upper, set point
    EXPECT_EQ(p[0].valueType, "IFCREAL");
    // Two values, not three: with only five attributes there is no set point to read. The missing
    // upper bound still holds its place as monostate, so that 2.0 can be known as the lower one.
    EXPECT_EQ(p[1].values, (std::vector<PropertyValue>{2.0, std::monostate{}}));
    EXPECT_EQ(p[2].kind, Kind::table);
    // The defining column is in values and the defined one in definedValues, matched by position:
    // 1 gives 10 and 2 gives 20.
    EXPECT_EQ(p[2].values, (std::vector<PropertyValue>{1.0, 2.0}));
    EXPECT_EQ(p[2].definedValues, (std::vector<PropertyValue>{10.0, 20.0}));
    EXPECT_EQ(p[3].kind, Kind::reference);
    EXPECT_EQ(p[3].valueType, "IFCMATERIAL");
    EXPECT_EQ(p[3].referenceId, 80u);
    EXPECT_EQ(p[3].values, std::vector<PropertyValue>{std::string("Concrete")});
    EXPECT_EQ(p[4].valueType, "IFCPERSON");
    EXPECT_EQ(p[4].values, std::vector<PropertyValue>{std::string("Doe")}); // no Identification: the family name
    EXPECT_EQ(p[5].kind, Kind::complex);
    EXPECT_EQ(p[5].valueType, "Dimensions");
    ASSERT_EQ(p[5].parts.size(), 3u);
    EXPECT_EQ(p[5].parts[0].values, std::vector<PropertyValue>{90.0});
    // 'Inner' holds #46 as well, the same property that 'Frame' holds directly, so one property
    // may appear at two levels without being taken for a loop.
    ASSERT_EQ(p[5].parts[1].parts.size(), 1u);
    EXPECT_EQ(p[5].parts[1].parts[0].name, "Width");
    // A complex property that holds itself ends at the depth limit rather than recursing without end.
    std::size_t depth = 0;
    // Follows the first part down from 'Loop', whose only part in the file is itself. The walk
    // ends at the first level without parts, and the number of steps shows how deep the reader
    // went.
    for (Property const* loop = &p[5].parts[2]; !loop->parts.empty(); loop = &loop->parts[0]) {
        ++depth;
    }
    EXPECT_LT(depth, 10u);
}

TEST(Scene, AnIfc2x3GeoreferenceIsReadFromTheSitesPropertySets)
{
    // A set of the same name on no site comes first in the file; the site's is the one.
    std::string data(ifc::test::projectInMillimetres);
    // Only #30 is a site, and #51 and #52 give it the sets #40 and #47. The name of #40 starts
    // with "EPset" and that of #39 with "ePset", so the case of the letters must not matter. If
    // #39 were picked, the eastings would be 1.
    data += "#30=IFCSITE('3sSite',$,'Site',$,$,#90,$,$,.ELEMENT.,$,$,$,$,$);\n"
            "#33=IFCRELAGGREGATES('3sRel1',$,$,$,#1,(#30));\n"
            "#39=IFCPROPERTYSET('3sOther',$,'ePset_MapConversion',$,(#41));\n"
            "#40=IFCPROPERTYSET('3sConv',$,'EPset_MapConversion',$,(#42,#43,#44,#45,#46));\n"
            "#41=IFCPROPERTYSINGLEVALUE('Eastings',$,IFCREAL(1.),$);\n"
            "#42=IFCPROPERTYSINGLEVALUE('Eastings',$,IFCLENGTHMEASURE(333000.5),$);\n"
            "#43=IFCPROPERTYSINGLEVALUE('Northings',$,IFCLENGTHMEASURE(5800000.),$);\n"
            "#44=IFCPROPERTYSINGLEVALUE('OrthogonalHeight',$,IFCLENGTHMEASURE(35.),$);\n"
            "#45=IFCPROPERTYSINGLEVALUE('XAxisAbscissa',$,IFCREAL(0.6),$);\n"
            "#46=IFCPROPERTYSINGLEVALUE('XAxisOrdinate',$,IFCREAL(0.8),$);\n"
            "#47=IFCPROPERTYSET('3sCrs',$,'ePset_ProjectedCRS',$,(#48,#49,#50));\n"
            "#48=IFCPROPERTYSINGLEVALUE('Name',$,IFCLABEL('EPSG:25833'),$);\n"
            "#49=IFCPROPERTYSINGLEVALUE('MapZone',$,IFCLABEL('33N'),$);\n"
            "#50=IFCPROPERTYSINGLEVALUE('MapUnit',$,IFCLABEL('METRE'),$);\n"
            "#51=IFCRELDEFINESBYPROPERTIES('3sRel2',$,$,$,(#30),#40);\n"
            "#52=IFCRELDEFINESBYPROPERTIES('3sRel3',$,$,$,(#30),#47);\n";
    // Opened with the default options, which leave the scene's property sets empty, so the
    // georeference must be read from the sets even when they are not asked for.
    Scene const scene = sceneOf(ifc::test::ifcText(data, "IFC2X3"));
    ASSERT_TRUE(scene.georeference);
    Georeference const& g = *scene.georeference;
    EXPECT_TRUE(g.fromPropertySets);
    // With no conversion entity in the file, the ids are those of the two property sets: 40 here
    // and 47 for the coordinate system.
    EXPECT_EQ(g.mapConversionId, 40u);
    EXPECT_DOUBLE_EQ(g.eastings, 333000.5);
    EXPECT_DOUBLE_EQ(g.northings, 5800000.0);
    EXPECT_DOUBLE_EQ(g.orthogonalHeight, 35.0);
    EXPECT_DOUBLE_EQ(g.xAxisAbscissa, 0.6);
    EXPECT_DOUBLE_EQ(g.xAxisOrdinate, 0.8);
    EXPECT_DOUBLE_EQ(g.scale, 1.0); // absent: IFC's default
    EXPECT_EQ(g.crsId, 47u);
    EXPECT_EQ(g.crsName, "EPSG:25833");
    EXPECT_EQ(g.mapZone, "33N");
    EXPECT_EQ(g.mapUnit, "METRE");
    // The entities win over the property sets where a file has both.
    EXPECT_FALSE(sceneOf(building()).georeference->fromPropertySets);
}

// The same meshes, instances and materials in both scenes, to the bit.
void expectSameDrawing(Scene const& a, Scene const& b)
{
    EXPECT_EQ(a.counts.triangles, b.counts.triangles);
    // An ASSERT ends only this function, not the calling test; it is needed here because the loop
    // indexes both lists by the length of the first.
    ASSERT_EQ(a.meshes.size(), b.meshes.size());
    for (std::size_t m = 0; m < a.meshes.size(); ++m) {
        MeshInfo const& x = a.meshes[m];
        MeshInfo const& y = b.meshes[m];
        // An entry may have no mesh. Both scenes must agree on that before either pointer is
        // followed.
        ASSERT_EQ(bool(x.mesh), bool(y.mesh)) << m;
        EXPECT_EQ(x.source, y.source);
        EXPECT_EQ(x.notes, y.notes);
        EXPECT_EQ(x.origin, y.origin);
        if (x.mesh) {
            // Compared with plain equality and no tolerance: the order of the arithmetic, and of
            // the corners, must not depend on how the work was shared out.
            EXPECT_EQ(x.mesh->positions, y.mesh->positions);
            EXPECT_EQ(x.mesh->normals, y.mesh->normals);
            EXPECT_EQ(x.mesh->texCoords, y.mesh->texCoords);
            EXPECT_EQ(x.mesh->triangles, y.mesh->triangles);
        }
    }
    ASSERT_EQ(a.instances.size(), b.instances.size());
    for (std::size_t i = 0; i < a.instances.size(); ++i) {
        // Mesh and material are compared as indices, so the tables must also be in the same order
        // in both scenes.
        EXPECT_EQ(a.instances[i].mesh, b.instances[i].mesh);
        EXPECT_EQ(a.instances[i].material, b.instances[i].material);
        EXPECT_EQ(a.instances[i].world, b.instances[i].world);
    }
    EXPECT_EQ(a.materials.size(), b.materials.size());
    EXPECT_EQ(a.textures.size(), b.textures.size());
}

TEST(Scene, FromBytesEqualsFromThePathAndAnyThreadCount)
{
    std::vector<std::filesystem::path> files{writeText("building.ifc", building())};
    // The samples are optional; without their folder the test runs on the fixture's building
    // alone.
    if (std::filesystem::exists(ZETDRAW_IFC_SAMPLES_DIR)) {
        // Textures are read beside the file: the buffer is told the same folder.
        files.push_back(std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "tessellation-with-image-texture.ifc");
        files.push_back(std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry" / "Sample_entities.ifc");
    }
    for (auto const& file : files) {
        SceneOptions options;
        options.properties = true;
        // Opened with the default thread count. The options are changed only afterwards, so the
        // second run differs in its source and in using a single thread.
        SceneResult const fromPath = openScene(file, options);
        ASSERT_TRUE(fromPath.scene) << fromPath.message;
        std::string const text = readText(file);
        options.threads = 1;
        options.extract.textureDirectory = file.parent_path();
        SceneResult const fromBytes = openSceneFromMemory(std::span<char const>(text.data(), text.size()), options);
        ASSERT_TRUE(fromBytes.scene) << fromBytes.message;
        Scene const& a = *fromPath.scene;
        Scene const& b = *fromBytes.scene;
        EXPECT_EQ(a.counts.bytes, b.counts.bytes);
        expectSameDrawing(a, b);
        ASSERT_EQ(a.products.size(), b.products.size());
        for (std::size_t p = 0; p < a.products.size(); ++p) {
            EXPECT_EQ(a.products[p].globalId, b.products[p].globalId);
            EXPECT_EQ(a.products[p].parent, b.products[p].parent);
            // The lists hold indices, so this also requires the sets to be numbered in the same
            // order in both scenes.
            EXPECT_EQ(a.products[p].propertySets, b.products[p].propertySets);
        }
        EXPECT_EQ(a.propertySets.size(), b.propertySets.size());
    }
}

// `count` products, each an extrusion of its own size placed at its own point: boxes, and every seventh a cylinder
// (round sides and caps, sets of several hundred corners), enough sets for the threads to share them out in pieces.
std::string manyExtrusions(int count)
{
    std::string data(ifc::test::projectInMillimetres);
    data += "#40=IFCAXIS2PLACEMENT2D(#41,$);\n#41=IFCCARTESIANPOINT((0.,0.));\n#43=IFCDIRECTION((0.,0.,1.));\n";
    for (int e = 0; e < count; ++e) {
        // Each product owns a block of ten ids, of which it uses the first eight: product 0 has
        // #1000 to #1007, product 1 has #1010 to #1017. The blocks start well above the shared #40
        // to #43, #90 and #91.
        int const id = 1000 + 10 * e;
        auto const ref = [&](int k) { return "#" + std::to_string(id + k); };
        data += ref(0) + "=IFCBUILDINGELEMENTPROXY('" + std::to_string(100000 + e) + "',$,'e',$,$," + ref(1) + "," +
                ref(4) + ",$,$);\n";
        data += ref(1) + "=IFCLOCALPLACEMENT(#90," + ref(2) + ");\n";
        data += ref(2) + "=IFCAXIS2PLACEMENT3D(" + ref(3) + ",$,$);\n";
        // A grid with 31 places to a row, 1000 apart: product 40 stands at x = 9000, y = 1000.
        data += ref(3) + "=IFCCARTESIANPOINT((" + std::to_string(1000 * (e % 31)) + ".," +
                std::to_string(1000 * (e / 31)) + ".,0.));\n";
        data += ref(4) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(5) + "));\n";
        data += ref(5) + "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + ref(6) + "));\n";
        // The sizes cycle with lengths 13, 11 and 17, which share no factor, so a box repeats only
        // after 2431 products. Cylinders use just 13 and 17, but as they come every seventh,
        // theirs repeat after 1547. With 1200 products no two have the same shape.
        std::string const size = std::to_string(100 + e % 13);
        // True for product 6, 13, 20 and so on; for these the size is the radius, for the boxes
        // the first side.
        data += ref(7) + (e % 7 == 6 ? "=IFCCIRCLEPROFILEDEF(.AREA.,$,#40," + size + ".);\n"
                                     : "=IFCRECTANGLEPROFILEDEF(.AREA.,$,#40," + size + ".," +
                                           std::to_string(50 + e % 11) + ".);\n");
        data += ref(6) + "=IFCEXTRUDEDAREASOLID(" + ref(7) + ",#91,#43," + std::to_string(300 + e % 17) + ".);\n";
    }
    return ifc::test::ifcText(data, "IFC4");
}

TEST(Scene, ManySmallSetsComeOutTheSameOnAnyNumberOfThreads)
{
    std::string const text = manyExtrusions(1200);
    // Uses EXPECT because an ASSERT cannot return from a lambda that gives back a value; the
    // callers therefore check the scene again before they use it.
    auto const open = [&](unsigned threads) {
        SceneOptions options;
        options.threads = threads;
        SceneResult result = openSceneFromMemory(std::span<char const>(text.data(), text.size()), options);
        EXPECT_TRUE(result.scene) << result.message;
        return result;
    };
    SceneResult const one = open(1);
    ASSERT_TRUE(one.scene);
    Scene const& a = *one.scene;
    ASSERT_EQ(a.products.size(), 1201U);   // and the project
    // Of the 1200 products 171 are cylinders. With one set for a box and two for a cylinder that
    // makes 1029 + 342 = 1371, above the 1024 asked for.
    ASSERT_GT(a.meshes.size(), 4U * 256U); // cylinders give two sets each: pieces of sets for every thread
    for (unsigned const threads : {2U, 8U, 15U}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        SceneResult const many = open(threads);
        ASSERT_TRUE(many.scene);
        expectSameDrawing(a, *many.scene);
    }
}

TEST(Scene, TheProgressCallbackCancelsEveryStageCleanly)
{
    std::filesystem::path const file = writeText("cancel.ifc", building());
    // One run for each stage: the callback agrees to all others and refuses at this one, so the
    // run has to get through the earlier stages first.
    for (Stage const stage : {Stage::reading, Stage::parsing, Stage::extracting, Stage::preparing, Stage::placing}) {
        std::size_t calls = 0;
        SceneOptions options;
        options.threads = 4;
        options.progress = [&](Stage at, std::uint64_t done, std::uint64_t total) {
            EXPECT_LE(done, total);
            // A plain counter although four threads are at work, so the test relies on the
            // callback not being entered by two of them at once.
            calls += at == stage ? 1 : 0;
            return at != stage;
        };
        SceneResult const result = openScene(file, options);
        EXPECT_EQ(result.status, SceneStatus::cancelled) << stageName(stage);
        EXPECT_EQ(result.stage, stage);
        EXPECT_FALSE(result.scene);
        // Exactly one call: none would mean that the stage never asks, and two that it went on
        // after the refusal.
        EXPECT_EQ(calls, 1u) << "asked again after answering false, in " << stageName(stage);
        EXPECT_EQ(result.message, std::string("cancelled while ") + stageName(stage));
    }
}

TEST(Scene, FailuresAreAnsweredWithWhatAndWhere)
{
    std::string text = building();
    // The added parenthesis opens a list that takes the instance's last ')' for its own end, so
    // the parameter list of #41 is still open when the ';' comes.
    text.replace(text.find("#41=IFCPROPERTYSINGLEVALUE('FireRating',$,"), 43,
                 "#41=IFCPROPERTYSINGLEVALUE('FireRating',$,(");
    SceneResult const malformed = openSceneFromMemory(std::span<char const>(text.data(), text.size()));
    EXPECT_EQ(malformed.status, SceneStatus::malformed);
    ASSERT_TRUE(malformed.stepError);
    // The error must name the instance that is broken, not the one after it where a reader might
    // first notice.
    EXPECT_EQ(malformed.stepError->entityId, std::optional<std::uint64_t>(41));
    EXPECT_EQ(malformed.stepErrorEntityType, "IFCPROPERTYSINGLEVALUE");
    EXPECT_NE(malformed.message.find("entity #41 (IFCPROPERTYSINGLEVALUE)"), std::string::npos) << malformed.message;

    SceneResult const missing = openScene(std::filesystem::path(ZETSCENE_TEST_OUTPUT) / "no-such-file.ifc");
    EXPECT_EQ(missing.status, SceneStatus::unreadable);
    // The first letter is left out so that both "No such file" and "no such file" match, as the
    // wording comes from the system.
    EXPECT_NE(missing.message.find("o such file"), std::string::npos) << missing.message;

    SceneOptions budget;
    budget.memoryBudgetBytes = 4096; // less than the file and its parsed instances
    SceneResult const over = openScene(writeText("budget.ifc", building()), budget);
    EXPECT_EQ(over.status, SceneStatus::overMemoryBudget);
    EXPECT_FALSE(over.scene);
    // The message gives whole MiB, rounded up: 4096 bytes are shown as 1, not 0.
    EXPECT_NE(over.message.find("over the memory budget of 1 MiB"), std::string::npos) << over.message;
    // 64 MiB, that is 67108864 bytes. The same building converts under it, which shows that the
    // refusal above was due to the budget and not to the file.
    budget.memoryBudgetBytes = std::uint64_t{64} << 20;
    EXPECT_EQ(openScene(writeText("budget.ifc", building()), budget).status, SceneStatus::ok);
}

// The instances of a file's text, by a plain scan: id → (keyword, parameters' text). std::regex would do, but GCC 12
// under the sanitizers warns inside it.
std::map<std::uint64_t, std::pair<std::string, std::string>> instancesInText(std::string const& text)
{
    std::map<std::uint64_t, std::pair<std::string, std::string>> found;
    for (std::size_t at = text.find('#'); at != std::string::npos; at = text.find('#', at + 1)) {
        std::size_t i = at + 1;
        std::uint64_t id = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            id = id * 10 + static_cast<std::uint64_t>(text[i++] - '0');
        }
        std::size_t const equals = text.find_first_not_of(' ', i);
        // No digit after the '#', or no '=' after the number, means that this does not start an
        // instance.
        if (i == at + 1 || equals == std::string::npos || text[equals] != '=') {
            continue; // a reference
        }
        std::size_t const start = text.find_first_not_of(' ', equals + 1);
        std::size_t const open = text.find('(', start);
        if (open == std::string::npos) {
            continue;
        }
        // The samples end each instance on its line.
        std::size_t end = text.find(';', open);
        // A ';' may also stand inside a quoted string. Only one at the end of a line or of the
        // text is taken as the end of the instance; others are passed over.
        while (end != std::string::npos && end + 1 < text.size() && text[end + 1] != '\n' && text[end + 1] != '\r') {
            end = text.find(';', end + 1);
        }
        if (end == std::string::npos) {
            continue;
        }
        // The length leaves out the closing ')' that must stand right before the ';'. In
        // "#5=A(1,2);" the '(' is at 4 and the ';' at 9, so 3 characters from 5 on are taken:
        // "1,2". An id that occurs twice keeps the later instance.
        found[id] = {text.substr(start, open - start), text.substr(open + 1, end - open - 2)};
        // Goes on behind the instance, so the references among its parameters are not looked at as
        // possible starts.
        at = end;
    }
    return found;
}

// The references in `text`, in order.
std::vector<std::uint64_t> referencesIn(std::string_view text)
{
    std::vector<std::uint64_t> ids;
    // Knows nothing of quoted strings, and a '#' without digits would give 0, so it is meant for
    // pieces of text that hold only references, such as "(#20,#24".
    for (std::size_t at = text.find('#'); at != std::string_view::npos; at = text.find('#', at + 1)) {
        std::uint64_t id = 0;
        for (std::size_t i = at + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
        }
        ids.push_back(id);
    }
    return ids;
}

TEST(Scene, ProductsOfASampleAreTheFilesWithTheirStoreys)
{
    std::filesystem::path const file =
        std::filesystem::path(ZETDRAW_IFC_SAMPLES_DIR) / "geometry" / "Sample_entities.ifc";
    if (!std::filesystem::exists(file)) {
        GTEST_SKIP() << "the shared samples are not there: " << file;
    }
    std::string const text = readText(file);
    auto const instances = instancesInText(text);
    // Which structure contains which elements, as the file's relations say: the last reference is the structure.
    std::map<std::uint64_t, std::uint64_t> containedIn;
    for (auto const& [id, instance] : instances) {
        if (instance.first == "IFCRELCONTAINEDINSPATIALSTRUCTURE") {
            // (..., (elements), structure): the one list, then the structure after it.
            std::string_view const all = instance.second;
            // The instance's own ')' was cut off by the scan, so the last one left closes the list
            // of elements. For "...,(#20,#24),#32" the part from there on gives the structure 32,
            // and the part between the two parentheses gives 20 and 24.
            std::size_t const close = all.rfind(')');
            std::size_t const open = all.rfind('(', close);
            std::vector<std::uint64_t> const structure = referencesIn(all.substr(close));
            ASSERT_EQ(structure.size(), 1u) << all;
            for (std::uint64_t const element : referencesIn(all.substr(open, close - open))) {
                containedIn[element] = structure[0];
            }
        }
    }
    // Without this, a scan that found nothing would leave little to compare with and hide the
    // reason for the failures below.
    ASSERT_FALSE(containedIn.empty());

    Scene const scene = sceneOf(text);
    std::size_t withGeometry = 0;
    std::size_t inStoreys = 0;
    for (std::uint32_t p = 0; p < scene.products.size(); ++p) {
        Product const& product = scene.products[p];
        auto const known = instances.find(product.expressId);
        // Every product of the scene must be an instance of the file, under the same id and with
        // the same keyword; none may be made up.
        ASSERT_NE(known, instances.end()) << product.expressId;
        EXPECT_EQ(product.ifcClass, known->second.first);
        std::string const& parameters = known->second.second; // 'GlobalId',...
        // The parameters begin with the quoted id: in "'abc',$" the second quote is at 4, so 3
        // characters from 1 on are taken.
        EXPECT_EQ(product.globalId, parameters.substr(1, parameters.find('\'', 1) - 1));
        EXPECT_EQ(product.globalId.size(), 22u);
        withGeometry += product.instanceCount > 0 ? 1 : 0;
        // Products without geometry, such as the structure, hang by aggregation and are not looked
        // for among the contained elements.
        if (product.instanceCount == 0) {
            continue;
        }
        auto const container = containedIn.find(product.expressId);
        ASSERT_NE(container, containedIn.end()) << product.expressId;
        ASSERT_TRUE(product.parent);
        EXPECT_EQ(scene.products[*product.parent].expressId, container->second);
        std::vector<std::uint32_t> const chain = scene.containers(p);
        ASSERT_FALSE(chain.empty());
        EXPECT_EQ(classOf(scene, chain.front()), "IFCPROJECT");
        // The last of the chain is the direct parent, so this counts the drawn products that stand
        // in a storey itself and not in a part of one.
        inStoreys += classOf(scene, chain.back()) == "IFCBUILDINGSTOREY" ? 1 : 0;
    }
    EXPECT_EQ(withGeometry, 2u);
    EXPECT_EQ(inStoreys, 2u);
}

} // namespace
} // namespace zet::scene
