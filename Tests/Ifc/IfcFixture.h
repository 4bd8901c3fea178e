#pragma once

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

/// Parses and extracts `data` after the millimetre project, in a file of the given schema.
inline TessellatedModel extractAs(std::string_view schema, std::string_view data, ExtractOptions const& options = {})
{
    StepFile const file = parseStepText(ifcText(std::string(projectInMillimetres) + std::string(data), schema));
    return extractTessellatedModel(file, options);
}

/// Parses and extracts `data` after the millimetre project, in an IFC4 file.
inline TessellatedModel extract(std::string_view data, ExtractOptions const& options = {})
{
    return extractAs("IFC4", data, options);
}

/// `text` with one character replaced by a syntactically significant one, where and which chosen by the
/// pseudo-random `state`, which advances; for tests that whatever still parses extracts cleanly.
inline std::string mutated(std::string text, std::uint64_t& state)
{
    static constexpr std::string_view replacements = "#(),'$*.;0179-E";
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    std::size_t const at = static_cast<std::size_t>((state >> 33) % text.size());
    text[at] = replacements[static_cast<std::size_t>((state >> 17) % replacements.size())];
    return text;
}

/// True when some diagnostic is about `entityId` and contains `part`.
inline bool hasDiagnostic(TessellatedModel const& model, std::uint64_t entityId, std::string_view part)
{
    return std::any_of(model.diagnostics.begin(), model.diagnostics.end(), [&](Diagnostic const& d) {
        return d.entityId == entityId && d.message.find(part) != std::string::npos;
    });
}

} // namespace zet::ifc::test
