/*
 * Checks how the length and plane angle units of a project are read from small STEP texts. The
 * texts hang together by fixed ids: the project #1 names the unit assignment #2, and #2 lists the
 * units under test. The length tests run a whole extraction and look at the unit stored in the
 * model, while the angle test calls the reader directly with a context and a diagnostics list of
 * its own. Both cover usable units as well as the fallback to a factor of 1.
 */
#include <gtest/gtest.h>

#include "Ifc/Model/LengthUnitPrivate.h"
#include "IfcFixture.h"

#include <string>
#include <vector>

namespace zet::ifc {
namespace {

using test::hasDiagnostic;
using test::ifcText;

TessellatedModel extractOnly(std::string const& data)
{
    return extractTessellatedModel(parseStepText(ifcText(data)));
}

TEST(LengthUnit, ReadsSiAndConversionBasedUnits)
{
    // Refers to #2 for its units, so the text a case appends has to define #2 and whatever that
    // leads to.
    std::string const project = "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n";
    std::string const metre = "#8=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n";
    std::string const millimetre = "#9=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n";
    // Names #6 without defining it; a case that uses this string must append `exponents` too.
    std::string const degree = "#4=IFCCONVERSIONBASEDUNIT(#6,.PLANEANGLEUNIT.,'degree',#10);\n"
                               "#10=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925),#11);\n"
                               "#11=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n";
    std::string const exponents = "#6=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n";
    struct Case {
        char const* name;
        std::string units;
        double metres;
        // For an SI unit this is prefix and name joined, as in MILLIMETRE; for a conversion based
        // unit it is the name as the data writes it.
        char const* unitName;
    };
    // A conversion factor counts in its own unit component, which need not be the metre: the foot
    // is 304.8 of #9, so 304.8 × 0.001 = 0.3048. The inch case lists the degree first, so the
    // length unit has to be found by its type and not by its position. The yard shows that a
    // factor given as a ratio measure is read as well.
    std::vector<Case> const cases{
        {"millimetre", "#2=IFCUNITASSIGNMENT((#9));\n" + millimetre, 0.001, "MILLIMETRE"},
        {"metre", "#2=IFCUNITASSIGNMENT((#8));\n" + metre, 1.0, "METRE"},
        {"centimetre", "#2=IFCUNITASSIGNMENT((#3));\n#3=IFCSIUNIT(*,.LENGTHUNIT.,.CENTI.,.METRE.);\n", 0.01,
         "CENTIMETRE"},
        {"inch after other units",
         "#2=IFCUNITASSIGNMENT((#4,#5));\n" + degree + exponents +
             "#5=IFCCONVERSIONBASEDUNIT(#6,.LENGTHUNIT.,'inch',#7);\n#7=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.0254),#8)"
             ";\n" +
             metre,
         0.0254, "inch"},
        {"foot through millimetres",
         "#2=IFCUNITASSIGNMENT((#5));\n" + exponents +
             "#5=IFCCONVERSIONBASEDUNIT(#6,.LENGTHUNIT.,'foot',#7);\n#7=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(304.8),#9);"
             "\n" +
             millimetre,
         0.3048, "foot"},
        {"factor as a plain ratio",
         "#2=IFCUNITASSIGNMENT((#5));\n" + exponents +
             "#5=IFCCONVERSIONBASEDUNIT(#6,.LENGTHUNIT.,'yard',#7);\n#7=IFCMEASUREWITHUNIT(IFCRATIOMEASURE(0.9144),#8);"
             "\n" +
             metre,
         0.9144, "yard"},
    };
    for (Case const& c : cases) {
        TessellatedModel const model = extractOnly(project + c.units);
        EXPECT_DOUBLE_EQ(model.lengthUnitInMetres, c.metres) << c.name;
        EXPECT_EQ(model.lengthUnitName, c.unitName) << c.name;
        // The message is evaluated only if the check fails, so `diagnostics[0]` exists whenever it
        // is read.
        EXPECT_TRUE(model.diagnostics.empty()) << c.name << ": " << model.diagnostics[0].toString();
    }
}

TEST(LengthUnit, FallsBackToMetresWhenTheUnitCannotBeUsed)
{
    std::string const project = "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n";
    struct Case {
        char const* name;
        std::string data;
        // Id the report must carry; 0 where there is no entity to name.
        std::uint64_t entity;
        char const* reason;
    };
    // A unit counts only when the project leads to it: the first case holds a valid millimetre
    // unit but no project, and still gives metres. In the loop case #5 is 2 of #5, so following
    // the factors would never end without the depth limit of 8. The last case names #70, which is
    // not defined.
    std::vector<Case> const cases{
        {"no project", "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);", 0, "no IfcProject"},
        {"no units", "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,$);", 1, "states no units"},
        {"no length unit", project + "#2=IFCUNITASSIGNMENT((#3));#3=IFCSIUNIT(*,.TIMEUNIT.,$,.SECOND.);", 2,
         "no usable LENGTHUNIT"},
        {"zero factor",
         project + "#2=IFCUNITASSIGNMENT((#5));#5=IFCCONVERSIONBASEDUNIT($,.LENGTHUNIT.,'none',#7);"
                   "#7=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(0.),#8);#8=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);",
         5, "not a positive length"},
        {"unit refers to itself",
         project + "#2=IFCUNITASSIGNMENT((#5));#5=IFCCONVERSIONBASEDUNIT($,.LENGTHUNIT.,'loop',#7);"
                   "#7=IFCMEASUREWITHUNIT(IFCLENGTHMEASURE(2.),#5);",
         5, "nested deeper than 8"},
        {"dangling factor", project + "#2=IFCUNITASSIGNMENT((#5));#5=IFCCONVERSIONBASEDUNIT($,.LENGTHUNIT.,'x',#70);",
         5, "ConversionFactor of IfcConversionBasedUnit refers to #70"},
    };
    for (Case const& c : cases) {
        TessellatedModel const model = extractOnly(c.data);
        // Compared exactly, because the fallback is a fixed 1.0 and not a computed product.
        EXPECT_EQ(model.lengthUnitInMetres, 1.0) << c.name;
        EXPECT_TRUE(hasDiagnostic(model, c.entity, c.reason))
            << c.name << ": " << (model.diagnostics.empty() ? "none" : model.diagnostics[0].toString());
    }
}

} // namespace
} // namespace zet::ifc

namespace zet::ifc {
namespace {

TEST(PlaneAngleUnit, RadiansPerUnitAsTheProjectStatesThemAndRadiansOtherwise)
{
    std::string const project = "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n";
    std::string const radian = "#11=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n";
    std::string const length = "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n";
    // Takes the factor as text so that it lands in the data exactly as written. The result already
    // contains #6 and #11, so a case using it must not append `radian` again.
    auto const degree = [&](char const* factor) {
        return "#4=IFCCONVERSIONBASEDUNIT(#6,.PLANEANGLEUNIT.,'DEGREE',#10);\n#10=IFCMEASUREWITHUNIT("
               "IFCPLANEANGLEMEASURE(" +
               std::string(factor) + "),#11);\n#6=IFCDIMENSIONALEXPONENTS(0,0,0,0,0,0,0);\n" + radian;
    };
    struct Case {
        char const* name;
        std::string data;
        char const* schema;
        double radians;
        char const* report; // expected on #4, or null for none at all
    };
    // A project without an angle unit gives 1.0 and no report, whereas the length test above
    // expects a report when units are absent. Only a stated but unusable factor, here zero, is
    // reported, on the conversion unit #4.
    std::vector<Case> const cases{
        {"radian", project + "#2=IFCUNITASSIGNMENT((#3,#11));\n" + length + radian, "IFC4", 1.0, nullptr},
        {"degree", project + "#2=IFCUNITASSIGNMENT((#3,#4));\n" + length + degree("0.0174532925199433"), "IFC4",
         0.0174532925199433, nullptr},
        {"degree in IFC2X3", project + "#2=IFCUNITASSIGNMENT((#4,#3));\n" + length + degree("0.0174532925199433"),
         "IFC2X3", 0.0174532925199433, nullptr},
        {"none stated in IFC2X3", project + "#2=IFCUNITASSIGNMENT((#3));\n" + length, "IFC2X3", 1.0, nullptr},
        {"no units at all", "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,$);\n", "IFC4", 1.0, nullptr},
        {"a factor of zero", project + "#2=IFCUNITASSIGNMENT((#3,#4));\n" + length + degree("0."), "IFC4", 1.0,
         "not a positive angle"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        StepFile const file = parseStepText(test::ifcText(c.data, c.schema));
        std::vector<Diagnostic> diagnostics;
        // Reports made through the context arrive in `diagnostics`, which the checks below read.
        ExtractContext const context(file, diagnostics);
        EXPECT_DOUBLE_EQ(projectPlaneAngleUnit(context), c.radians);
        if (c.report == nullptr) {
            EXPECT_TRUE(diagnostics.empty()) << diagnostics[0].toString();
        } else {
            // Stops the test unless there is exactly one report, since the next lines index the
            // first.
            ASSERT_EQ(diagnostics.size(), 1u);
            EXPECT_EQ(diagnostics[0].entityId, 4u);
            EXPECT_NE(diagnostics[0].message.find(c.report), std::string::npos) << diagnostics[0].message;
        }
    }
}

} // namespace
} // namespace zet::ifc
