#include <gtest/gtest.h>

#include "IfcFixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace zet::ifc {
namespace {

using test::ifcText;
using test::projectInMillimetres;

/// Where the lists of two models first differ, or empty when they are equal.
template <class T>
std::string firstDifference(char const* what, std::vector<T> const& a, std::vector<T> const& b)
{
    if (a.size() != b.size()) {
        return std::string(what) + ": " + std::to_string(a.size()) + " against " + std::to_string(b.size());
    }
    auto const [at, unused] = std::mismatch(a.begin(), a.end(), b.begin());
    return at == a.end() ? std::string() : std::string(what) + " differ from #" + std::to_string(at - a.begin());
}

/// Extracts `file` with each thread count and expects every model equal, field by field, to the one of one thread,
/// which it returns.
TessellatedModel expectSameForAnyThreadCount(StepFile const& file, ExtractOptions options, std::string const& name)
{
    options.instancesPerThread = 1; // small fixtures on every thread they ask for
    options.threads = 1;
    TessellatedModel const serial = extractTessellatedModel(file, options);
    for (unsigned const threads : {2U, 3U, 8U, 15U}) {
        options.threads = threads;
        TessellatedModel const model = extractTessellatedModel(file, options);
        std::string const where = name + " on " + std::to_string(threads) + " threads: ";
        EXPECT_EQ(firstDifference("products", serial.products, model.products), "") << where;
        EXPECT_EQ(firstDifference("geometries", serial.geometries, model.geometries), "") << where;
        EXPECT_EQ(firstDifference("styles", serial.styles, model.styles), "") << where;
        EXPECT_EQ(firstDifference("textures", serial.textures, model.textures), "") << where;
        EXPECT_EQ(firstDifference("diagnostics", serial.diagnostics, model.diagnostics), "") << where;
        EXPECT_EQ(serial, model) << where << "(schema, unit or counts)";
    }
    return serial;
}

/// A file whose products, spread over the whole file, share what the extraction caches: a representation map (an
/// extrusion and a styled, textured face set), a mapped item that cannot be resolved, a placement of the wrong kind,
/// materials of products and of a type, class colours; with voided walls, curve members, spaces and an item kind
/// not read, so that every chunk of a parallel walk meets some of each and reports them as the serial walk does.
std::string sharedEverywhere(int products)
{
    std::string text(projectInMillimetres);
    text += "#10=IFCCARTESIANPOINTLIST3D(((0.,0.,0.),(100.,0.,0.),(0.,100.,0.)));\n"
            "#11=IFCTRIANGULATEDFACESET(#10,$,$,((1,2,3)),$);\n"
            "#12=IFCSTYLEDITEM(#11,(#13),$);#13=IFCSURFACESTYLE('blue',.BOTH.,(#14));"
            "#14=IFCSURFACESTYLESHADING(#15,$);#15=IFCCOLOURRGB($,0.,0.,1.);\n"
            "#16=IFCTEXTUREVERTEXLIST(((0.,0.),(1.,0.),(0.,1.)));\n"
            "#17=IFCPIXELTEXTURE(.T.,.F.,$,$,$,1,1,3,(\"0FF0000\"));\n"
            "#18=IFCINDEXEDTRIANGLETEXTUREMAP((#17),#11,#16,$);\n"
            "#19=IFCSECTIONEDSPINE($,$,$);\n"
            "#20=IFCEXTRUDEDAREASOLID(#21,$,#23,300.);#21=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,100.,200.);"
            "#23=IFCDIRECTION((0.,0.,1.));\n"
            "#30=IFCREPRESENTATIONMAP(#91,#31);#31=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20,#11));\n"
            "#40=IFCMAPPEDITEM(#999,#41);#41=IFCCARTESIANTRANSFORMATIONOPERATOR3D($,$,#92,$,$);\n"
            "#42=IFCMAPPEDITEM(#30,#41);\n"
            "#43=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#42));\n"
            "#44=IFCSHAPEREPRESENTATION($,'Body','MappedRepresentation',(#40,#42,#19));\n"
            "#45=IFCSHAPEREPRESENTATION($,'Body','Tessellation',(#11));\n"
            "#46=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(#20));\n"
            "#50=IFCMATERIAL('steel',$,$);#51=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#52),#50);"
            "#52=IFCSTYLEDREPRESENTATION(#500,$,$,(#53));#53=IFCSTYLEDITEM($,(#54),$);"
            "#54=IFCSURFACESTYLE('red',.BOTH.,(#55));#55=IFCSURFACESTYLESHADING(#56,$);#56=IFCCOLOURRGB($,1.,0.,0.);\n"
            "#60=IFCMATERIAL('oak',$,$);#61=IFCMATERIALDEFINITIONREPRESENTATION($,$,(#62),#60);"
            "#62=IFCSTYLEDREPRESENTATION(#500,$,$,(#63));#63=IFCSTYLEDITEM($,(#64),$);"
            "#64=IFCSURFACESTYLE('brown',.BOTH.,(#65));#65=IFCSURFACESTYLESHADING(#66,$);#66=IFCCOLOURRGB($,0.5,0.3,0.);\n"
            "#70=IFCBEAMTYPE('2kTvXnbbzCWw8lcMd1dR4o',$,'type',$,$,$,$,$,$,.BEAM.);\n"
            "#80=IFCLOCALPLACEMENT(#92,#91);\n"
            "#500=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#91,$);\n";
    std::string steel;
    std::string typed;
    for (int i = 0; i < products; ++i) {
        int const id = 1000 + 20 * i;
        auto const ref = [&](int k) { return "#" + std::to_string(id + k); };
        std::string const guid = "0000000000000000" + std::to_string(100000 + i);
        std::string const placement = i % 7 == 3 ? "#80" : ref(1);
        char const* const types[] = {"IFCBEAM", "IFCWALL", "IFCCOLUMN", "IFCBUILDINGELEMENTPROXY", "IFCSLAB"};
        std::string representation;
        switch (i % 5) {
        case 0: representation = "#43"; break; // the map
        case 1: representation = "#44"; break; // the map, a fault and an item not read
        case 2: representation = "#45"; break; // the styled face set itself
        case 3: representation = "#46"; break; // the extrusion, unstyled
        default: representation = ref(5); break; // a solid of its own
        }
        text += ref(0) + "=" + types[i % 5] + "('" + guid + "',$,'p" + std::to_string(i) + "',$,'kind'," + placement +
                "," + ref(2) + ",$,$);\n" + ref(1) + "=IFCLOCALPLACEMENT(#90," + ref(3) + ");" + ref(3) +
                "=IFCAXIS2PLACEMENT3D(" + ref(4) + ",$,$);" + ref(4) + "=IFCCARTESIANPOINT((" +
                std::to_string(1000 * i) + ".,0.,0.));\n" + ref(2) + "=IFCPRODUCTDEFINITIONSHAPE($,$,(" +
                representation + "));\n" + ref(5) + "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + ref(6) +
                "));" + ref(6) + "=IFCEXTRUDEDAREASOLID(#21,$,#23," + std::to_string(100 + i) + ".);\n";
        if (i % 5 == 4 && i % 6 == 0) { // voided by an opening through the middle of its solid
            text += ref(10) + "=IFCOPENINGELEMENT('" + guid.substr(0, 15) + "o" + std::to_string(100000 + i) +
                    "',$,$,$,$," + ref(1) + "," + ref(11) + ",$,$);\n" + ref(11) +
                    "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(12) + "));" + ref(12) +
                    "=IFCSHAPEREPRESENTATION($,'Body','SweptSolid',(" + ref(13) + "));" + ref(13) +
                    "=IFCEXTRUDEDAREASOLID(" + ref(14) + ",$,#23,1000.);" + ref(14) +
                    "=IFCRECTANGLEPROFILEDEF(.AREA.,$,$,20.,20.);\n" + ref(15) + "=IFCRELVOIDSELEMENT('" +
                    guid.substr(0, 15) + "v" + std::to_string(100000 + i) + "',$,$,$," + ref(0) + "," + ref(10) +
                    ");\n";
        }
        if (i % 11 == 5) {
            text += ref(16) + "=IFCSTRUCTURALCURVEMEMBER('" + guid.substr(0, 15) + "c" + std::to_string(100000 + i) +
                    "',$,$,$,$,#90," + ref(17) + ",$,.RIGID_JOINED_MEMBER.,#23);" + ref(17) +
                    "=IFCPRODUCTDEFINITIONSHAPE($,$,(" + ref(18) + "));" + ref(18) +
                    "=IFCTOPOLOGYREPRESENTATION($,'Reference','Edge',());\n";
        }
        if (i % 13 == 6) {
            text += ref(19) + "=IFCSPACE('" + guid.substr(0, 15) + "s" + std::to_string(100000 + i) +
                    "',$,$,$,$,#90,#101,$,$,$,$);\n";
        }
        (i % 3 == 0 ? steel : typed) += "," + ref(0);
    }
    text += "#101=IFCPRODUCTDEFINITIONSHAPE($,$,(#45));\n";
    text += "#600=IFCRELASSOCIATESMATERIAL('4kTvXnbbzCWw8lcMd1dR4o',$,$,$,(" + steel.substr(1) + "),#50);\n";
    text += "#601=IFCRELDEFINESBYTYPE('3kTvXnbbzCWw8lcMd1dR4o',$,$,$,(" + typed.substr(1) + "),#70);\n";
    text += "#602=IFCRELASSOCIATESMATERIAL('5kTvXnbbzCWw8lcMd1dR4o',$,$,$,(#70),#60);\n";
    return ifcText(text);
}

TEST(ThreadCount, ExtractsTheSameModelOnAnyNumberOfThreads)
{
    // Enough products over the one map that every thread count is used (a thread per 64 products per map).
    StepFile const file = parseStepText(sharedEverywhere(1000));
    // The fixture must reach what it is meant to exercise, or the comparison proves little.
    ExtractOptions one;
    one.threads = 1;
    TessellatedModel const model = extractTessellatedModel(file, one);
    ASSERT_GT(model.products.size(), 900U);
    EXPECT_GE(model.styles.size(), 3U);
    EXPECT_EQ(model.textures.size(), 1U);
    EXPECT_TRUE(test::hasDiagnostic(model, 40, "cannot be resolved"));
    EXPECT_EQ(std::count_if(model.diagnostics.begin(), model.diagnostics.end(),
                            [](Diagnostic const& d) {
                                return d.entityId == 40 && d.message.find("cannot be resolved") != std::string::npos;
                            }),
              1); // a fault of a shared item is told once
    EXPECT_FALSE(model.leftOutByClass.empty());
    EXPECT_FALSE(model.skippedItemTypes.empty());

    struct Case {
        char const* name;
        void (*set)(ExtractOptions&);
        char const* report = nullptr; ///< what the case must reach, told in a diagnostic
    };
    Case const cases[] = {
        {"defaults", [](ExtractOptions&) {}},
        {"no class colours, no cuts",
         [](ExtractOptions& o) {
             o.classColours = false;
             o.cutOpenings = false;
         }},
        {"only some classes", [](ExtractOptions& o) { o.includedClasses = {"IfcBeam", "IfcWall", "IfcSlab"}; }},
        // Budgets reached part way: what is left out depends on everything before it.
        {"item limit", [](ExtractOptions& o) { o.maxItems = 1100; }, "geometry items: the rest are skipped"},
        {"instance budget", [](ExtractOptions& o) { o.maxInstancesVisited = 1500; }, "instances visited"},
        {"triangle budget", [](ExtractOptions& o) { o.maxTrianglesExpanded = 7000; }, "triangles expanded"},
    };
    for (Case const& c : cases) {
        ExtractOptions options;
        c.set(options);
        TessellatedModel const serial = expectSameForAnyThreadCount(file, options, c.name);
        if (c.report != nullptr) {
            EXPECT_TRUE(std::any_of(serial.diagnostics.begin(), serial.diagnostics.end(), [&](Diagnostic const& d) {
                return d.message.find(c.report) != std::string::npos;
            })) << c.name;
        }
    }
}

TEST(ThreadCount, SampleFilesExtractTheSameOnAnyNumberOfThreads)
{
    std::filesystem::path const samples{ZETDRAW_IFC_SAMPLES_DIR};
    if (!std::filesystem::exists(samples)) {
        GTEST_SKIP() << "no samples at " << samples;
    }
    for (std::filesystem::path const& folder : {samples, samples / "geometry"}) {
        std::error_code error;
        for (auto const& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() != ".ifc") {
                continue;
            }
            StepFile const file = readStepFile(entry.path());
            ExtractOptions options;
            options.textureDirectory = folder;
            (void)expectSameForAnyThreadCount(file, options, entry.path().filename().string());
        }
    }
}

} // namespace
} // namespace zet::ifc
