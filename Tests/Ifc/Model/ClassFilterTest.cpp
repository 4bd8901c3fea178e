#include "Ifc/Model/ClassFilter.h"

#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <string>
#include <vector>

namespace zet::ifc {
namespace {

using test::extractAs;

// One product of `type` showing a triangle, and a wall type whose map no occurrence uses.
std::string oneProduct(std::string_view type)
{
    return "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(1.,0.,0.),(0.,1.,0.)));\n"
           "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
           "#12=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
           "#13=IFCPRODUCTDEFINITIONSHAPE($,$,(#12));\n"
           "#100=" +
           std::string(type) + "('3vB2YO$MX4xv5uCqZZG05x',$,$,$,$,#90,#13,$,$);\n";
}

ExtractOptions filters(std::vector<std::string> included, std::vector<std::string> excluded)
{
    ExtractOptions options;
    options.includedClasses = std::move(included);
    options.excludedClasses = std::move(excluded);
    return options;
}

TEST(ClassFilter, FollowsEachReleasesOwnHierarchy)
{
    struct Case {
        char const* schema;
        char const* type;
        ExtractOptions options;
        bool drawn;
    };
    std::vector<Case> const cases{
        // The defaults: openings (with IFC4's standard case), voids and spaces are left out, the rest drawn.
        {"IFC4", "IFCOPENINGSTANDARDCASE", {}, false},
        {"IFC4X3", "IFCVOIDINGFEATURE", {}, false},
        {"IFC2X3", "IFCSPACE", {}, false},
        {"IFC2X3", "IFCWALLSTANDARDCASE", {}, true},
        {"IFC4", "IFCSPACE", filters({}, {}), true},
        // A class covers its subtypes however deep, in the file's release, whatever the case of the name.
        {"IFC2X3", "IFCWALLSTANDARDCASE", filters({}, {"ifcwall"}), false},
        {"IFC4X3", "IFCPAVEMENT", filters({"IfcBuiltElement"}, {}), true},
        {"IFC4X3", "IFCBUILDING", filters({}, {"IfcFacility"}), false},
        {"IFC4", "IFCBUILDING", filters({}, {"IfcFacility"}), true},
        {"IFC4", "IFCSTRUCTURALSURFACEMEMBERVARYING", filters({"IfcStructuralItem"}, {}), true},
        // IFC2X3 puts parts under building elements, IFC4 under element components.
        {"IFC2X3", "IFCBUILDINGELEMENTPART", filters({"IfcBuildingElement"}, {}), true},
        {"IFC4", "IFCBUILDINGELEMENTPART", filters({"IfcBuildingElement"}, {}), false},
        {"IFC4", "IFCBUILDINGELEMENTPART", filters({"IfcElementComponent"}, {}), true},
        // An entity the file's release does not define filters as the release that does defines it.
        {"IFC4X3", "IFCBEAMSTANDARDCASE", filters({}, {"IfcBeam"}), false},
        // Included classes are filtered by the exclusions within them, except one named in both.
        {"IFC4", "IFCOPENINGELEMENT", filters({"IfcElement"}, {"IfcOpeningElement"}), false},
        {"IFC4", "IFCSPACE", filters({"IfcSpace"}, {"IfcOpeningElement", "IfcSpace"}), true},
        {"IFC4", "IFCWALL", filters({"IfcSlab"}, {}), false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.schema) + " " + c.type);
        TessellatedModel const model = extractAs(c.schema, oneProduct(c.type), c.options);
        EXPECT_EQ(model.products.size(), c.drawn ? 1U : 0U);
        auto const expected = c.drawn ? std::vector<std::pair<std::string, std::uint64_t>>{}
                                      : std::vector<std::pair<std::string, std::uint64_t>>{{c.type, 1}};
        EXPECT_EQ(model.leftOutByClass, expected);
        EXPECT_TRUE(model.diagnostics.empty()) << model.diagnostics[0].toString();
    }
}

TEST(ClassFilter, TypeObjectsFollowTheirOccurrencesClass)
{
    std::string const wallType = oneProduct("IFCWALL") +
                                 "#50=IFCWALLTYPE('3aB2YO$MX4xv5uCqZZG05x',$,'type',$,$,$,(#60),$,$,.NOTDEFINED.);\n"
                                 "#60=IFCREPRESENTATIONMAP(#61,#12);#61=IFCAXIS2PLACEMENT3D(#92,$,$);\n";
    ExtractOptions walls = filters({"IfcWall"}, {});
    walls.includeUnusedTypeMaps = true;
    EXPECT_EQ(extractAs("IFC4", wallType, walls).products.size(), 2U);
    ExtractOptions noWalls = filters({}, {"IfcWall"});
    noWalls.includeUnusedTypeMaps = true;
    EXPECT_TRUE(extractAs("IFC4", wallType, noWalls).products.empty());
}

TEST(ClassFilter, UnknownNamesAreReportedAndIgnored)
{
    TessellatedModel const model = extractAs("IFC4", oneProduct("IFCWALL"), filters({}, {"IfcWal", "IfcSpace"}));
    EXPECT_EQ(model.products.size(), 1U);
    ASSERT_EQ(model.diagnostics.size(), 1U);
    EXPECT_NE(model.diagnostics[0].message.find("IfcWal, which is no IFC product class"), std::string::npos);
}

TEST(ClassFilter, KnowsTheClassesOfEveryReleaseAndSuggestsTheClosest)
{
    for (char const* name : {"IfcWall", "IFCWALLSTANDARDCASE", "ifcbuiltelement", "IfcBuildingElementComponent",
                             "IfcAlignment", "IfcProduct", "IfcStructuralSurfaceMemberVarying"}) {
        EXPECT_TRUE(isKnownClass(name)) << name;
    }
    for (char const* name : {"IfcWal", "IfcWallType", "IfcCartesianPoint", "", "IfcRoot"}) {
        EXPECT_FALSE(isKnownClass(name)) << name;
    }
    EXPECT_EQ(closestClasses("ifcwal", 1), std::vector<std::string>{"IfcWall"});
    EXPECT_EQ(closestClasses("IfcSpase"), std::vector<std::string>{"IfcSpace"}); // not IfcPile, three edits away
    std::vector<std::string> const walls = closestClasses("IfcWallStandartCase");
    ASSERT_FALSE(walls.empty());
    EXPECT_EQ(walls[0], "IfcWallStandardCase");
}

} // namespace
} // namespace zet::ifc
