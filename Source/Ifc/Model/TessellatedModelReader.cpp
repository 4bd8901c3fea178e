#include "Ifc/Model/TessellatedModelReader.h"

#include "Ifc/Geometry/GeometryReaderPrivate.h"
#include "Ifc/Model/ClassFilterPrivate.h"
#include "Ifc/Model/ClassStylesPrivate.h"
#include "Ifc/Model/ExtractContextPrivate.h"
#include "Ifc/Model/FaceSetReaderPrivate.h"
#include "Ifc/Model/LengthUnitPrivate.h"
#include "Ifc/Model/MaterialStylesPrivate.h"
#include "Ifc/Model/OpeningsPrivate.h"
#include "Ifc/Model/PlacementPrivate.h"
#include "Ifc/Model/SurfaceStylesPrivate.h"
#include "Ifc/Model/TextureReaderPrivate.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zet::ifc {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    auto const lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

/// Representation identifiers that never describe the body's surface.
bool isNonBodyIdentifier(std::string_view identifier)
{
    static constexpr std::array<std::string_view, 10> identifiers{
        "Axis", "Box", "FootPrint", "Profile", "Annotation", "Clearance", "Lighting", "Reference", "Survey", "CoG"};
    return std::any_of(identifiers.begin(), identifiers.end(),
                       [&](std::string_view known) { return equalsIgnoringCase(known, identifier); });
}

std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

/// The triangles a record makes: its triangles, or for polygons n - 2 per face of n corners in all and 2 more per
/// hole (an exact count for simple polygons with holes).
std::uint64_t triangleCount(FaceSetGeometry const& geometry)
{
    if (geometry.kind == GeometryKind::triangulatedFaceSet) {
        return geometry.triangles.size();
    }
    PolygonalFaces const& faces = geometry.faces;
    std::uint64_t const gained = faces.indices.size() + 2 * (faces.loopStarts.size() - 1);
    std::uint64_t const lost = 4 * std::uint64_t{faces.faceCount()};
    return gained > lost ? gained - lost : 0;
}

/// Counts per type number.
using TypeCounts = std::unordered_map<std::uint32_t, std::uint64_t>;

/// Gives `model` the counts per type as (type name, count), sorted by name.
void finishCounts(StepFile const& file, TessellatedModel& model, TypeCounts const& skipped, TypeCounts const& leftOut)
{
    for (auto const& [type, count] : skipped) {
        model.skippedItemTypes.emplace_back(file.typeNames[type], count);
    }
    std::sort(model.skippedItemTypes.begin(), model.skippedItemTypes.end());
    for (auto const& [type, count] : leftOut) {
        model.leftOutByClass.emplace_back(file.typeNames[type], count);
    }
    std::sort(model.leftOutByClass.begin(), model.leftOutByClass.end());
}

std::string curveMembersMessage(std::uint64_t count)
{
    return std::to_string(count) +
           (count == 1 ? " structural curve member is a line" : " structural curve members are lines") +
           ", and lines are not drawn";
}

/// Walks products and type objects down to their face sets.
class Extractor {
public:
    Extractor(StepFile const& file, ExtractOptions const& options, TessellatedModel& model)
        : context_(file, model.diagnostics), options_(options), model_(model), placements_(context_),
          styles_(context_, model.styles), materials_(context_, styles_),
          textures_(context_, model.textures, options.textureDirectory, options.maxImageBytes),
          faceSets_(context_, model.geometries, textures_),
          geometry_(context_, placements_, model.geometries, options.geometry), voids_(context_),
          classes_(context_, options.includedClasses, options.excludedClasses),
          topologyRepresentation_(file.typeNumber("IFCTOPOLOGYREPRESENTATION").value_or(absentType))
    {
        placements_.setOtherPlacements([this](Entity const& placement) { return geometry_.placementOf(placement); });
        geometry_.setFaceSets([this](Entity const& item) -> std::optional<geometry::Mesh> {
            auto const record = faceSets_.geometryOf(item);
            return record ? std::optional<geometry::Mesh>(geometry::meshOf(model_.geometries[*record])) : std::nullopt;
        });
    }

    /// The whole extraction on this thread: what extractTessellatedModel does with one.
    void run()
    {
        prepare();
        std::uint64_t done = 0;
        walk(0, context_.file.entities.size(), [&](std::uint64_t walked) {
            done += walked;
            if (options_.progress) {
                options_.progress(done, context_.file.entities.size());
            }
        });
        finishCuts();
        if (options_.includeUnusedTypeMaps && context_.types.representationMap != absentType) {
            readUnusedTypeMaps();
        }
        reportCurveMembers(curveMembers_, firstCurveMember_);
        finishCounts(context_.file, model_, skipped_, leftOut_);
    }

    /// Reads the schema and the project's length unit, which every walk needs first.
    void prepare()
    {
        StepFile const& file = context_.file;
        model_.schema = file.schema();
        LengthUnit const unit = projectLengthUnit(context_);
        geometry_.setLengthUnit(unit.metres);
        model_.lengthUnitInMetres = unit.metres;
        model_.lengthUnitName = unit.name;
        context_.metres = unit.metres;
    }

    /// Reads the products among file.entities[begin, end) in file order; voided ones wait for the cuts. `walked` is
    /// told of every 4096 instances passed.
    void walk(std::size_t begin, std::size_t end, std::function<void(std::uint64_t)> const& walked)
    {
        StepFile const& file = context_.file;
        IfcTypes const& t = context_.types;
        if (t.productDefinitionShape == absentType) {
            return;
        }
        for (std::size_t i = begin; i < end; ++i) {
            if ((i - begin + 1) % 4096 == 0) {
                walked(4096);
            }
            Entity const& entity = file.entities[i];
            // IfcProduct(GlobalId, OwnerHistory, Name, Description, ObjectType, ObjectPlacement, Representation)
            if (!isRooted(entity)) {
                continue;
            }
            Entity const* const shape = file.resolve(*context_.attribute(entity, 6));
            if (shape == nullptr || shape->type != t.productDefinitionShape) {
                continue;
            }
            if (classes_.passes(entity.type)) {
                readProduct(entity, *shape);
            } else {
                ++leftOut_[entity.type];
            }
        }
    }

    /// One line for the structural curve members, which are lines and not drawn.
    void reportCurveMembers(std::uint64_t count, Entity const* first) const
    {
        if (count != 0) {
            context_.report(*first, curveMembersMessage(count));
        }
    }

    /// What visiting an item costs, its mapped contents included: the budget of ExtractOptions counts both.
    struct Work {
        std::uint64_t instances = 0;
        std::uint64_t triangles = 0;
    };

    /// What one walk spent of the budgets of ExtractOptions, and the most it asked for at any check beyond what was
    /// spent before it: a walk that starts with `before` spent elsewhere passes every check as this one did when
    /// before + demand stays within each budget.
    struct Spending {
        Work spent;
        Work demand;
        std::uint64_t items = 0;
        std::uint64_t itemDemand = 0;
        /// A budget was reached: reports were made that depend on what was spent before.
        bool reached = false;
    };

    /// Starts counting a walk's Spending.
    void beginSpending()
    {
        spentBefore_ = spent_;
        itemsBefore_ = itemCount_;
        peak_ = spent_;
        itemPeak_ = itemCount_;
    }

    /// The Spending since beginSpending.
    [[nodiscard]] Spending spending() const
    {
        return {{spent_.instances - spentBefore_.instances, spent_.triangles - spentBefore_.triangles},
                {peak_.instances - spentBefore_.instances, peak_.triangles - spentBefore_.triangles},
                itemCount_ - itemsBefore_,
                itemPeak_ - itemsBefore_,
                limitReported_ || budgetSpentReported_ || !reportedBudget_.empty()};
    }

    /// The cut jobs gathered by the walks, handed over to be cut with those of other walks.
    [[nodiscard]] std::vector<CutJob>& cutJobs() { return cutJobs_; }

    /// Marks where a walk starts, for firstCurveMemberSince.
    void beginCurveMembers() { firstCurveMemberSince_ = nullptr; }
    /// The first structural curve member met since beginCurveMembers (null when none).
    [[nodiscard]] Entity const* firstCurveMemberSince() const { return firstCurveMemberSince_; }

    /// The model this extractor fills.
    [[nodiscard]] TessellatedModel& model() { return model_; }
    /// Items not drawn, per type, so far.
    [[nodiscard]] TypeCounts const& skipped() const { return skipped_; }
    /// Products the class filters left out, per type, so far.
    [[nodiscard]] TypeCounts const& leftOut() const { return leftOut_; }
    /// Structural curve members met so far.
    [[nodiscard]] std::uint64_t curveMembers() const { return curveMembers_; }

private:
    /// What a mapped item resolves to, kept per item so that its faults are reported once.
    struct Mapping {
        bool usable = false;
        Transform transform = identityTransform;
        Entity const* map = nullptr;
        Entity const* representation = nullptr;
    };

    /// A representation item reached through a product's representations and mapped items, not yet read.
    struct Leaf {
        Entity const* item = nullptr;
        Transform transform = identityTransform;
        std::optional<std::uint32_t> style;
        StyleSource styleSource = StyleSource::none;
    };

    ExtractContext context_;
    ExtractOptions const& options_;
    TessellatedModel& model_;
    PlacementResolver placements_;
    SurfaceStyles styles_;
    MaterialStyles materials_;
    TextureReader textures_;
    FaceSetReader faceSets_;
    geometry::GeometryReader geometry_;
    /// What was mended to close the shells of the items of the product being read.
    geometry::MendReport productMended_;
    VoidsIndex voids_;
    std::vector<CutJob> cutJobs_;
    // While set, addItem gathers the items it reaches here instead of giving them to the product.
    std::vector<Leaf>* leaves_ = nullptr;
    ClassFilter classes_;
    std::uint32_t topologyRepresentation_;
    std::unordered_map<std::uint32_t, std::uint64_t> leftOut_;
    std::uint64_t curveMembers_ = 0;
    Entity const* firstCurveMember_ = nullptr;
    Entity const* firstCurveMemberSince_ = nullptr;
    Work spentBefore_;
    Work peak_;
    std::uint64_t itemsBefore_ = 0;
    std::uint64_t itemPeak_ = 0;
    std::unordered_map<std::uint32_t, std::uint64_t> skipped_;
    std::unordered_map<std::uint32_t, Mapping> mappings_;
    std::unordered_map<std::size_t, std::uint32_t> classStyles_;
    std::unordered_map<std::uint32_t, std::uint32_t> classStyleOfType_;
    std::unordered_map<std::uint32_t, std::vector<Entity const*>> representationItems_;
    std::unordered_set<std::uint32_t> reportedMappedItems_;
    std::vector<std::uint32_t> mapStack_;
    std::uint64_t itemCount_ = 0;
    bool limitReported_ = false;
    /// Work of a mapped item by (position << 32 | depth): the depth decides where its expansion is cut. While leaves
    /// are gathered (voided products) solids are meshed for cutting, not made records, so their triangles count 0
    /// there, in a table of their own.
    std::unordered_map<std::uint64_t, Work> mappedWork_;
    std::unordered_map<std::uint64_t, Work> mappedLeafWork_;
    Work spent_;
    std::unordered_set<std::uint32_t> reportedBudget_;
    bool budgetSpentReported_ = false;
    /// Per geometry record: the lowest and highest coordinate, for checking placed items.
    std::vector<std::array<Vector3, 2>> bounds_;

    /// Whether `type` is an IfcStructuralMember, asked once per type: the walk asks it of every product.
    bool isStructuralMember(std::uint32_t type)
    {
        if (type >= structuralMember_.size()) {
            structuralMember_.resize(std::max<std::size_t>(type + 1, context_.file.typeNames.size()), unknownClass);
        }
        if (structuralMember_[type] == unknownClass) {
            structuralMember_[type] = classes_.isA(type, "IFCSTRUCTURALMEMBER") ? 1 : 0;
        }
        return structuralMember_[type] == 1;
    }
    static constexpr std::uint8_t unknownClass = 2;
    /// Per type: 1 for an IfcStructuralMember, 0 for another, unknownClass before it is asked.
    std::vector<std::uint8_t> structuralMember_;

    /// An instance shaped like an IfcRoot subtype with at least seven attributes: a GlobalId string first.
    bool isRooted(Entity const& entity) const
    {
        return !entity.complex && entity.parameterCount >= 7 &&
               context_.attribute(entity, 0)->kind == ValueKind::string;
    }

    /// The representations among `candidates` (IfcShapeRepresentation(ContextOfItems, RepresentationIdentifier,
    /// RepresentationType, Items)) by preference: the 'Body' ones, the 'Facetation' ones (a faceted stand-in for
    /// the body) and all others but the non-body ones.
    struct RepresentationChoice {
        std::vector<Entity const*> body;
        std::vector<Entity const*> facetation;
        std::vector<Entity const*> others;
    };
    RepresentationChoice chooseRepresentations(std::vector<Entity const*> const& candidates) const
    {
        RepresentationChoice choice;
        for (Entity const* representation : candidates) {
            std::string const identifier = identifierOf(*representation);
            if (equalsIgnoringCase(identifier, "Body")) {
                choice.body.push_back(representation);
            } else if (equalsIgnoringCase(identifier, "Facetation")) {
                choice.facetation.push_back(representation);
            } else if (!isNonBodyIdentifier(identifier)) {
                choice.others.push_back(representation);
            }
        }
        return choice;
    }

    /// RepresentationIdentifier decoded, or empty when it is long: it is compared with short words only, and many
    /// products may share one representation, so a long one is not decoded again and again.
    std::string identifierOf(Entity const& representation) const
    {
        Value const* const value = context_.attribute(representation, 1);
        if (value == nullptr || context_.file.unwrapped(*value).size() > 64) {
            return {};
        }
        return context_.text(representation, 1);
    }

    std::vector<Entity const*> const& itemsOf(Entity const& representation)
    {
        auto const key = context_.position(representation);
        auto [it, inserted] = representationItems_.try_emplace(key);
        if (inserted) {
            for (Value const& value : context_.list(representation, 3)) {
                if (Entity const* item = context_.referencedBy(representation, value, {}, "an element of Items")) {
                    it->second.push_back(item);
                }
            }
        }
        return it->second;
    }

    /// Gives `product` (or leaves_, while set) the items of the representations of the IfcProductDefinitionShape(Name,
    /// Description, Representations) `shape` that are to be shown. With `topology` (structural members, whose
    /// analysis model is faces and edges), IfcTopologyRepresentations stand in when no shape representation shows
    /// anything.
    void addShapeItems(Entity const& shape, Product& product, bool topology = false)
    {
        std::vector<Entity const*> candidates;
        std::vector<Entity const*> topologies;
        for (Value const& value : context_.list(shape, 2)) {
            Entity const* const representation = context_.file.resolve(value);
            if (representation != nullptr && representation->type == context_.types.shapeRepresentation) {
                candidates.push_back(representation);
            } else if (topology && representation != nullptr && representation->type == topologyRepresentation_) {
                topologies.push_back(representation);
            }
        }
        RepresentationChoice const choice = chooseRepresentations(candidates);
        auto const show = [&](std::vector<Entity const*> const& representations) {
            for (Entity const* representation : representations) {
                for (Entity const* item : itemsOf(*representation)) {
                    addItem(*item, identityTransform, std::nullopt, 0, product);
                }
            }
        };
        auto const nothing = [&] { return leaves_ != nullptr ? leaves_->empty() : product.items.empty(); };
        // 'Facetation' stands in for a 'Body' of which nothing could be drawn; the rest only when neither is there.
        show(!choice.body.empty() ? choice.body : (!choice.facetation.empty() ? choice.facetation : choice.others));
        if (nothing() && !choice.body.empty()) {
            show(choice.facetation);
        }
        if (nothing()) {
            show(topologies);
        }
    }

    void readProduct(Entity const& entity, Entity const& shape)
    {
        if (options_.cutOpenings) {
            if (std::span<Entity const* const> const openings = voids_.openingsOf(entity); !openings.empty()) {
                readVoidedProduct(entity, shape, openings);
                return;
            }
        }
        Product product;
        product.entityId = entity.id;
        product.type = context_.typeName(entity);
        productMended_ = {};
        addShapeItems(shape, product, isStructuralMember(entity.type));
        reportMended(entity, productMended_);
        if (product.items.empty()) {
            if (classes_.isA(entity.type, "IFCSTRUCTURALCURVEMEMBER")) {
                firstCurveMember_ = curveMembers_++ == 0 ? &entity : firstCurveMember_;
                firstCurveMemberSince_ = firstCurveMemberSince_ == nullptr ? &entity : firstCurveMemberSince_;
            }
            return;
        }
        // Placements are resolved only for products that show something, so others cause no reports.
        Transform const placement =
            placements_.objectPlacement(context_.referenced(entity, 5, {}, "ObjectPlacement", true));
        for (GeometryItem& item : product.items) {
            item.transform = compose(item.transform, placement);
        }
        keepFinitelyPlaced(entity, product);
        if (product.items.empty()) {
            return;
        }
        resolveStyles(entity, product);
        product.globalId = context_.text(entity, 0);
        product.name = context_.text(entity, 2);
        product.objectType = context_.text(entity, 4);
        model_.products.push_back(std::move(product));
    }

    /// One line for all that was mended to close the shells of a product's items.
    void reportMended(Entity const& product, geometry::MendReport const& mended) const
    {
        if (mended.shells != 0) {
            context_.report(product, "mended to close: " + mended.describe());
        }
    }

    /// The items reached from the shown representations of `shape`, unread.
    std::vector<Leaf> leavesOf(Entity const& shape)
    {
        std::vector<Leaf> leaves;
        leaves_ = &leaves;
        Product unused;
        addShapeItems(shape, unused);
        leaves_ = nullptr;
        return leaves;
    }

    /// The mesh of a leaf, moved by its own transform and then by `then`; nothing (reported) when it gives none.
    std::optional<geometry::Mesh> meshOf(Leaf const& leaf, Transform const& then)
    {
        std::optional<geometry::Mesh> mesh;
        if (geometry_.handles(*leaf.item)) {
            mesh = geometry_.mesh(*leaf.item);
        } else if (auto const record = faceSets_.geometryOf(*leaf.item)) {
            mesh = geometry::meshOf(model_.geometries[*record]);
        }
        if (mesh) {
            mesh->transform(compose(leaf.transform, then));
        }
        return mesh;
    }

    /// A product voided by `openings`: its items and theirs are read now, in the product's coordinates, and cut in
    /// finishCuts, so that all cuts can run at once.
    void readVoidedProduct(Entity const& entity, Entity const& shape, std::span<Entity const* const> openings)
    {
        CutJob job;
        (void)geometry_.takeMended();
        for (Leaf const& leaf : leavesOf(shape)) {
            if (std::optional<geometry::Mesh> mesh = meshOf(leaf, identityTransform)) {
                job.bodies.push_back({std::move(*mesh), leaf.item->id, std::string(context_.typeName(*leaf.item)),
                                      leaf.style, leaf.styleSource});
            } else {
                ++skipped_[leaf.item->type]; // failed, reported with its id; still counted as not drawn
            }
        }
        reportMended(entity, geometry_.takeMended());
        if (job.bodies.empty()) {
            return;
        }
        job.placement = placements_.objectPlacement(context_.referenced(entity, 5, {}, "ObjectPlacement", true));
        std::optional<Transform> const toProduct = inverse(job.placement);
        if (!toProduct) {
            context_.report(entity, "its placement is singular: its openings are not cut");
        }
        for (Entity const* opening : toProduct ? openings : std::span<Entity const* const>{}) {
            // The opening's body in its own placement, brought into the product's coordinates.
            Entity const* const openingShape =
                isRooted(*opening)
                    ? context_.referenced(*opening, 6, {context_.types.productDefinitionShape}, "Representation", true)
                    : nullptr;
            std::size_t const before = job.tools.size();
            if (openingShape != nullptr) {
                Transform const toBody =
                    compose(placements_.objectPlacement(context_.referenced(*opening, 5, {}, "ObjectPlacement", true)),
                            *toProduct);
                for (Leaf const& leaf : leavesOf(*openingShape)) {
                    if (std::optional<geometry::Mesh> mesh = meshOf(leaf, toBody)) {
                        job.tools.push_back(std::move(*mesh));
                        job.toolOpening.push_back(opening->id);
                    }
                }
            }
            if (job.tools.size() == before) {
                context_.report(*opening, "the opening has no solid body: #" + std::to_string(entity.id) +
                                              " is drawn without this cut");
            }
        }
        job.product = &entity;
        job.productIndex = model_.products.size();
        Product product;
        product.entityId = entity.id;
        product.type = context_.typeName(entity);
        product.globalId = context_.text(entity, 0);
        product.name = context_.text(entity, 2);
        product.objectType = context_.text(entity, 4);
        model_.products.push_back(std::move(product));
        cutJobs_.push_back(std::move(job));
    }

    /// Cuts every voided product (on several threads) and gives each its records, in the order the products were
    /// read; a body that cannot be cut is drawn uncut and reported with the openings concerned.
    void finishCuts()
    {
        if (cutJobs_.empty()) {
            return;
        }
        auto const results = cutAll(cutJobs_, options_.threads);
        giveCuts(cutJobs_, results);
        std::erase_if(model_.products, [](Product const& p) { return p.items.empty(); });
        cutJobs_.clear();
    }

public:
    /// Gives the voided products of `jobs` the records of their cut bodies (`results`, one per job), in job order.
    /// A product left with nothing is reported and keeps no items; the caller drops it.
    void giveCuts(std::span<CutJob const> jobs, std::span<std::vector<geometry::SubtractOutcome> const> results)
    {
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            CutJob const& job = jobs[j];
            Product& product = model_.products[job.productIndex];
            for (std::size_t b = 0; b < job.bodies.size(); ++b) {
                CutBody const& body = job.bodies[b];
                geometry::SubtractOutcome const& outcome = results[j][b];
                std::string const item = "item #" + std::to_string(body.itemId);
                if (!outcome.mesh && !job.tools.empty()) {
                    std::string openings;
                    for (std::size_t t = 0; t < job.tools.size(); ++t) {
                        if (t == 0 || job.toolOpening[t] != job.toolOpening[t - 1]) {
                            openings += (openings.empty() ? "#" : ", #") + std::to_string(job.toolOpening[t]);
                        }
                    }
                    context_.report(*job.product, "the openings " + openings + " are not cut from " + item + ": " +
                                                      outcome.fault + "; drawn uncut");
                }
                for (geometry::RefusedTool const& refused : outcome.refused) {
                    context_.report(*job.product, "the opening #" + std::to_string(job.toolOpening[refused.tool]) +
                                                      " is not cut from " + item + ": " + refused.fault);
                }
                geometry::Mesh const& mesh = outcome.mesh ? *outcome.mesh : body.mesh;
                if (!std::all_of(mesh.points.begin(), mesh.points.end(),
                                 [&](Vector3 const& p) { return context_.finiteInMetres(p); })) {
                    context_.report(*job.product, item + " is not finite once cut and scaled to metres: left out");
                    continue;
                }
                for (std::uint32_t const record :
                     geometry::appendRecords(mesh, body.itemId, body.sourceType, model_.geometries)) {
                    product.items.push_back({record, body.style, job.placement, body.styleSource});
                }
            }
            keepFinitelyPlaced(*job.product, product);
            resolveStyles(*job.product, product);
            if (product.items.empty()) {
                context_.report(*job.product, "nothing is left of it once its openings are cut");
            }
        }
    }

private:
    Mapping const& mapping(Entity const& mappedItem)
    {
        auto const key = context_.position(mappedItem);
        if (auto const it = mappings_.find(key); it != mappings_.end()) {
            return it->second;
        }
        IfcTypes const& t = context_.types;
        Mapping result;
        // IfcMappedItem(MappingSource, MappingTarget); IfcRepresentationMap(MappingOrigin, MappedRepresentation)
        Entity const* const map = context_.referenced(mappedItem, 0, {t.representationMap}, "MappingSource", false);
        Entity const* const target = context_.referenced(
            mappedItem, 1, {t.transformationOperator3D, t.transformationOperator3DnonUniform}, "MappingTarget", false);
        if (map != nullptr && target != nullptr) {
            Entity const* const origin =
                context_.referenced(*map, 0, {t.axis2Placement3D, t.axis2Placement2D}, "MappingOrigin", false);
            Entity const* const representation =
                context_.referenced(*map, 1, {t.shapeRepresentation}, "MappedRepresentation", false);
            if (origin != nullptr && representation != nullptr) {
                // The map's content is placed by its origin, then by the item's target (as IFC engines read it).
                result = {true,
                          compose(placements_.axisPlacement(*origin), placements_.transformationOperator(*target)), map,
                          representation};
            }
        }
        if (!result.usable) {
            context_.report(mappedItem, "the mapped item cannot be resolved: skipped");
        }
        return mappings_.emplace(key, result).first->second;
    }

    void reportOnce(Entity const& mappedItem, std::string message)
    {
        if (reportedMappedItems_.insert(context_.position(mappedItem)).second) {
            context_.report(mappedItem, std::move(message));
        }
    }

    /// False, reported once, when ExtractOptions::maxItems items have been given already.
    bool withinItemLimit(Entity const& item)
    {
        itemPeak_ = std::max(itemPeak_, itemCount_ + 1);
        if (itemCount_ < options_.maxItems) {
            return true;
        }
        if (!limitReported_) {
            limitReported_ = true;
            context_.report(item,
                            "more than " + std::to_string(options_.maxItems) + " geometry items: the rest are skipped");
        }
        return false;
    }

    bool isFaceSet(Entity const& item) const
    {
        IfcTypes const& t = context_.types;
        return item.type == t.triangulatedFaceSet || item.type == t.triangulatedIrregularNetwork ||
               item.type == t.polygonalFaceSet;
    }

    /// The work of visiting `item` at nesting `depth`, counted as addItem would spend it but without following the
    /// expansion: each mapped item once per depth, so that items listed many times on many levels cost nothing more
    /// to count. Cycles are not cut here, so the count may exceed what addItem spends, never fall below it.
    Work work(Entity const& item, std::uint32_t depth)
    {
        if (isFaceSet(item)) {
            auto const geometry = faceSets_.geometryOf(item);
            return {1, geometry ? triangleCount(model_.geometries[*geometry]) : 0};
        }
        if (geometry_.handles(item)) {
            Work w{1, 0};
            if (leaves_ != nullptr) {
                return w; // meshed for cutting, not made a record
            }
            for (std::uint32_t const geometry : geometry_.geometriesOf(item)) {
                w.triangles = saturatedSum(w.triangles, triangleCount(model_.geometries[geometry]));
            }
            return w;
        }
        if (item.type != context_.types.mappedItem || item.complex) {
            return {1, 0};
        }
        std::uint64_t const key = std::uint64_t{context_.position(item)} << 32 | depth;
        auto& memo = leaves_ != nullptr ? mappedLeafWork_ : mappedWork_;
        if (auto const it = memo.find(key); it != memo.end()) {
            return it->second;
        }
        Work w{1, 0};
        Mapping const& m = mapping(item);
        if (m.usable && depth < options_.maxMappingDepth) {
            for (Entity const* child : itemsOf(*m.representation)) {
                Work const inner = work(*child, depth + 1);
                w.instances = saturatedSum(w.instances, inner.instances);
                w.triangles = saturatedSum(w.triangles, inner.triangles);
            }
        }
        memo.emplace(key, w);
        return w;
    }

    /// False, reported, when visiting `item` would spend more than is left of the budget of instances visited or
    /// triangles expanded; the whole expansion of a mapped item is weighed before any of it is given.
    bool withinBudget(Entity const& item, std::uint32_t depth)
    {
        Work const w = work(item, depth);
        peak_.instances = std::max(peak_.instances, saturatedSum(spent_.instances, w.instances));
        peak_.triangles = std::max(peak_.triangles, saturatedSum(spent_.triangles, w.triangles));
        std::uint64_t const instancesLeft =
            options_.maxInstancesVisited - std::min(spent_.instances, options_.maxInstancesVisited);
        std::uint64_t const trianglesLeft =
            options_.maxTrianglesExpanded - std::min(spent_.triangles, options_.maxTrianglesExpanded);
        if (w.instances <= instancesLeft && w.triangles <= trianglesLeft) {
            return true;
        }
        bool const instances = w.instances > instancesLeft;
        std::uint64_t const left = instances ? instancesLeft : trianglesLeft;
        std::string const budget = instances ? std::to_string(options_.maxInstancesVisited) + " instances visited"
                                             : std::to_string(options_.maxTrianglesExpanded) + " triangles expanded";
        if (left == 0) {
            // Everything from here on is left out; one report says so.
            if (!budgetSpentReported_) {
                budgetSpentReported_ = true;
                context_.report(item,
                                "the budget of " + budget + " is spent: this item and every later one are left out");
            }
            return false;
        }
        if (reportedBudget_.insert(context_.position(item)).second) {
            bool const mapped = item.type == context_.types.mappedItem;
            std::string const needed =
                instances ? std::to_string(w.instances) + " instances" : std::to_string(w.triangles) + " triangles";
            context_.report(item, (mapped ? "the mapped item expands to " : "the item holds ") + needed +
                                      ", more than the " + std::to_string(left) + " left of the budget of " + budget +
                                      (mapped ? ": left out with all it maps" : ": left out"));
        }
        return false;
    }

    void give(Product& product, GeometryItem const& item)
    {
        product.items.push_back(item);
        ++itemCount_;
        spent_.triangles = saturatedSum(spent_.triangles, triangleCount(model_.geometries[item.geometry]));
    }

    std::array<Vector3, 2> const& boundsOf(std::uint32_t geometry)
    {
        while (bounds_.size() <= geometry) {
            double constexpr big = std::numeric_limits<double>::max();
            std::array<Vector3, 2> box{Vector3{big, big, big}, Vector3{-big, -big, -big}};
            for (Vector3 const& c : model_.geometries[bounds_.size()].coordinates) {
                for (std::size_t k = 0; k < 3; ++k) {
                    box[0][k] = std::min(box[0][k], c[k]);
                    box[1][k] = std::max(box[1][k], c[k]);
                }
            }
            bounds_.push_back(box);
        }
        return bounds_[geometry];
    }

    /// True when every point of the item, placed and scaled to metres as a caller maps it (the transform's values
    /// times the unit), is finite. The corners of its record's box stand for all points: an affine map takes the box
    /// into the hull of the corners' images, and each product it forms at a point is bounded by one at a corner.
    bool placedFinitely(GeometryItem const& item)
    {
        Transform scaled{};
        for (std::size_t i = 0; i < scaled.size(); ++i) {
            scaled[i] = item.transform[i] * context_.metres;
            if (!std::isfinite(scaled[i])) {
                return false;
            }
        }
        auto const& [low, high] = boundsOf(item.geometry);
        for (int corner = 0; corner < 8; ++corner) {
            Vector3 const p{(corner & 1) != 0 ? high[0] : low[0], (corner & 2) != 0 ? high[1] : low[1],
                            (corner & 4) != 0 ? high[2] : low[2]};
            Vector3 const q = transformPoint(p, scaled);
            if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) {
                return false;
            }
        }
        return true;
    }

    /// Leaves out, reported, the items of `product` that placements and mappings carry beyond the finite numbers.
    void keepFinitelyPlaced(Entity const& entity, Product& product)
    {
        std::size_t const total = product.items.size();
        std::erase_if(product.items, [&](GeometryItem const& item) { return !placedFinitely(item); });
        if (product.items.size() != total) {
            context_.report(entity, std::to_string(total - product.items.size()) + " of " + std::to_string(total) +
                                        " items are not finite once placed and scaled to metres: left out");
        }
    }

    void addItem(Entity const& item, Transform const& transform, std::optional<std::uint32_t> inheritedStyle,
                 std::uint32_t depth, Product& product)
    {
        if (!withinBudget(item, depth)) {
            return;
        }
        ++spent_.instances;
        IfcTypes const& t = context_.types;
        // A style on the item itself wins over one on a mapped item around it.
        std::optional<std::uint32_t> style = styles_.styleOf(item);
        StyleSource const source = style ? StyleSource::item : StyleSource::mappedItem;
        if (!style) {
            style = inheritedStyle;
        }
        if (isFaceSet(item)) {
            if (!withinItemLimit(item)) {
                return;
            }
            if (leaves_ != nullptr) {
                leaves_->push_back({&item, transform, style, style ? source : StyleSource::none});
                ++itemCount_;
                spent_.triangles = saturatedSum(spent_.triangles, work(item, depth).triangles);
                return;
            }
            if (auto const geometry = faceSets_.geometryOf(item)) {
                give(product, {*geometry, style, transform, style ? source : StyleSource::none});
            }
            return;
        }
        if (geometry_.handles(item)) {
            if (leaves_ != nullptr) {
                if (withinItemLimit(item)) {
                    leaves_->push_back({&item, transform, style, style ? source : StyleSource::none});
                    ++itemCount_;
                }
                return;
            }
            std::span<std::uint32_t const> const geometries = geometry_.geometriesOf(item);
            productMended_ += geometry_.mendedOf(item);
            if (geometries.empty()) {
                ++skipped_[item.type]; // failed, reported with its id; still counted as not drawn
            }
            for (std::uint32_t const geometry : geometries) {
                if (!withinItemLimit(item)) {
                    return;
                }
                give(product, {geometry, style, transform, style ? source : StyleSource::none});
            }
            return;
        }
        if (item.type != t.mappedItem || item.complex) {
            ++skipped_[item.type];
            return;
        }
        Mapping const& m = mapping(item);
        if (!m.usable) {
            return;
        }
        if (depth >= options_.maxMappingDepth) {
            reportOnce(item,
                       "mapped items are nested deeper than " + std::to_string(options_.maxMappingDepth) + ": skipped");
            return;
        }
        auto const mapKey = context_.position(*m.map);
        if (std::find(mapStack_.begin(), mapStack_.end(), mapKey) != mapStack_.end()) {
            reportOnce(item, "the mapped item maps a representation that contains it: skipped");
            return;
        }
        Transform const inner = compose(m.transform, transform);
        mapStack_.push_back(mapKey);
        for (Entity const* child : itemsOf(*m.representation)) {
            addItem(*child, inner, style, depth + 1, product);
        }
        mapStack_.pop_back();
    }

    /// Styles the items of `object` that their representation leaves unstyled: by the object's material, its type's
    /// material, its class.
    void resolveStyles(Entity const& object, Product& product)
    {
        bool const unstyled = std::any_of(product.items.begin(), product.items.end(),
                                          [](GeometryItem const& item) { return !item.style; });
        if (!unstyled) {
            return;
        }
        std::optional<std::uint32_t> style = materials_.styleOf(object);
        StyleSource source = StyleSource::material;
        if (!style) {
            if (Entity const* const type = materials_.typeOf(object)) {
                style = materials_.styleOf(*type);
                source = StyleSource::typeMaterial;
            }
        }
        if (!style && options_.classColours) {
            // Looked up once per class; classes of one row share its style.
            auto typeIt = classStyleOfType_.find(object.type);
            if (typeIt == classStyleOfType_.end()) {
                std::size_t const row = classRow(context_.typeName(object));
                auto [rowIt, inserted] =
                    classStyles_.try_emplace(row, static_cast<std::uint32_t>(model_.styles.size()));
                if (inserted) {
                    model_.styles.push_back(classStyle(row));
                }
                typeIt = classStyleOfType_.emplace(object.type, rowIt->second).first;
            }
            style = typeIt->second;
            source = StyleSource::classColour;
        }
        if (!style) {
            return;
        }
        for (GeometryItem& item : product.items) {
            if (!item.style) {
                item.style = style;
                item.styleSource = source;
            }
        }
    }

    void readUnusedTypeMaps()
    {
        IfcTypes const& t = context_.types;
        StepFile const& file = context_.file;
        std::unordered_set<std::uint32_t> usedMaps;
        for (Entity const& entity : file.entities) {
            if (entity.type == t.mappedItem && entity.parameterCount != 0) {
                if (Entity const* map = file.resolve(*context_.attribute(entity, 0))) {
                    usedMaps.insert(context_.position(*map));
                }
            }
        }
        for (Entity const& entity : file.entities) {
            // IfcTypeProduct(GlobalId, OwnerHistory, Name, Description, ApplicableOccurrence, HasPropertySets,
            // RepresentationMaps, Tag)
            if (!isRooted(entity) || !classes_.passes(entity.type)) {
                continue;
            }
            auto const maps = context_.list(entity, 6);
            if (maps.empty() || file.resolve(maps[0]) == nullptr ||
                file.resolve(maps[0])->type != t.representationMap) {
                continue;
            }
            Product product;
            product.entityId = entity.id;
            product.type = context_.typeName(entity);
            product.isType = true;
            for (Value const& value : maps) {
                Entity const* const map =
                    context_.referencedBy(entity, value, {t.representationMap}, "an element of RepresentationMaps");
                if (map == nullptr || usedMaps.contains(context_.position(*map))) {
                    continue;
                }
                Entity const* const origin =
                    context_.referenced(*map, 0, {t.axis2Placement3D, t.axis2Placement2D}, "MappingOrigin", false);
                Entity const* const representation =
                    context_.referenced(*map, 1, {t.shapeRepresentation}, "MappedRepresentation", false);
                if (origin == nullptr || representation == nullptr ||
                    isNonBodyIdentifier(context_.text(*representation, 1))) {
                    continue;
                }
                Transform const at = placements_.axisPlacement(*origin);
                mapStack_.push_back(context_.position(*map));
                for (Entity const* item : itemsOf(*representation)) {
                    addItem(*item, at, std::nullopt, 1, product);
                }
                mapStack_.pop_back();
            }
            keepFinitelyPlaced(entity, product);
            if (!product.items.empty()) {
                resolveStyles(entity, product);
                product.globalId = context_.text(entity, 0);
                product.name = context_.text(entity, 2);
                model_.products.push_back(std::move(product));
            }
        }
    }
};


/// The sizes of an extractor's lists at some moment: where the results of a stretch of work end.
struct ListEnds {
    std::size_t geometries = 0;
    std::size_t styles = 0;
    std::size_t textures = 0;
    std::size_t diagnostics = 0;

    ListEnds() = default;
    explicit ListEnds(TessellatedModel const& model)
        : geometries(model.geometries.size()), styles(model.styles.size()),
          textures(model.textures.size()), diagnostics(model.diagnostics.size())
    {}
};

/// A stretch of file.entities walked by one extractor, and where its results lie in that extractor's lists: the
/// walk's from the end of the extractor's previous chunk to `walked`, the cuts' from its previous chunk's `cut` to
/// this one's.
struct Chunk {
    std::size_t begin = 0;
    std::size_t end = 0;
    unsigned worker = 0;
    ListEnds walked;
    std::size_t jobs = 0; ///< the extractor's cut jobs when the walk ended
    ListEnds cut;
    Extractor::Spending spending;
    std::uint64_t curveMembers = 0;
    Entity const* firstCurveMember = nullptr;
    /// Its products, taken from the extractor's list when the walk ended (which starts afresh for the next chunk, so
    /// that each chunk's products can go as soon as they are merged); the cut jobs number them within the chunk.
    std::vector<Product> products;
};

/// One thread's extractor, its own caches and lists, and the chunks it took, in the order it took them (file order).
struct Worker {
    TessellatedModel model;
    /// Kept for the cuts when its chunks hold voided products; else let go on its own thread once the walk is done.
    std::optional<Extractor> extractor;
    std::vector<std::size_t> chunks;
    TypeCounts skipped;
    TypeCounts leftOut;
};

/// Runs body(w) for w in [0, threads) at once, w = 0 on the calling thread; fewer when the system gives fewer
/// threads (the bodies must share their work through a counter). The first exception is rethrown once all are done.
void onThreads(unsigned threads, std::function<void(unsigned)> const& body)
{
    std::mutex failed;
    std::exception_ptr failure;
    auto const guarded = [&](unsigned w) {
        try {
            body(w);
        } catch (...) {
            std::lock_guard const lock(failed);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    {
        std::vector<std::jthread> others;
        others.reserve(threads - 1);
        try {
            for (unsigned w = 1; w < threads; ++w) {
                others.emplace_back(guarded, w);
            }
        } catch (std::system_error const&) {
            // The system gives fewer threads than asked: those started and this one share the work.
        }
        guarded(0);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

/// A value per instance id: a flat table when the file's ids are dense enough (as writers number them), a hash table
/// otherwise; millions of records are looked up while chunks are merged.
class IdTable {
public:
    explicit IdTable(StepFile const& file)
    {
        std::uint64_t largest = 0;
        for (Entity const& entity : file.entities) {
            largest = std::max(largest, entity.id);
        }
        if (largest <= 4 * std::uint64_t{file.entities.size()} + 1024) {
            flat_.assign(static_cast<std::size_t>(largest) + 1, absent);
        }
    }

    /// The value of `id`, set to `value` when it had none; true when it was set now.
    std::pair<std::uint32_t, bool> try_emplace(std::uint64_t id, std::uint32_t value)
    {
        if (id < flat_.size()) {
            std::uint32_t& slot = flat_[static_cast<std::size_t>(id)];
            bool const fresh = slot == absent;
            slot = fresh ? value : slot;
            return {slot, fresh};
        }
        auto const [it, fresh] = others_.try_emplace(id, value);
        return {it->second, fresh};
    }

private:
    static constexpr std::uint32_t absent = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> flat_;
    std::unordered_map<std::uint64_t, std::uint32_t> others_;
};

/// Builds the model the serial walk gives from the chunks' results: the lists of shared records (textures, styles,
/// face sets read once per item) in the order of their first use in file order, each once, with the indices that
/// refer to them renumbered; diagnostics in file order, each once; products in file order.
class ChunkMerge {
public:
    ChunkMerge(StepFile const& file, std::vector<std::unique_ptr<Worker>>& workers)
        : file_(file), workers_(workers), sink_(file, out_.diagnostics), remaps_(workers.size()), geometryOf_(file)
    {}

    /// The merged model, or nothing when the chunks' shared records disagree (then the serial walk must be run).
    std::optional<TessellatedModel> merge(std::vector<Chunk>& chunks)
    {
        for (auto const& worker : workers_) {
            if (worker) {
                remaps_[&worker - workers_.data()].resize(worker->model);
            }
        }
        TessellatedModel const& first = workers_[chunks.front().worker]->model;
        out_.schema = first.schema;
        out_.lengthUnitInMetres = first.lengthUnitInMetres;
        out_.lengthUnitName = first.lengthUnitName;
        reserve(chunks);
        // The serial walk gives every walk's records first, then those of the cuts, which wait for the walk's end.
        std::vector<ListEnds> from(workers_.size());
        for (Chunk const& chunk : chunks) {
            if (!mergeRecords(chunk.worker, from[chunk.worker], chunk.walked, true)) {
                return std::nullopt;
            }
            from[chunk.worker] = chunk.walked;
        }
        for (Chunk const& chunk : chunks) {
            (void)mergeRecords(chunk.worker, from[chunk.worker], chunk.cut, false);
            from[chunk.worker] = chunk.cut;
        }
        mergeProducts(chunks);
        mergeCounts(chunks);
        return std::move(out_);
    }

private:
    /// Per worker: the merged index of each of its records.
    struct Remap {
        std::vector<std::uint32_t> geometries;
        std::vector<std::uint32_t> styles;
        std::vector<std::uint32_t> textures;

        void resize(TessellatedModel const& model)
        {
            geometries.resize(model.geometries.size());
            styles.resize(model.styles.size());
            textures.resize(model.textures.size());
        }
    };

    StepFile const& file_;
    std::vector<std::unique_ptr<Worker>>& workers_;
    TessellatedModel out_;
    ExtractContext sink_;
    std::vector<Remap> remaps_;
    // The merged index of the first record read from an instance, by its id (styles of the class table by name).
    IdTable geometryOf_;
    std::unordered_map<std::uint64_t, std::uint32_t> styleOf_;
    std::unordered_map<std::string, std::uint32_t> classStyleOf_;
    std::unordered_map<std::uint64_t, std::uint32_t> textureOf_;

    /// The index a try_emplace found or put, and whether it put it.
    template <class Inserted>
    static std::pair<std::uint32_t, bool> keep(Inserted const& inserted)
    {
        return {inserted.first->second, inserted.second};
    }

    void reserve(std::vector<Chunk> const& chunks)
    {
        std::size_t products = 0;
        std::size_t geometries = 0;
        for (Chunk const& chunk : chunks) {
            products += chunk.products.size();
        }
        for (auto const& worker : workers_) {
            if (worker) {
                geometries += worker->model.geometries.size();
            }
        }
        out_.products.reserve(products);
        out_.geometries.reserve(geometries);
    }

    /// Merges the records of `worker` in [from, to): textures, styles, then face sets (which refer to textures).
    /// Records of the walk read from an instance that an earlier chunk read too are that chunk's; false when they
    /// do not line up.
    bool mergeRecords(unsigned w, ListEnds const& from, ListEnds const& to, bool walk)
    {
        TessellatedModel& model = workers_[w]->model;
        Remap& remap = remaps_[w];
        for (std::size_t t = from.textures; t < to.textures; ++t) {
            auto const [it, fresh] =
                textureOf_.try_emplace(model.textures[t].entityId, static_cast<std::uint32_t>(out_.textures.size()));
            if (fresh) {
                out_.textures.push_back(std::move(model.textures[t]));
            }
            remap.textures[t] = it->second;
        }
        for (std::size_t s = from.styles; s < to.styles; ++s) {
            SurfaceStyle& style = model.styles[s];
            auto const index = static_cast<std::uint32_t>(out_.styles.size());
            auto const [merged, fresh] = style.entityId != 0
                                             ? keep(styleOf_.try_emplace(style.entityId, index))
                                             : keep(classStyleOf_.try_emplace(style.name, index));
            if (fresh) {
                out_.styles.push_back(std::move(style));
            }
            remap.styles[s] = merged;
        }
        // The records of one item are made together, one after another: a run of one id is one item's.
        std::uint32_t base = 0;
        std::size_t runStart = from.geometries;
        bool fresh = true;
        for (std::size_t g = from.geometries; g < to.geometries; ++g) {
            FaceSetGeometry& geometry = model.geometries[g];
            bool const sameItem = g > from.geometries && model.geometries[g - 1].entityId == geometry.entityId;
            auto const index = static_cast<std::uint32_t>(out_.geometries.size());
            if (!walk) {
                fresh = true;
            } else if (!sameItem) {
                std::tie(base, fresh) = geometryOf_.try_emplace(geometry.entityId, index);
                runStart = g;
            }
            if (fresh) {
                for (TextureMap& map : geometry.textureMaps) {
                    for (std::uint32_t& texture : map.textures) {
                        texture = remap.textures[texture];
                    }
                }
                out_.geometries.push_back(std::move(geometry));
                remap.geometries[g] = index;
                continue;
            }
            std::uint32_t const earlier = base + static_cast<std::uint32_t>(g - runStart);
            if (earlier >= out_.geometries.size() || out_.geometries[earlier].entityId != geometry.entityId) {
                return false;
            }
            remap.geometries[g] = earlier;
            geometry = {}; // its twin is kept
        }
        for (std::size_t d = from.diagnostics; d < to.diagnostics; ++d) {
            sink_.report(std::move(model.diagnostics[d]));
        }
        return true;
    }

    /// The products of every chunk in order, their indices renumbered; voided products that their cuts left empty
    /// are dropped, as the serial walk drops them.
    void mergeProducts(std::vector<Chunk>& chunks)
    {
        for (Chunk& chunk : chunks) {
            Remap const& remap = remaps_[chunk.worker];
            for (Product& product : chunk.products) {
                if (product.items.empty()) {
                    continue;
                }
                for (GeometryItem& item : product.items) {
                    item.geometry = remap.geometries[item.geometry];
                    if (item.style) {
                        item.style = remap.styles[*item.style];
                    }
                }
                out_.products.push_back(std::move(product));
            }
            chunk.products = {}; // what is left of them goes now, not with the worker
        }
    }

    /// The counts of all workers, and the one line for the structural curve members, which the serial walk gives last.
    void mergeCounts(std::vector<Chunk> const& chunks)
    {
        TypeCounts skipped;
        TypeCounts leftOut;
        for (auto const& worker : workers_) {
            if (!worker) {
                continue;
            }
            for (auto const& [type, count] : worker->skipped) {
                skipped[type] += count;
            }
            for (auto const& [type, count] : worker->leftOut) {
                leftOut[type] += count;
            }
        }
        std::uint64_t curveMembers = 0;
        Entity const* firstCurveMember = nullptr;
        for (Chunk const& chunk : chunks) {
            curveMembers += chunk.curveMembers;
            firstCurveMember = firstCurveMember != nullptr ? firstCurveMember : chunk.firstCurveMember;
        }
        if (curveMembers != 0) {
            sink_.report(*firstCurveMember, curveMembersMessage(curveMembers));
        }
        finishCounts(file_, out_, skipped, leftOut);
    }
};

/// Cuts the voided products of every chunk at once, on `threads` threads, then has each extractor give its products
/// their records, chunk by chunk, noting where each chunk's records end.
void cutChunks(std::vector<std::unique_ptr<Worker>>& workers, std::vector<Chunk>& chunks, unsigned threads)
{
    std::vector<CutJob> all;
    std::vector<std::size_t> starts(workers.size(), 0);
    for (std::size_t w = 0; w < workers.size(); ++w) {
        starts[w] = all.size();
        if (workers[w] && workers[w]->extractor) {
            std::vector<CutJob>& jobs = workers[w]->extractor->cutJobs();
            all.insert(all.end(), std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
            jobs.clear();
        }
    }
    auto const results = cutAll(all, threads);
    std::atomic<std::size_t> next{0};
    onThreads(threads, [&](unsigned) {
        for (std::size_t w = next++; w < workers.size(); w = next++) {
            if (!workers[w]) {
                continue;
            }
            if (!workers[w]->extractor) { // nothing to cut: its chunks end where their walks did
                for (std::size_t const c : workers[w]->chunks) {
                    chunks[c].cut = ListEnds(workers[w]->model);
                }
                continue;
            }
            Extractor& extractor = *workers[w]->extractor;
            std::size_t done = 0;
            for (std::size_t const c : workers[w]->chunks) {
                std::size_t const count = chunks[c].jobs - done;
                // The chunk's products are the extractor's while it gives them their cuts.
                std::swap(workers[w]->model.products, chunks[c].products);
                extractor.giveCuts(std::span<CutJob const>(all).subspan(starts[w] + done, count),
                                   std::span(results).subspan(starts[w] + done, count));
                std::swap(workers[w]->model.products, chunks[c].products);
                done = chunks[c].jobs;
                chunks[c].cut = ListEnds(workers[w]->model);
            }
        }
    });
}

/// Lets the workers go, each on a thread of its own: their caches are many small pieces.
void release(std::vector<std::unique_ptr<Worker>>& workers, unsigned threads)
{
    std::atomic<std::size_t> next{0};
    onThreads(threads, [&](unsigned) {
        for (std::size_t w = next++; w < workers.size(); w = next++) {
            workers[w].reset();
        }
    });
}

/// False when a walk that has `before` spent ahead of it would not pass every budget check as `spending` did.
bool withinBudgets(Extractor::Work const& before, std::uint64_t itemsBefore, Extractor::Spending const& spending,
                   ExtractOptions const& options)
{
    return !spending.reached &&
           saturatedSum(before.instances, spending.demand.instances) <= options.maxInstancesVisited &&
           saturatedSum(before.triangles, spending.demand.triangles) <= options.maxTrianglesExpanded &&
           saturatedSum(itemsBefore, spending.itemDemand) <= options.maxItems;
}

/// The extraction on `threads` threads: the file cut into chunks in file order, taken in turn by extractors with
/// caches of their own, then merged into what the serial walk gives. Nothing when a budget of `options` comes into
/// play (what it leaves out depends on all that came before) or the chunks disagree: the serial walk decides then.
std::optional<TessellatedModel> extractOnThreads(StepFile const& file, ExtractOptions const& options,
                                                 unsigned threads)
{
    std::size_t const total = file.entities.size();
    // More chunks than threads, so that a thread that drew light ones takes more; each extractor reads the records
    // its chunks share with others' again, which fewer chunks per thread would not save.
    std::size_t const chunkCount = std::min<std::size_t>(std::size_t{threads} * 4, total);
    std::vector<Chunk> chunks(chunkCount);
    for (std::size_t c = 0; c < chunkCount; ++c) {
        chunks[c].begin = total * c / chunkCount;
        chunks[c].end = total * (c + 1) / chunkCount;
    }
    std::vector<std::unique_ptr<Worker>> workers(threads);
    std::atomic<std::size_t> next{0};
    std::atomic<std::uint64_t> walked{0};
    onThreads(threads, [&](unsigned w) {
        auto worker = std::make_unique<Worker>();
        Extractor& extractor = worker->extractor.emplace(file, options, worker->model);
        extractor.prepare();
        Worker& mine = *worker;
        workers[w] = std::move(worker);
        for (std::size_t c = next++; c < chunkCount; c = next++) {
            Chunk& chunk = chunks[c];
            chunk.worker = w;
            // A failure (out of memory) ends the whole extraction: the others take no further chunks.
            struct StopOthers {
                std::atomic<std::size_t>& next;
                std::size_t count;
                ~StopOthers()
                {
                    if (std::uncaught_exceptions() != 0) {
                        next = count;
                    }
                }
            } const stop{next, chunkCount};
            extractor.beginSpending();
            extractor.beginCurveMembers();
            std::uint64_t const curveMembers = extractor.curveMembers();
            extractor.walk(chunk.begin, chunk.end, [&](std::uint64_t step) {
                std::uint64_t const done = walked += step;
                if (w == 0 && options.progress) {
                    options.progress(done, total); // from the calling thread only
                }
            });
            chunk.spending = extractor.spending();
            chunk.curveMembers = extractor.curveMembers() - curveMembers;
            chunk.firstCurveMember = extractor.firstCurveMemberSince();
            chunk.walked = ListEnds(mine.model);
            chunk.products = std::exchange(mine.model.products, {});
            chunk.jobs = extractor.cutJobs().size();
            mine.chunks.push_back(c);
        }
        mine.skipped = extractor.skipped();
        mine.leftOut = extractor.leftOut();
        if (extractor.cutJobs().empty()) {
            // Its caches are many small pieces of this thread's heap: they go fastest from here, and at once.
            mine.extractor.reset();
        }
    });
    Extractor::Work before;
    std::uint64_t itemsBefore = 0;
    for (Chunk const& chunk : chunks) {
        if (!withinBudgets(before, itemsBefore, chunk.spending, options)) {
            return std::nullopt;
        }
        before = {saturatedSum(before.instances, chunk.spending.spent.instances),
                  saturatedSum(before.triangles, chunk.spending.spent.triangles)};
        itemsBefore = saturatedSum(itemsBefore, chunk.spending.items);
    }
    cutChunks(workers, chunks, threads);
    std::optional<TessellatedModel> model = ChunkMerge(file, workers).merge(chunks);
    release(workers, threads);
#if defined(__GLIBC__)
    // The workers' caches lie between the records in each thread's heap: give the pages they leave back.
    malloc_trim(0);
#endif
    return model;
}

/// How many of `threads` are worth starting (see ExtractOptions::instancesPerThread): each thread indexes the file
/// for itself and reads again the representation maps its chunks use, and a map may weigh as much as hundreds of
/// products, so with few instances, or many maps over few products (a corridor of instances), the copies would cost
/// more than the threads save.
unsigned threadsWorthStarting(StepFile const& file, unsigned threads, std::uint64_t instancesPerThread)
{
    std::uint64_t const bySize = file.entities.size() / std::max<std::uint64_t>(instancesPerThread, 1);
    threads = static_cast<unsigned>(std::clamp<std::uint64_t>(bySize, 1, threads));
    std::optional<std::uint32_t> const mapType = file.typeNumber("IFCREPRESENTATIONMAP");
    std::optional<std::uint32_t> const shapeType = file.typeNumber("IFCPRODUCTDEFINITIONSHAPE");
    if (threads == 1 || !mapType || !shapeType) {
        return threads;
    }
    std::uint64_t maps = 0;
    std::uint64_t shapes = 0;
    for (Entity const& entity : file.entities) {
        maps += entity.type == *mapType ? 1 : 0;
        shapes += entity.type == *shapeType ? 1 : 0;
    }
    return maps == 0 ? threads : static_cast<unsigned>(std::clamp<std::uint64_t>(shapes / (64 * maps), 1, threads));
}

} // namespace

TessellatedModel extractTessellatedModel(StepFile const& file, ExtractOptions const& options)
{
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    unsigned const requested = 1; // no threads to start
#else
    unsigned const requested =
        options.threads != 0 ? options.threads : std::max(1U, std::thread::hardware_concurrency());
#endif
    unsigned const threads = threadsWorthStarting(file, requested, options.instancesPerThread);
    // The type maps unused anywhere are known only once the whole file has been walked: they stay serial.
    if (threads > 1 && file.entities.size() > 1 && !options.includeUnusedTypeMaps) {
        if (std::optional<TessellatedModel> model = extractOnThreads(file, options, threads)) {
            return std::move(*model);
        }
    }
    TessellatedModel model;
    Extractor(file, options, model).run();
    return model;
}

TessellatedModel readTessellatedModel(std::filesystem::path const& path, ParseOptions const& parseOptions,
                                      ExtractOptions const& options)
{
    StepFile const file = readStepFile(path, parseOptions);
    if (options.textureDirectory) {
        return extractTessellatedModel(file, options);
    }
    ExtractOptions withDirectory = options;
    withDirectory.textureDirectory = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
    return extractTessellatedModel(file, withDirectory);
}

} // namespace zet::ifc
