#include "Scene/ZetScene.h"

#include "Ifc/Step/StepString.h"
#include "Scene/IfcMapping.h"
#include "Scene/ItemDrawing.h"
#include "Scene/Parallel.h"
#include "Scene/ReportCapture.h"
#include "Scene/SceneReadersPrivate.h"
#include "Scene/TextureImages.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <new>
#include <string_view>
#include <system_error>

namespace zet::scene {

namespace {

using Clock = std::chrono::steady_clock;
using math::_3d::Vector;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Thrown from inside a progress call when the caller cancels: unwinds the reader, the threads and every buffer.
struct Cancelled {};

// Thrown when the memory budget would be exceeded.
struct OverBudget {
    std::string message;
};

// A file that cannot be read.
struct Unreadable {
    std::string message;
};

std::string mebibytes(std::uint64_t bytes)
{
    return std::to_string((bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

// The type keyword of instance #id as the text spells it ("IFCWALL"), found by a plain scan; empty when the instance
// or a keyword followed by its parameters is not there (as in a file cut off inside it).
std::string entityType(std::string_view all, std::uint64_t id)
{
    std::string const name = "#" + std::to_string(id);
    auto const isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    auto const isWord = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    };
    for (std::size_t at = all.find(name); at != std::string_view::npos; at = all.find(name, at + 1)) {
        std::size_t i = at + name.size();
        if (i < all.size() && all[i] >= '0' && all[i] <= '9') {
            continue; // #12 within #123
        }
        while (i < all.size() && isSpace(all[i])) {
            ++i;
        }
        if (i >= all.size() || all[i] != '=') {
            continue; // a reference, not the instance
        }
        ++i;
        while (i < all.size() && isSpace(all[i])) {
            ++i;
        }
        std::size_t const start = i;
        while (i < all.size() && isWord(all[i])) {
            ++i;
        }
        std::size_t const end = i;
        while (i < all.size() && isSpace(all[i])) {
            ++i;
        }
        return end > start && i < all.size() && all[i] == '(' ? ifc::shortenedText(all.substr(start, end - start))
                                                              : std::string();
    }
    return {};
}

// The move that brings a model far from the origin back to it: minus the middle of its items (each at the centre of
// its face set's bounds), in whole metres; zero for a model near the origin.
Vector originShiftOf(ifc::TessellatedModel const& model)
{
    double constexpr big = std::numeric_limits<double>::max();
    std::vector<ifc::Vector3> centres;
    centres.reserve(model.geometries.size());
    for (ifc::FaceSetGeometry const& geometry : model.geometries) {
        ifc::Vector3 low{big, big, big};
        ifc::Vector3 high{-big, -big, -big};
        for (auto const& c : geometry.coordinates) {
            for (std::size_t k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], c[k]);
                high[k] = std::max(high[k], c[k]);
            }
        }
        centres.push_back(
            geometry.coordinates.empty()
                ? ifc::Vector3{0, 0, 0} // Halves first: the sum of two finite coordinates can overflow.
                : ifc::Vector3{low[0] / 2 + high[0] / 2, low[1] / 2 + high[1] / 2, low[2] / 2 + high[2] / 2});
    }
    Vector low{big, big, big};
    Vector high{-big, -big, -big};
    for (ifc::Product const& product : model.products) {
        for (ifc::GeometryItem const& item : product.items) {
            ifc::Vector3 const c = ifc::transformPoint(centres[item.geometry], item.transform);
            Vector const t = Vector{c[0], c[1], c[2]} * model.lengthUnitInMetres;
            if (std::isfinite(t.x) && std::isfinite(t.y) && std::isfinite(t.z)) {
                low = {std::min(low.x, t.x), std::min(low.y, t.y), std::min(low.z, t.z)};
                high = {std::max(high.x, t.x), std::max(high.y, t.y), std::max(high.z, t.z)};
            }
        }
    }
    if (low.x > high.x) {
        return {};
    }
    Vector const centre = low * 0.5 + high * 0.5;
    if (std::max({std::abs(centre.x), std::abs(centre.y), std::abs(centre.z)}) <= largestUnshiftedOffset) {
        return {};
    }
    return {0.0 - std::round(centre.x), 0.0 - std::round(centre.y), 0.0 - std::round(centre.z)}; // +0, never -0
}

// The item a record was made from: the face set, or the solid, brep or surface model turned into it.
std::string sourceOf(ifc::FaceSetGeometry const& geometry)
{
    if (!geometry.sourceType.empty()) {
        return geometry.sourceType + " #" + std::to_string(geometry.entityId);
    }
    return std::string(geometry.kind == ifc::GeometryKind::triangulatedFaceSet ? "IfcTriangulatedFaceSet"
                                                                               : "IfcPolygonalFaceSet") +
           " #" + std::to_string(geometry.entityId);
}

// Bytes the lists of a face set hold, as far as the budget counts them.
std::uint64_t bytesOf(ifc::FaceSetGeometry const& g)
{
    std::uint64_t bytes = g.coordinates.size() * sizeof(g.coordinates[0]) + g.normals.size() * sizeof(g.normals[0]) +
                          g.triangles.size() * sizeof(g.triangles[0]) + g.pnIndex.size() * sizeof(std::uint64_t) +
                          (g.faces.indices.size() + g.faces.loopStarts.size() + g.faces.faceStarts.size() +
                           g.faces.faceIds.size()) *
                              sizeof(std::uint64_t);
    for (ifc::TextureMap const& map : g.textureMaps) {
        bytes += map.texCoords.size() * sizeof(map.texCoords[0]) +
                 map.texCoordIndex.size() * sizeof(map.texCoordIndex[0]) +
                 map.loopTexCoords.size() * sizeof(std::uint64_t);
    }
    return bytes;
}

// The material of items in `style` (none: unstyled), named after the style.
Material materialOfStyle(ifc::SurfaceStyle const* style)
{
    Material material = metallicRoughness(materialOf(style));
    if (style == nullptr) {
        material.name = "unstyled";
    } else if (material.name.empty()) {
        material.name = "IfcSurfaceStyle #" + std::to_string(style->entityId);
    }
    return material;
}

// What a face set adds to the material of the items that show it.
struct FaceSetLook {
    bool doubleSided = false;               // not declared closed: an open shell, both sides surface
    float opacity = -1;                     // of its colour map, when it gives one (else negative)
    std::shared_ptr<Texture const> texture; // the image of its first texture map, when it can be shown
    bool operator==(FaceSetLook const&) const = default;
};

// One conversion, keeping its stage (for messages) and what it holds (for the budget).
class Conversion {
public:
    explicit Conversion(SceneOptions const& options) : options_(options) {}

    SceneResult fromPath(std::filesystem::path const& path)
    {
        stageText_ = "reading " + path.string();
        return guarded([&] {
            ifc::StepText buffer = readFile(path);
            ifc::ExtractOptions extract = options_.extract;
            // Image textures are named relative to the IFC file.
            if (!extract.textureDirectory) {
                extract.textureDirectory = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
            }
            return convert(std::move(buffer), std::move(extract), path.string(), [&path](std::uint64_t id) {
                // The parser took the bytes over: read them again to name the entity, as far as they still show it.
                try {
                    SceneOptions const plain; // no budget, no progress: only the text is wanted
                    Conversion again(plain);
                    ifc::StepText const text = again.readFile(path);
                    return entityType(std::string_view(text.data(), text.size()), id);
                } catch (...) {
                    return std::string();
                }
            });
        });
    }

    SceneResult fromBytes(std::span<char const> bytes)
    {
        stageText_ = "copying the bytes";
        return guarded([&] {
            charge(bytes.size());
            ifc::StepText buffer(std::vector<char>(bytes.begin(), bytes.end()));
            start_ = Clock::now(); // nothing was read
            return convert(std::move(buffer), options_.extract, "the buffer", [bytes](std::uint64_t id) {
                return entityType(std::string_view(bytes.data(), bytes.size()), id);
            });
        });
    }

private:
    template <class Body> SceneResult guarded(Body&& body)
    {
        SceneResult result;
        try {
            result.scene = body();
            result.stage = Stage::placing;
            return result;
        } catch (Cancelled const&) {
            result.status = SceneStatus::cancelled;
            result.message = std::string("cancelled while ") + stageName(stage_);
        } catch (OverBudget const& e) {
            result.status = SceneStatus::overMemoryBudget;
            result.message = e.message;
        } catch (Unreadable const& e) {
            result.status = SceneStatus::unreadable;
            result.message = e.message;
        } catch (ifc::StepError const& e) {
            result.status = SceneStatus::malformed;
            result.stepError = e;
            result.stepErrorEntityType = stepErrorType_;
            std::string text = "line " + std::to_string(e.line);
            if (e.entityId) {
                text += ", entity #" + std::to_string(*e.entityId);
                if (!stepErrorType_.empty()) {
                    text += " (" + stepErrorType_ + ")";
                }
            }
            result.message = text + ": " + e.reason;
        } catch (std::bad_alloc const&) {
            // Unwinding has freed what the conversion held; the stage says where memory ran out.
            result.status = SceneStatus::outOfMemory;
            result.message = "out of memory while " + stageText();
        }
        result.scene.reset();
        result.stage = stage_;
        return result;
    }

    void tell(Stage stage, std::uint64_t done, std::uint64_t total)
    {
        if (options_.progress && !options_.progress(stage, done, total)) {
            throw Cancelled{};
        }
    }

    // Counts `bytes` more held; throws OverBudget when that passes the budget.
    void charge(std::uint64_t bytes)
    {
        held_ += bytes;
        if (options_.memoryBudgetBytes != 0 && held_ > options_.memoryBudgetBytes) {
            throw OverBudget{"over the memory budget of " + mebibytes(options_.memoryBudgetBytes) + " while " +
                             stageText() + ": " + mebibytes(held_) + " needed"};
        }
    }

    void release(std::uint64_t bytes) { held_ -= std::min(held_, bytes); }

    [[nodiscard]] std::string stageText() const
    {
        return step_ == 0 ? stageText_
                          : stageText_ + ", " + unit_ + " " + std::to_string(step_) + " of " + std::to_string(steps_);
    }

    void enter(Stage stage, std::string text)
    {
        stage_ = stage;
        stageText_ = std::move(text);
        step_ = 0;
    }

    // Maps the file: no copy of it is made, its pages come in as they are parsed.
    ifc::StepText readFile(std::filesystem::path const& path)
    {
        std::error_code code;
        if (!std::filesystem::is_regular_file(path, code)) {
            throw Unreadable{code ? code.message()
                                  : (std::filesystem::exists(path, code) ? "not a regular file" : "no such file")};
        }
        ifc::StepText text;
        try {
            text = ifc::StepText::map(path);
        } catch (std::runtime_error const& e) {
            throw Unreadable{e.what()};
        }
        charge(text.size());
        tell(Stage::reading, text.size(), text.size());
        return text;
    }

    template <class TypeOf>
    Scene convert(ifc::StepText buffer, ifc::ExtractOptions extract, std::string const& name, TypeOf&& typeOf)
    {
        Scene scene;
        scene.times.read = millisecondsSince(start_);
        scene.counts.bytes = buffer.size();

        enter(Stage::parsing, "parsing " + name);
        auto const parseStart = Clock::now();
        ifc::ParseOptions parse = options_.parse;
        parse.progress = [this](std::uint64_t done, std::uint64_t total) { tell(Stage::parsing, done, total); };
        if (parse.threads == 1) {
            parse.threads = options_.threads == 0 ? defaultThreadCount() : options_.threads;
        }
        ifc::StepFile file;
        try {
            file = ifc::parseStep(std::move(buffer), parse);
        } catch (ifc::StepError const& e) {
            if (e.entityId) {
                stepErrorType_ = typeOf(*e.entityId);
            }
            throw;
        }
        std::uint64_t const fileBytes = file.values.size() * sizeof(ifc::Value) +
                                        file.entities.size() * sizeof(ifc::Entity) + file.buffer.size();
        release(scene.counts.bytes);
        charge(fileBytes);
        scene.times.parse = millisecondsSince(parseStart);

        enter(Stage::extracting, "extracting the geometry of " + name);
        auto const extractStart = Clock::now();
        extract.progress = [this](std::uint64_t done, std::uint64_t total) { tell(Stage::extracting, done, total); };
        if (extract.threads == 0) {
            extract.threads = options_.threads;
        }
        tell(Stage::extracting, 0, file.entities.size());
        ifc::TessellatedModel model = ifc::extractTessellatedModel(file, extract);
        std::uint64_t modelBytes = 0;
        for (ifc::FaceSetGeometry const& geometry : model.geometries) {
            modelBytes += bytesOf(geometry);
        }
        charge(modelBytes);
        StructureScan structure = scanStructure(file);
        // Room for the objects of the structure too, so that appending them moves no product.
        scene.products.reserve(model.products.size() + structure.wholes.size());
        for (ifc::Product& product : model.products) { // only their items are needed further on
            Product& p = scene.products.emplace_back();
            p.expressId = product.entityId;
            p.ifcClass = std::move(product.type);
            p.globalId = std::move(product.globalId);
            p.name = std::move(product.name);
            p.objectType = std::move(product.objectType);
            p.isType = product.isType;
        }
        readStructure(file, std::move(structure), scene.products);
        scene.georeference = readGeoreference(file);
        if (options_.properties) {
            scene.propertySets = readProperties(file, scene.products);
        }
        tell(Stage::extracting, file.entities.size(), file.entities.size());
        file = {};
        release(fileBytes);
        scene.times.extract = millisecondsSince(extractStart);

        scene.schema = model.schema;
        scene.lengthUnitInMetres = model.lengthUnitInMetres;
        scene.lengthUnitName = model.lengthUnitName;
        scene.diagnostics = std::move(model.diagnostics);
        scene.skippedItemTypes = std::move(model.skippedItemTypes);
        scene.leftOutByClass = std::move(model.leftOutByClass);
        scene.originShift = originShiftOf(model);
        countModel(model, scene.counts);

        enter(Stage::preparing, "preparing the meshes of " + name);
        std::vector<std::uint32_t> const slotOf = prepareMeshes(model, scene, modelBytes);
        enter(Stage::placing, "placing the items of " + name);
        placeItems(model, slotOf, scene);
        return scene;
    }

    static void countModel(ifc::TessellatedModel const& model, SceneCounts& counts)
    {
        for (ifc::Product const& product : model.products) {
            counts.productsWithGeometry += product.items.empty() ? 0 : 1;
            counts.items += product.items.size();
            for (ifc::GeometryItem const& item : product.items) {
                ++counts.styleSources[static_cast<std::size_t>(item.styleSource)];
            }
        }
        counts.faceSets = model.geometries.size();
        for (ifc::FaceSetGeometry const& geometry : model.geometries) {
            counts.colourMaps += geometry.colourMap ? 1 : 0;
        }
        counts.textures = model.textures.size();
    }

    // Each face set the items show made ready once, on every thread, kept in order of first use so that the scene
    // does not depend on the number of threads; answers each face set's slot in scene.meshes. Also the materials.
    std::vector<std::uint32_t> prepareMeshes(ifc::TessellatedModel& model, Scene& scene, std::uint64_t modelBytes)
    {
        auto const start = Clock::now();
        std::vector<std::uint32_t> shown;
        std::vector<std::uint32_t> slotOf = slotsByFirstUse(model, shown);
        scene.meshes.resize(shown.size());
        Looks const looks = looksOf(model, shown, scene);
        makeMeshesReady(model, shown, scene, modelBytes);
        assignMaterials(model, slotOf, looks, scene);
        for (MeshInfo const& info : scene.meshes) {
            scene.counts.degenerateTriangles += info.stats.degenerateTriangles;
        }
        scene.times.prepare = millisecondsSince(start);
        return slotOf;
    }

    static constexpr std::uint32_t notShown = std::numeric_limits<std::uint32_t>::max();

    // Per face set its slot among those the items show (notShown for none), numbered in order of first use; `shown`
    // gets the face sets by slot.
    static std::vector<std::uint32_t> slotsByFirstUse(ifc::TessellatedModel const& model,
                                                      std::vector<std::uint32_t>& shown)
    {
        std::vector<std::uint32_t> slotOf(model.geometries.size(), notShown);
        for (ifc::Product const& product : model.products) {
            for (ifc::GeometryItem const& item : product.items) {
                if (slotOf[item.geometry] == notShown) {
                    slotOf[item.geometry] = static_cast<std::uint32_t>(shown.size());
                    shown.push_back(item.geometry);
                }
            }
        }
        return slotOf;
    }

    // The distinct looks of the shown face sets, and per slot which of them it has.
    struct Looks {
        std::vector<FaceSetLook> distinct;
        std::vector<std::uint32_t> ofSlot;
    };

    // What each shown face set adds to materials, its source and its texture (decoded once, here, before any thread
    // starts; scene.textures gets each image once).
    static Looks looksOf(ifc::TessellatedModel const& model, std::vector<std::uint32_t> const& shown, Scene& scene)
    {
        TextureImages textures(model.textures);
        Looks looks;
        looks.ofSlot.assign(shown.size(), 0);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            ifc::FaceSetGeometry const& geometry = model.geometries[shown[i]];
            MeshInfo& info = scene.meshes[i];
            FaceSetLook look;
            look.doubleSided = geometry.closed != true;
            if (geometry.colourMap && geometry.colourMap->opacity) {
                look.opacity = static_cast<float>(*geometry.colourMap->opacity);
            }
            if (!geometry.textureMaps.empty()) {
                std::string why;
                look.texture = textures.imageOf(geometry.textureMaps.front(), why);
                if (!look.texture) {
                    info.textured = false;
                    info.notes.push_back("no texture shown (" + why + "): drawn in its colour");
                } else if (std::find(scene.textures.begin(), scene.textures.end(), look.texture) ==
                           scene.textures.end()) {
                    scene.textures.push_back(look.texture);
                }
            }
            auto const known = std::find(looks.distinct.begin(), looks.distinct.end(), look);
            looks.ofSlot[i] = static_cast<std::uint32_t>(known - looks.distinct.begin());
            if (known == looks.distinct.end()) {
                looks.distinct.push_back(std::move(look));
            }
        }
        return looks;
    }

    // The shown face sets cut into runs of neighbouring slots, each of about `work` corners and coordinates but of no
    // more than `most` sets: a run is what a thread takes at a time, so that threads meet once per run, not once per
    // small set. The cut depends on the sets alone, never on the threads. Answers where each run starts, and the end.
    static std::vector<std::size_t> runsOf(ifc::TessellatedModel const& model, std::vector<std::uint32_t> const& shown)
    {
        constexpr std::size_t work = std::size_t{1} << 13;
        constexpr std::size_t most = 256;
        std::vector<std::size_t> starts{0};
        std::size_t sum = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            ifc::FaceSetGeometry const& g = model.geometries[shown[i]];
            sum += g.coordinates.size() + g.faces.indices.size() + 3 * g.triangles.size();
            if (sum >= work || i + 1 - starts.back() >= most) {
                starts.push_back(i + 1);
                sum = 0;
            }
        }
        if (starts.back() != shown.size()) {
            starts.push_back(shown.size());
        }
        return starts;
    }

    // The meshes of the shown face sets, made on every thread a run at a time and taken in slot order; each face set's
    // lists are freed as its mesh is taken (each face set is shown by one slot, read by nothing else from here on).
    // Freed here rather than on the thread that made the mesh: the lists come from the extraction's malloc arenas,
    // which the workers share with few of them (the viewer caps the arenas), and their frees there held up the
    // workers' own allocations: on 8 threads the stage took 1.6 times as long.
    void makeMeshesReady(ifc::TessellatedModel& model, std::vector<std::uint32_t> const& shown, Scene& scene,
                         std::uint64_t modelBytes)
    {
        unsigned const threads = options_.threads == 0 ? defaultThreadCount() : options_.threads;
        std::vector<MeshWorkspace> workspaces(threads);
        ReportCapture capture;
        struct Made {
            PreparedMesh prepared;
            std::uint64_t freed = 0; // bytes of the face set's lists
            std::string source;      // the item it was made from, named on the thread too
        };
        std::vector<std::size_t> const runs = runsOf(model, shown);
        std::size_t const runCount = runs.size() - 1;
        orderedParallel<std::vector<Made>>(
            runCount, threads, 4 * static_cast<std::size_t>(threads),
            [&](std::size_t run, unsigned worker) {
                std::vector<Made> made;
                made.reserve(runs[run + 1] - runs[run]);
                for (std::size_t i = runs[run]; i < runs[run + 1]; ++i) {
                    ifc::FaceSetGeometry& geometry = model.geometries[shown[i]];
                    Made& one = made.emplace_back(Made{prepareMesh(geometry, workspaces[worker], scene.meshes[i].textured),
                                                       bytesOf(geometry), sourceOf(geometry)});
                    for (auto& report : capture.takeFromThisThread()) {
                        one.prepared.notes.push_back("report: " + report);
                    }
                }
                return made;
            },
            [&](std::size_t run, std::vector<Made>&& made) {
                for (std::size_t k = 0; k < made.size(); ++k) {
                    std::size_t const i = runs[run] + k;
                    PreparedMesh& prepared = made[k].prepared;
                    MeshInfo& info = scene.meshes[i];
                    step_ = i + 1;
                    steps_ = shown.size();
                    unit_ = "face set";
                    if (prepared.mesh) {
                        charge(prepared.mesh->byteSize());
                    }
                    info.mesh = std::move(prepared.mesh);
                    info.source = std::move(made[k].source);
                    info.origin = prepared.origin;
                    info.times = prepared.times;
                    info.stats = prepared.stats;
                    info.notes.insert(info.notes.end(), std::make_move_iterator(prepared.notes.begin()),
                                      std::make_move_iterator(prepared.notes.end()));
                    releaseFaceSetLists(model.geometries[shown[i]]);
                    release(std::min(made[k].freed, modelBytes));
                }
                tell(Stage::preparing, runs[run + 1], shown.size());
            });
        tell(Stage::preparing, shown.size(), shown.size());
    }

    // An item's material is its style's (the style's name for the material) with what its face set adds; each pair
    // that items use is a material of its own, in order of first use.
    void assignMaterials(ifc::TessellatedModel const& model, std::vector<std::uint32_t> const& slotOf,
                         Looks const& looks, Scene& scene)
    {
        std::size_t const styleSlots = model.styles.size() + 1; // [0]: unstyled
        std::vector<std::optional<Material>> styleMaterials(styleSlots);
        std::map<std::pair<std::size_t, std::uint32_t>, std::uint32_t> materialIds;
        itemMaterials_.clear();
        itemMaterials_.reserve(scene.counts.items);
        std::pair<std::size_t, std::uint32_t> previous{std::numeric_limits<std::size_t>::max(), 0};
        for (ifc::Product const& product : model.products) {
            for (ifc::GeometryItem const& item : product.items) {
                std::size_t const style = item.style ? *item.style + 1 : 0;
                std::uint32_t const look = looks.ofSlot[slotOf[item.geometry]];
                if (std::pair{style, look} == previous) { // neighbouring items mostly look alike
                    itemMaterials_.push_back(itemMaterials_.back());
                    continue;
                }
                previous = {style, look};
                auto const [it, inserted] =
                    materialIds.try_emplace({style, look}, static_cast<std::uint32_t>(scene.materials.size()));
                if (inserted) {
                    if (!styleMaterials[style]) {
                        styleMaterials[style] = materialOfStyle(style == 0 ? nullptr : &model.styles[style - 1]);
                    }
                    Material material = *styleMaterials[style];
                    FaceSetLook const& added = looks.distinct[look];
                    material.doubleSided = added.doubleSided;
                    if (added.opacity >= 0) {
                        material.opacity = added.opacity;
                    }
                    material.texture = added.texture;
                    scene.materials.push_back(std::move(material));
                }
                itemMaterials_.push_back(it->second);
            }
        }
    }

    // Every item an instance of its mesh, placed on every thread into its own slot.
    void placeItems(ifc::TessellatedModel const& model, std::vector<std::uint32_t> const& slotOf, Scene& scene)
    {
        auto const start = Clock::now();
        unsigned const threads = options_.threads == 0 ? defaultThreadCount() : options_.threads;
        std::size_t const itemCount = scene.counts.items;
        std::vector<std::uint32_t> firstItem(model.products.size() + 1, 0);
        for (std::size_t p = 0; p < model.products.size(); ++p) {
            firstItem[p + 1] = firstItem[p] + static_cast<std::uint32_t>(model.products[p].items.size());
            scene.products[p].firstInstance = firstItem[p];
            scene.products[p].instanceCount = static_cast<std::uint32_t>(model.products[p].items.size());
        }
        scene.instances.resize(itemCount);
        parallelFor(model.products.size(), threads, [&](std::size_t p, unsigned worker) {
            ifc::Product const& product = model.products[p];
            for (std::size_t i = 0; i < product.items.size(); ++i) {
                ifc::GeometryItem const& item = product.items[i];
                std::uint32_t const mesh = slotOf[item.geometry];
                std::size_t const slot = firstItem[p] + i;
                Instance& instance = scene.instances[slot];
                instance.product = static_cast<std::uint32_t>(p);
                instance.mesh = mesh;
                instance.material = itemMaterials_[slot];
                MeshInfo const& info = scene.meshes[mesh];
                if (!info.mesh) {
                    instance.status = InstanceStatus::nothingToDraw;
                    continue;
                }
                instance.world = instanceMatrix(
                    info.origin, worldMatrix(item.transform, model.lengthUnitInMetres, scene.originShift));
                instance.status = isPlaceable(instance.world) ? InstanceStatus::drawn : InstanceStatus::notPlaceable;
            }
            // The calling thread, the only one that may call back, tells how far it is: its products come in
            // order, and no counter shared by the threads is written per product.
            if (worker == 0) {
                tell(Stage::placing, firstItem[p + 1], itemCount);
            }
        });
        tell(Stage::placing, itemCount, itemCount);
        for (Instance const& instance : scene.instances) {
            if (instance.status == InstanceStatus::drawn) {
                ++scene.counts.drawnInstances;
                scene.counts.triangles += scene.meshes[instance.mesh].mesh->triangles.size();
                scene.counts.vertices += scene.meshes[instance.mesh].mesh->positions.size();
            }
        }
        scene.times.place = millisecondsSince(start);
    }

    SceneOptions const& options_;
    Clock::time_point start_ = Clock::now();
    Stage stage_ = Stage::reading;
    std::string stageText_;
    std::size_t step_ = 0;
    std::size_t steps_ = 0;
    char const* unit_ = "";
    std::uint64_t held_ = 0;
    std::string stepErrorType_;
    std::vector<std::uint32_t> itemMaterials_;
};

} // namespace

char const* stageName(Stage stage)
{
    switch (stage) {
    case Stage::reading:
        return "reading";
    case Stage::parsing:
        return "parsing";
    case Stage::extracting:
        return "extracting";
    case Stage::preparing:
        return "preparing";
    case Stage::placing:
        return "placing";
    }
    return "?";
}

std::array<double, 16> columnMajor(math::_3d::Matrix const& m)
{
    // math::_3d::Matrix keeps the 3×3 part row-vector style (a point times the matrix): element [3 r + c] maps
    // axis r onto axis c, so that row r of it is column r of the column-vector form glTF uses.
    return {m[0], m[1], m[2], 0, m[3], m[4], m[5], 0, m[6], m[7], m[8], 0, m[9], m[10], m[11], 1};
}

std::vector<std::uint32_t> Scene::containers(std::uint32_t index) const
{
    std::vector<std::uint32_t> chain;
    for (std::optional<std::uint32_t> up = products[index].parent; up && chain.size() < products.size();
         up = products[*up].parent) {
        chain.push_back(*up);
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

SceneResult openScene(std::filesystem::path const& path, SceneOptions const& options)
{
    return Conversion(options).fromPath(path);
}

SceneResult openSceneFromMemory(std::span<char const> bytes, SceneOptions const& options)
{
    return Conversion(options).fromBytes(bytes);
}

} // namespace zet::scene
