#pragma once

#include "Ifc/Model/TessellatedModel.h"
#include "Ifc/Step/StepFile.h"
#include "Ifc/Step/StepParser.h"
#include "Ifc/ZetIfcExport.h"

#include <Core/Math/CurveDiscretization.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zet::ifc {

/// What to extract.
struct ExtractOptions {
    /// Classes whose products are left out, each with its subtypes by the hierarchy of the file's release (IFC2X3,
    /// IFC4 or IFC4X3; "IfcWall" covers IfcWallStandardCase, "IfcBuiltElement" walls, slabs and the rest), names in any
    /// case (see isKnownClass in Ifc/Model/ClassFilter.h). By default openings and voids, which cut other elements
    /// and are no surface to show (excluded ones still cut), and spaces, which are rooms, not things. Type objects
    /// follow their occurrences' class. Names no release knows are reported in the diagnostics and ignored. What is
    /// left out is counted in TessellatedModel::leftOutByClass.
    std::vector<std::string> excludedClasses{"IfcOpeningElement", "IfcVoidingFeature", "IfcSpace"};
    /// When not empty, only products of these classes (with their subtypes, same rules) are given; excludedClasses
    /// still applies within them, except a class named in both, which is given.
    std::vector<std::string> includedClasses;
    /// Also give the representation maps of type objects that no mapped item uses, each type as a product at its
    /// mapping origin (see Product::isType): for looking at a type library. Off, a type's maps are drawn only through
    /// the mapped items of its occurrences, and a type is never a product of the output.
    bool includeUnusedTypeMaps = false;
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
    /// The folder relative URLReferences of image textures are resolved against (the IFC file's); absent: image files
    /// are not read. readTessellatedModel sets it to the file's folder when it is absent.
    std::optional<std::filesystem::path> textureDirectory;
    /// Largest image file, blob or pixel texture read, in bytes; larger ones are reported and left out.
    std::uint64_t maxImageBytes = std::uint64_t{64} << 20;
    /// Give items that no styled item, material or type styles the colour of their IFC class.
    bool classColours = true;
    /// Cut each product voided by openings (IfcRelVoidsElement) by their bodies; false draws them uncut.
    bool cutOpenings = true;
    /// Threads that extract (0: one per hardware thread): the file is walked in chunks in file order, each thread with
    /// caches of its own, and the chunks merged; voided products are cut on as many. The model is the same for any
    /// number, down to the order of its lists and diagnostics (records that several chunks read are read once per
    /// thread that meets them, and kept once). When a work budget (maxItems, maxInstancesVisited,
    /// maxTrianglesExpanded) is reached or includeUnusedTypeMaps is set, the walk is made on one thread, since what
    /// it gives then depends on everything before; a WebAssembly build without threads uses one.
    unsigned threads = 0;
    /// Fewest instances of the file per extraction thread: a smaller file uses fewer threads (down to one), since
    /// each thread first indexes the whole file for itself (styles, materials, openings) and reads again what its
    /// chunks share with others'. For files of many representation maps over few products the threads are fewer
    /// still (a thread per 64 products per map). Neither changes the model, only how fast it comes.
    std::uint64_t instancesPerThread = 32768;
    /// How solids built from curves (extrusions of circles, revolutions, spheres) are cut into facets.
    struct Geometry {
        /// Chords that stand for curves (round sides, arcs of profiles, bends) stay within this distance of the curve,
        /// in metres whatever the file's unit, with `minSegments` to `maxSegments` segments per full circle: about
        /// what a viewer needs to show building elements round, without spending triangles on small radii.
        double maxChordDeviationMetres = 0.001;
        /// Fewest segments per full circle.
        std::uint64_t minSegments = 8;
        /// Most segments per full circle.
        std::uint64_t maxSegments = 64;
        /// When set, used as it stands (its deviation in the file's length unit) instead of the rule above.
        std::optional<math::CurveDiscretization> discretization;
        /// Deepest nesting of items in items (boolean operands, CSG trees) followed; deeper ones are reported.
        std::uint32_t maxDepth = 64;
    } geometry;
    /// Called now and then with the instances of the file walked so far and their number, when set.
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
};

/// The geometry of every product of `file` as polygonal and triangulated face sets: for each IfcProduct (an instance
/// whose attribute 6, Representation, is an IfcProductDefinitionShape) that the class filters of `options` let
/// through, the items of its shape representations (of its topology representation for a structural member that has
/// nothing else)
/// (tessellated face sets, and the solids, breps and surface models of Geometry/ turned into face sets), directly or
/// through (nested) mapped items, with their world transforms and surface styles, and the project's length unit.
/// Attributes are read in the order of the file's schema (IFC2X3, IFC4 or IFC4X3, from FILE_SCHEMA).
/// Representations identified 'Body' are used when a product has any, and 'Facetation' ones when there are none or
/// nothing of them could be drawn; else every representation but those identified as axis, box, footprint, profile,
/// annotation, clearance, lighting, reference, survey or CoG. An item's style is, in this order: its own
/// IfcStyledItem, that of a mapped item around it, the product's material, the material of the product's type, the
/// colour of the product's class (see Source/Ifc/README.md). Faults of the model never throw: they are skipped and
/// listed in TessellatedModel::diagnostics, and items not drawn are counted per type in
/// TessellatedModel::skippedItemTypes.
[[nodiscard]] ZETIFC_EXPORT TessellatedModel extractTessellatedModel(StepFile const& file,
                                                                     ExtractOptions const& options = {});

/// Reads and parses the file at `path`, then extracts its tessellated geometry, image textures relative to the file's
/// folder unless `options` names another. Throws StepError for malformed or truncated input and std::runtime_error for
/// a file that cannot be read.
[[nodiscard]] ZETIFC_EXPORT TessellatedModel readTessellatedModel(std::filesystem::path const& path,
                                                                  ParseOptions const& parseOptions = {},
                                                                  ExtractOptions const& options = {});

} // namespace zet::ifc
