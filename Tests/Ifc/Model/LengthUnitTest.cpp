#include <gtest/gtest.h>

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
    std::string const project = "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n";
    std::string const metre = "#8=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);\n";
    std::string const millimetre = "#9=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n";
    std::string const degree = "#4=IFCCONVERSIONBASEDUNIT(#6,.PLANEANGLEUNIT.,'degree',#10);\n"
                               "#10=IFCMEASUREWITHUNIT(IFCPLANEANGLEMEASURE(0.0174532925),#11);\n"
                               "#11=IFCSIUNIT(*,.PLANEANGLEUNIT.,$,.RADIAN.);\n";
    std::string const exponents = "#6=IFCDIMENSIONALEXPONENTS(1,0,0,0,0,0,0);\n";
    struct Case {
        char const* name;
        std::string units;
        double metres;
        char const* unitName;
    };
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
        EXPECT_TRUE(model.diagnostics.empty()) << c.name << ": " << model.diagnostics[0].toString();
    }
}

TEST(LengthUnit, FallsBackToMetresWhenTheUnitCannotBeUsed)
{
    std::string const project = "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'p',$,$,$,$,$,#2);\n";
    struct Case {
        char const* name;
        std::string data;
        std::uint64_t entity;
        char const* reason;
    };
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
        EXPECT_EQ(model.lengthUnitInMetres, 1.0) << c.name;
        EXPECT_TRUE(hasDiagnostic(model, c.entity, c.reason))
            << c.name << ": " << (model.diagnostics.empty() ? "none" : model.diagnostics[0].toString());
    }
}

} // namespace
} // namespace zet::ifc
