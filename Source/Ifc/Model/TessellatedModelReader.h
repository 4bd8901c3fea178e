#pragma once

#include "Ifc/ZetIfcExport.h"

#include "Ifc/Step/StepFile.h"
#include "Ifc/Step/StepParser.h"
#include "Ifc/Model/TessellatedModel.h"

#include <Core/Math/CurveDiscretization.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zet::ifc {

/// What to extract.
struct ExtractOptions {
    /// Product types (upper case) whose geometry is not surface to show: openings and voids cut other elements.
    std::vector<std::string> excludedProductTypes{"IFCOPENINGELEMENT", "IFCOPENINGSTANDARDCASE", "IFCVOIDINGFEATURE"};
    /// Also give the representation maps of type objects that no mapped item uses (see Product::isType).
    bool includeUnusedTypeMaps = true;
    /// Deepest nesting of mapped items followed; deeper ones are reported and skipped.
    std::uint32_t maxMappingDepth = 32;
    /// Most geometry items given in all; guards against mapped items that multiply without end.
    std::uint64_t maxItems = 50'000'000;
    /// Work budget: most representation items visited in all, each use of a mapped item counting its contents again
    /// (a file of a few kilobytes can nest maps that list the next level several times, 4^31 visits). A mapped item
    /// whose whole expansion does not fit in what is left is weighed before it is followed, reported and left out
    /// with all it maps; once the budget is spent, every later item is left out with one report.
    std::uint64_t maxInstancesVisited = 10'000'000;
    /// Work budget: most triangles given in all, counted per use (a polygon of n corners as n - 2, each hole adding
    /// 2), with the same rule as maxInstancesVisited.
    std::uint64_t maxTrianglesExpanded = 500'000'000;
    /// How solids built from curves (extrusions of circles, revolutions, spheres) are cut into facets.
    struct Geometry {
        /// Segments per full circle of a radius, in the file's length unit; arcs get their share.
        math::CurveDiscretization discretization;
        /// Deepest nesting of items in items (boolean operands, CSG trees) followed; deeper ones are reported.
        std::uint32_t maxDepth = 64;
    } geometry;
};

/// The tessellated geometry of every product of `file`: for each IfcProduct (an instance whose attribute 6,
/// Representation, is an IfcProductDefinitionShape) the triangulated and polygonal face sets of its shape
/// representations, directly or through (nested) mapped items, with their world transforms and surface styles, and
/// the project's length unit. Representations identified 'Body' are used when a product has any; otherwise every
/// representation but those identified as axis, box, footprint, profile, annotation, clearance, lighting, reference or
/// survey. Faults of the model never throw: they are skipped and listed in TessellatedModel::diagnostics.
[[nodiscard]] ZETIFC_EXPORT TessellatedModel extractTessellatedModel(StepFile const& file, ExtractOptions const& options = {});

/// Reads and parses the file at `path`, then extracts its tessellated geometry. Throws StepError for malformed or
/// truncated input and std::runtime_error for a file that cannot be read.
[[nodiscard]] ZETIFC_EXPORT TessellatedModel readTessellatedModel(std::filesystem::path const& path,
                                                    ParseOptions const& parseOptions = {},
                                                    ExtractOptions const& options = {});

} // namespace zet::ifc
