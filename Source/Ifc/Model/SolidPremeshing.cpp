/*
 * Makes the meshes of simple solids on several threads and returns them in the order of the shapes
 * given. The constructor turns the names of the kinds into the file's type numbers and leaves an
 * empty place for each thread's worker. mesh() lets the threads draw shapes from one counter, each
 * thread with its own worker and each shape with its own result list, so no lock is needed. A
 * worker lives on from shape to shape, and from one call of mesh() to the next, until it reports
 * something or throws.
 */
#include "Ifc/Model/SolidPremeshingPrivate.h"

#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/PlacementPrivate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace zet::ifc {

namespace {

// Items read from themselves alone: their placement, profile, faces. Booleans (whose operands may be face sets or
// anything), sweeps along curves (which may be alignments placed by their products) and the like are left to the walk.
constexpr auto localKinds = std::to_array<std::string_view>({
    "IFCEXTRUDEDAREASOLID",
    "IFCEXTRUDEDAREASOLIDTAPERED",
    "IFCREVOLVEDAREASOLID",
    "IFCREVOLVEDAREASOLIDTAPERED",
    "IFCFACETEDBREP",
    "IFCFACETEDBREPWITHVOIDS",
    "IFCBLOCK",
    "IFCRIGHTCIRCULARCYLINDER",
    "IFCRIGHTCIRCULARCONE",
    "IFCSPHERE",
    "IFCRECTANGULARPYRAMID",
});

bool isNonBody(std::string_view identifier)
{
    static constexpr std::array<std::string_view, 10> identifiers{
        "Axis", "Box", "FootPrint", "Profile", "Annotation", "Clearance", "Lighting", "Reference", "Survey", "CoG"};
    // Folds A to Z only, so the match does not depend on the locale: "FOOTPRINT" equals
    // "FootPrint".
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::any_of(identifiers.begin(), identifiers.end(), [&](std::string_view known) {
        // The sizes are compared first because std::equal reads as many characters of `identifier`
        // as `known` has.
        return known.size() == identifier.size() &&
               std::equal(known.begin(), known.end(), identifier.begin(),
                          [&](char x, char y) { return lower(x) == lower(y); });
    });
}

} // namespace

struct SolidPremesher::Worker {
    // Members are built in this order, each from those above it, and `placements` keeps a
    // reference to `context`: keep the order, and never move a Worker.
    std::vector<Diagnostic> diagnostics;
    ExtractContext context;
    PlacementResolver placements;
    std::vector<FaceSetGeometry> unused;
    geometry::GeometryReader reader;

    Worker(StepFile const& file, double metres, ExtractOptions::Geometry const& options)
        : context(file, diagnostics), placements(context), reader(context, placements, unused, options)
    {
        context.metres = metres;
        reader.setLengthUnit(metres);
        // mesh() takes any entry as a fault of the item just made, so the list must start empty.
        diagnostics.clear(); // what reading the units reported, the walk's own reader reports
    }
};

SolidPremesher::SolidPremesher(StepFile const& file, double metres, ExtractOptions::Geometry const& options,
                               unsigned threads)
    : file_(file), metres_(metres), options_(options)
{
    // A kind without a type number in this file is left out; with none left, mesh() returns at
    // once.
    for (std::string_view const name : localKinds) {
        if (auto const type = file.typeNumber(name)) {
            kinds_.push_back(*type);
        }
    }
    // At least one place, so that `threads` = 0 still works, on the calling thread.
    workers_.resize(std::max(1U, threads));
}

// Defined here because destroying workers_ needs the complete Worker, which the header only
// declares.
SolidPremesher::~SolidPremesher() = default;

std::unique_ptr<SolidPremesher::Worker> SolidPremesher::freshWorker() const
{
    return std::make_unique<Worker>(file_, metres_, options_);
}

std::vector<std::pair<std::uint32_t, geometry::Mesh>> SolidPremesher::mesh(std::span<Entity const* const> shapes)
{
    std::vector<std::vector<std::pair<std::uint32_t, geometry::Mesh>>> perShape(shapes.size());
    if (kinds_.empty()) {
        return {};
    }
    std::optional<std::uint32_t> const representationType = file_.typeNumber("IFCSHAPEREPRESENTATION");
    auto const isLocal = [&](Entity const& item) {
        return !item.complex && std::find(kinds_.begin(), kinds_.end(), item.type) != kinds_.end();
    };
    auto const meshShape = [&](Entity const& shape, std::unique_ptr<Worker>& worker,
                               std::vector<std::pair<std::uint32_t, geometry::Mesh>>& made) {
        if (!worker) {
            worker = freshWorker();
        }
        ExtractContext const& context = worker->context;
        // IfcProductDefinitionShape(Name, Description, Representations);
        // IfcShapeRepresentation(ContextOfItems, RepresentationIdentifier, RepresentationType, Items)
        for (Value const& value : context.list(shape, 2)) {
            Entity const* const representation = file_.resolve(value);
            if (representation == nullptr || representation->complex || !representationType ||
                representation->type != *representationType) {
                continue;
            }
            Value const* const identifier = context.attribute(*representation, 1);
            // An identifier of a size above 64 is not compared at all; its representation counts
            // as a body.
            if (identifier != nullptr && file_.unwrapped(*identifier).size <= 64 &&
                isNonBody(context.text(*representation, 1))) {
                continue;
            }
            for (Value const& element : context.list(*representation, 3)) {
                Entity const* const item = file_.resolve(element);
                if (item == nullptr || !isLocal(*item)) {
                    continue;
                }
                std::optional<geometry::Mesh> mesh = worker->reader.mesh(*item);
                // A report ends the whole shape, while meshes already in `made` stay. `context`
                // refers into the worker, so nothing may use it after the reset.
                if (!worker->diagnostics.empty()) {
                    worker.reset(); // its caches may hold what was reported: the next item starts afresh
                    return;
                }
                if (mesh) {
                    made.emplace_back(context.position(*item), std::move(*mesh));
                }
            }
        }
    };
    // Each shape is taken in turn from a shared counter and written to its own slot: nothing depends on timing.
    std::atomic<std::size_t> next{0};
    auto const work = [&](unsigned w) {
        std::unique_ptr<Worker>& worker = workers_[w];
        // With 5 shapes and 2 threads, the indices 0 to 4 are each handed out once and the threads
        // stop on 5 and 6.
        for (std::size_t s = next++; s < shapes.size(); s = next++) {
            // An exception leaving a thread's function would end the program, so it is caught per
            // shape and the other shapes go on.
            try {
                meshShape(*shapes[s], worker, perShape[s]);
            } catch (...) {
                // Out of memory, say: the walk makes these meshes itself.
                perShape[s].clear();
                worker.reset();
            }
        }
    };
    // The calling thread counts as one: 8 workers and 3 shapes give 3, that is two new threads and
    // worker 0 here.
    auto const count = static_cast<unsigned>(std::min<std::size_t>(workers_.size(), shapes.size()));
    if (count <= 1) {
        work(0);
    } else {
        // The jthreads join at the end of this block, so perShape is complete before it is
        // gathered below.
        std::vector<std::jthread> threads;
        threads.reserve(count - 1);
        try {
            for (unsigned t = 1; t < count; ++t) {
                threads.emplace_back(work, t);
            }
        } catch (std::system_error const&) {
            // The system gives fewer threads than asked: those started and this one share the shapes.
        }
        work(0);
    }
    std::vector<std::pair<std::uint32_t, geometry::Mesh>> meshes;
    for (auto& made : perShape) {
        std::move(made.begin(), made.end(), std::back_inserter(meshes));
    }
    return meshes;
}

} // namespace zet::ifc
