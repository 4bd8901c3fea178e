#pragma once

#include <gtest/gtest.h>

#include "Ifc/Model/TessellatedModelReader.h"
#include "Ifc/Step/StepParser.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace zet::ifc::test {

/// A complete file around `data` (the instances of the DATA section).
inline std::string ifcText(std::string_view data, std::string_view schema = "IFC4")
{
    return "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
           "FILE_NAME('fixture.ifc','2024-01-01T00:00:00',(''),(''),'','','');\nFILE_SCHEMA(('" +
           std::string(schema) + "'));\nENDSEC;\nDATA;\n" + std::string(data) + "\nENDSEC;\nEND-ISO-10303-21;\n";
}

/// The project with millimetres and the world placement #90 that most fixtures share.
inline constexpr std::string_view projectInMillimetres =
    "#1=IFCPROJECT('0xScRe4drECQ4DMSqUjd6d',$,'project',$,$,$,$,$,#2);\n"
    "#2=IFCUNITASSIGNMENT((#3));\n"
    "#3=IFCSIUNIT(*,.LENGTHUNIT.,.MILLI.,.METRE.);\n"
    "#90=IFCLOCALPLACEMENT($,#91);\n"
    "#91=IFCAXIS2PLACEMENT3D(#92,$,$);\n"
    "#92=IFCCARTESIANPOINT((0.,0.,0.));\n";

/// Parses and extracts `data` after the millimetre project.
inline TessellatedModel extract(std::string_view data, ExtractOptions const& options = {})
{
    StepFile const file = parseStepText(ifcText(std::string(projectInMillimetres) + std::string(data)));
    return extractTessellatedModel(file, options);
}

/// True when some diagnostic is about `entityId` and contains `part`.
inline bool hasDiagnostic(TessellatedModel const& model, std::uint64_t entityId, std::string_view part)
{
    return std::any_of(model.diagnostics.begin(), model.diagnostics.end(), [&](Diagnostic const& d) {
        return d.entityId == entityId && d.message.find(part) != std::string::npos;
    });
}

/// Parses `rounds` copies of `text`, each with one character put in place of another (one of `replacements`, at a
/// place drawn from `seed`), and hands each model that parses to `check`; a copy that does not parse must fail with
/// its line. Answers how many copies parsed.
template <typename Check>
std::size_t extractMutations(std::string const& text, std::string_view replacements, std::uint64_t seed, int rounds,
                             Check&& check)
{
    std::size_t parsed = 0;
    for (int round = 0; round < rounds; ++round) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::string mutated = text;
        std::size_t const at = static_cast<std::size_t>((seed >> 33) % mutated.size());
        mutated[at] = replacements[static_cast<std::size_t>((seed >> 17) % replacements.size())];
        try {
            StepFile const file = parseStepText(mutated);
            ++parsed;
            check(extractTessellatedModel(file));
        } catch (StepError const& e) {
            EXPECT_GE(e.line, 1U);
        }
    }
    return parsed;
}

} // namespace zet::ifc::test
