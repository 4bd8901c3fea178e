// The scene library for JavaScript (embind): one call converts a file's bytes, and the converted scene answers
// with plain objects for what is small (products, materials, property sets, diagnostics) and with typed arrays
// that view the WebAssembly memory for what is big (mesh lists, instance matrices), so nothing big is copied.
// zetdraw.js wraps this into `ZetDraw.open`; the views stay valid until the scene is deleted or memory grows
// (the next conversion), which zetdraw.js says to its callers.

#include <Scene/ZetScene.h>

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using emscripten::val;
using zet::scene::Scene;
using zet::scene::SceneResult;

// The names become the `status` string of outcome(), so JavaScript compares against these exact
// spellings; renaming one changes the interface, not just a message.
char const* statusName(zet::scene::SceneStatus status)
{
    // There is no default label, so that a compiler warning about unhandled enumerators can point
    // at a status added later; until it has a case, such a value falls through to "unknown".
    switch (status) {
    case zet::scene::SceneStatus::ok: return "ok";
    case zet::scene::SceneStatus::unreadable: return "unreadable";
    case zet::scene::SceneStatus::malformed: return "malformed";
    case zet::scene::SceneStatus::cancelled: return "cancelled";
    case zet::scene::SceneStatus::overMemoryBudget: return "overMemoryBudget";
    case zet::scene::SceneStatus::outOfMemory: return "outOfMemory";
    }
    return "unknown";
}

// A typed array over `count` numbers at `data`, in the WebAssembly memory.
template <typename Scalar> val view(Scalar const* data, std::size_t count)
{
    // The view holds only a pointer and a length counted in elements, not bytes, and its
    // JavaScript class follows Scalar: float gives a Float32Array, std::uint32_t a Uint32Array,
    // double a Float64Array. `data` must therefore point into storage that outlives the call,
    // never into a local.
    return val(emscripten::typed_memory_view(count, data));
}

// The same over a list of fixed-size rows (float[3], uint32[3], ...), which are packed without padding.
template <typename Scalar, std::size_t n> val view(std::vector<std::array<Scalar, n>> const& rows)
{
    // The rows are flattened: 5 rows of float[3] become one array of 15 floats, row i starting at
    // 3 * i. An empty vector gives a length of 0, so its data pointer is not read.
    return view(reinterpret_cast<Scalar const*>(rows.data()), rows.size() * n);
}

// Unlike view(), this copies each string into a JavaScript array, which stays usable after the
// scene is deleted.
val arrayOf(std::vector<std::string> const& texts)
{
    val out = val::array();
    for (std::string const& text : texts) {
        out.call<void>("push", text);
    }
    return out;
}

// Turns the variant into the matching JavaScript primitive. std::get_if matches the exact
// alternative held, so a bool is never taken for a number and the order of the tests does not
// matter.
val valueOf(zet::scene::PropertyValue const& value)
{
    if (auto const* b = std::get_if<bool>(&value)) {
        return val(*b);
    }
    if (auto const* i = std::get_if<std::int64_t>(&value)) {
        // Passed as a double so that JavaScript gets a plain Number and not a BigInt. Integers are
        // exact up to 2^53; beyond that they round, 9007199254740993 arriving as 9007199254740992.
        return val(static_cast<double>(*i));
    }
    if (auto const* d = std::get_if<double>(&value)) {
        return val(*d);
    }
    if (auto const* s = std::get_if<std::string>(&value)) {
        return val(*s);
    }
    // Any alternative not tested above becomes null, so a value list keeps its length and
    // positions.
    return val::null();
}

char const* propertyKind(zet::scene::Property::Kind kind)
{
    switch (kind) {
    case zet::scene::Property::Kind::single: return "single";
    case zet::scene::Property::Kind::enumerated: return "enumerated";
    case zet::scene::Property::Kind::list: return "list";
    case zet::scene::Property::Kind::quantity: return "quantity";
    case zet::scene::Property::Kind::bounded: return "bounded";
    case zet::scene::Property::Kind::table: return "table";
    case zet::scene::Property::Kind::reference: return "reference";
    case zet::scene::Property::Kind::complex: return "complex";
    }
    // Reached only by a kind without a case above, which is then reported as "single".
    return "single";
}

/// A finished conversion as JavaScript sees it. Owns the scene and the packed instance lists the views show.
class ConvertedScene {
public:
    // Takes over the result and packs the instance lists once. Nothing changes these vectors
    // afterwards, so their storage does not move and the views handed out by instances() keep
    // pointing at live data while this object exists.
    explicit ConvertedScene(SceneResult result) : result_(std::move(result))
    {
        // A failed conversion leaves the lists empty and still makes a usable object: outcome()
        // tells why it failed. The methods that read the scene dereference it without a test, so
        // callers must see ok() return true first.
        if (!result_.scene) {
            return;
        }
        // The instances packed as column lists, so that JavaScript takes each as one typed array.
        Scene const& scene = *result_.scene;
        // All five lists are filled in the same loop, so entry i of each describes the same
        // instance. A product with firstInstance 4 and instanceCount 3 owns entries 4 to 6, and
        // its matrices are the numbers 64 to 111.
        std::size_t const n = scene.instances.size();
        instanceProduct_.reserve(n);
        instanceMesh_.reserve(n);
        instanceMaterial_.reserve(n);
        instanceStatus_.reserve(n);
        matrices_.reserve(n);
        for (zet::scene::Instance const& instance : scene.instances) {
            instanceProduct_.push_back(instance.product);
            instanceMesh_.push_back(instance.mesh);
            instanceMaterial_.push_back(instance.material);
            // Stored as one byte so that it shows as a Uint8Array. The enumerator's number itself
            // reaches JavaScript, so reordering InstanceStatus changes what callers read.
            instanceStatus_.push_back(static_cast<std::uint8_t>(instance.status));
            matrices_.push_back(zet::scene::columnMajor(instance.world));
        }
    }

    /// {status, message, stage, line?, entityId?, reason?, entityType?}.
    [[nodiscard]] val outcome() const
    {
        // Valid for a failed conversion as well as a finished one, since it reads only the result
        // and not the scene.
        val out = val::object();
        out.set("status", std::string(statusName(result_.status)));
        out.set("message", result_.message);
        out.set("stage", std::string(zet::scene::stageName(result_.stage)));
        // These keys are set only when there is a step error, and entityId only when that error
        // names an entity; otherwise they read as undefined in JavaScript.
        if (result_.stepError) {
            out.set("line", static_cast<double>(result_.stepError->line));
            if (result_.stepError->entityId) {
                out.set("entityId", static_cast<double>(*result_.stepError->entityId));
            }
            out.set("reason", result_.stepError->reason);
            out.set("entityType", result_.stepErrorEntityType);
        }
        return out;
    }

    // Tests whether a scene is present, not the status, because that is the condition the other
    // methods depend on.
    [[nodiscard]] bool ok() const { return result_.scene.has_value(); }

    /// Schema, unit, origin shift, georeference, counts, times, left-out lists.
    [[nodiscard]] val summary() const
    {
        // Needs ok(). What follows is copied into plain objects, so the summary outlives the
        // scene.
        Scene const& scene = *result_.scene;
        val out = val::object();
        out.set("schema", scene.schema);
        out.set("lengthUnitInMetres", scene.lengthUnitInMetres);
        out.set("lengthUnitName", scene.lengthUnitName);
        val shift = val::array();
        shift.call<void>("push", scene.originShift.x);
        shift.call<void>("push", scene.originShift.y);
        shift.call<void>("push", scene.originShift.z);
        out.set("originShift", shift);
        zet::scene::SceneCounts const& c = scene.counts;
        val counts = val::object();
        // The counts go over as doubles for the same reason as integers in valueOf(): plain
        // Numbers, exact up to 2^53.
        counts.set("bytes", static_cast<double>(c.bytes));
        counts.set("productsWithGeometry", static_cast<double>(c.productsWithGeometry));
        counts.set("items", static_cast<double>(c.items));
        counts.set("faceSets", static_cast<double>(c.faceSets));
        counts.set("drawnInstances", static_cast<double>(c.drawnInstances));
        counts.set("triangles", static_cast<double>(c.triangles));
        counts.set("vertices", static_cast<double>(c.vertices));
        out.set("counts", counts);
        val times = val::object();
        times.set("parse", scene.times.parse);
        times.set("extract", scene.times.extract);
        times.set("prepare", scene.times.prepare);
        times.set("place", scene.times.place);
        out.set("times", times);
        // Makes an object keyed by type name, for lookup by name in JavaScript. Should a name
        // occur twice in the list, the later count replaces the earlier one.
        auto const pairs = [](std::vector<std::pair<std::string, std::uint64_t>> const& list) {
            val o = val::object();
            for (auto const& [type, count] : list) {
                o.set(type, static_cast<double>(count));
            }
            return o;
        };
        out.set("skippedItemTypes", pairs(scene.skippedItemTypes));
        out.set("leftOutByClass", pairs(scene.leftOutByClass));
        // Without a georeference the key is left out altogether, so callers test for undefined and
        // not for null.
        if (scene.georeference) {
            zet::scene::Georeference const& g = *scene.georeference;
            val geo = val::object();
            geo.set("eastings", g.eastings);
            geo.set("northings", g.northings);
            geo.set("orthogonalHeight", g.orthogonalHeight);
            geo.set("xAxisAbscissa", g.xAxisAbscissa);
            geo.set("xAxisOrdinate", g.xAxisOrdinate);
            geo.set("scale", g.scale);
            geo.set("crsName", g.crsName);
            out.set("georeference", geo);
        }
        return out;
    }

    [[nodiscard]] val products() const
    {
        val out = val::array();
        for (zet::scene::Product const& p : result_.scene->products) {
            val o = val::object();
            o.set("expressId", static_cast<double>(p.expressId));
            o.set("ifcClass", p.ifcClass);
            o.set("globalId", p.globalId);
            o.set("name", p.name);
            o.set("objectType", p.objectType);
            // The test is for presence, not for value: a parent of 0 is passed on as 0, and only a
            // missing one becomes null.
            o.set("parent", p.parent ? val(*p.parent) : val::null());
            o.set("isType", p.isType);
            o.set("firstInstance", p.firstInstance);
            o.set("instanceCount", p.instanceCount);
            val sets = val::array();
            for (std::uint32_t const s : p.propertySets) {
                sets.call<void>("push", s);
            }
            o.set("propertySets", sets);
            out.call<void>("push", o);
        }
        return out;
    }

    [[nodiscard]] val materials() const
    {
        val out = val::array();
        for (zet::scene::Material const& m : result_.scene->materials) {
            val o = val::object();
            val color = val::array();
            // Each float widens to a JavaScript double unchanged, so a component stored as 0.1f
            // shows as 0.10000000149011612; compare with a tolerance.
            for (float const c : m.color) {
                color.call<void>("push", c);
            }
            o.set("color", color);
            o.set("opacity", m.opacity);
            o.set("metallic", m.metallic);
            o.set("roughness", m.roughness);
            o.set("doubleSided", m.doubleSided);
            o.set("name", m.name);
            out.call<void>("push", o);
        }
        return out;
    }

    [[nodiscard]] val propertySets() const
    {
        val out = val::array();
        for (zet::scene::PropertySet const& set : result_.scene->propertySets) {
            val o = val::object();
            o.set("expressId", static_cast<double>(set.expressId));
            o.set("globalId", set.globalId);
            o.set("name", set.name);
            o.set("quantities", set.quantities);
            val properties = val::array();
            for (zet::scene::Property const& property : set.properties) {
                val p = val::object();
                p.set("kind", std::string(propertyKind(property.kind)));
                p.set("name", property.name);
                p.set("valueType", property.valueType);
                // Always an array, even for a property of kind "single", so callers read every
                // kind in the same way.
                val values = val::array();
                for (zet::scene::PropertyValue const& value : property.values) {
                    values.call<void>("push", valueOf(value));
                }
                p.set("values", values);
                properties.call<void>("push", p);
            }
            o.set("properties", properties);
            out.call<void>("push", o);
        }
        return out;
    }

    [[nodiscard]] val diagnostics() const
    {
        val out = val::array();
        for (zet::ifc::Diagnostic const& d : result_.scene->diagnostics) {
            val o = val::object();
            o.set("entityId", static_cast<double>(d.entityId));
            o.set("line", d.line);
            o.set("message", d.message);
            out.call<void>("push", o);
        }
        return out;
    }

    // Counts the sets with nothing to draw too, so the indices 0 to meshCount() - 1 are the ones
    // mesh() answers with an object.
    [[nodiscard]] std::uint32_t meshCount() const
    {
        return static_cast<std::uint32_t>(result_.scene->meshes.size());
    }

    /// Mesh `index`: {source, origin, notes, positions, normals, texCoords, colors, triangles, low, high}; the
    /// lists are views of the WebAssembly memory (empty typed arrays where the mesh has none); null past the end
    /// or for a set with nothing to draw, whose source and notes are still given.
    [[nodiscard]] val mesh(std::uint32_t index) const
    {
        std::vector<zet::scene::MeshInfo> const& meshes = result_.scene->meshes;
        // With 3 meshes, index 2 is the last one answered and index 3 gives null.
        if (index >= meshes.size()) {
            return val::null();
        }
        zet::scene::MeshInfo const& info = meshes[index];
        val out = val::object();
        out.set("source", info.source);
        out.set("notes", arrayOf(info.notes));
        // Such a set has no list keys at all: `positions` and the others are undefined here,
        // whereas a mesh that merely lacks normals has an empty typed array.
        if (!info.mesh) {
            return out;
        }
        // Must stay a reference: the views below point into the scene's own vectors, and a local
        // copy would leave them dangling on return.
        zet::scene::Mesh const& m = *info.mesh;
        out.set("positions", view(m.positions));
        out.set("normals", view(m.normals));
        out.set("colors", view(m.colors));
        out.set("triangles", view(m.triangles));
        // TexCoord is two floats (s, t) without padding, as Mesh documents.
        out.set("texCoords", view(reinterpret_cast<float const*>(m.texCoords.data()), m.texCoords.size() * 2));
        return out;
    }

    /// {product, mesh, material (Uint32Array each), status (Uint8Array: 0 drawn, 1 nothing to draw, 2 not
    /// placeable), matrices (Float64Array, 16 a instance, column after column)}, views of the WebAssembly memory.
    [[nodiscard]] val instances() const
    {
        val out = val::object();
        out.set("product", view(instanceProduct_.data(), instanceProduct_.size()));
        out.set("mesh", view(instanceMesh_.data(), instanceMesh_.size()));
        out.set("material", view(instanceMaterial_.data(), instanceMaterial_.size()));
        out.set("status", view(instanceStatus_.data(), instanceStatus_.size()));
        // Goes through the overload for rows, so 3 instances give one array of 48 doubles.
        out.set("matrices", view(matrices_));
        return out;
    }

private:
    // Owns the storage behind the mesh views, as the lists below own that behind the instance
    // views; deleting the object ends both.
    SceneResult result_;
    std::vector<std::uint32_t> instanceProduct_;
    std::vector<std::uint32_t> instanceMesh_;
    std::vector<std::uint32_t> instanceMaterial_;
    std::vector<std::uint8_t> instanceStatus_;
    std::vector<std::array<double, 16>> matrices_;
};

// Copies a JavaScript array of strings. A missing or null list counts as empty, so callers need
// not test for it.
std::vector<std::string> stringsOf(val const& list)
{
    std::vector<std::string> out;
    if (list.isUndefined() || list.isNull()) {
        return out;
    }
    unsigned const n = list["length"].as<unsigned>();
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        out.push_back(list[i].as<std::string>());
    }
    return out;
}

/// Converts `length` bytes at `address` (memory the caller took with _malloc and still owns). `options`:
/// {threads, exclude (class names; absent: the library's default), include, properties, memoryBudgetBytes,
/// onProgress(stage, done, total) → false to cancel}.
ConvertedScene* convert(std::uintptr_t address, std::size_t length, val options)
{
    zet::scene::SceneOptions sceneOptions;
    // `options` itself must be an object, if only an empty one, since reading a key of undefined
    // throws in JavaScript. Without `threads` the conversion uses one.
    sceneOptions.threads = options["threads"].isUndefined() ? 1u : options["threads"].as<unsigned>();
    // Only an absent key keeps the default exclusions. An empty array, or null, replaces them with
    // an empty list, so that nothing is excluded by class.
    if (!options["exclude"].isUndefined()) {
        sceneOptions.extract.excludedClasses = stringsOf(options["exclude"]);
    }
    sceneOptions.extract.includedClasses = stringsOf(options["include"]);
    // Properties are on unless switched off: an absent key short-circuits to true.
    sceneOptions.properties = options["properties"].isUndefined() || options["properties"].as<bool>();
    if (!options["memoryBudgetBytes"].isUndefined()) {
        // Read as a double because a budget may exceed what a 32-bit unsigned holds; a fraction is
        // cut off, 1536.9 becoming 1536.
        sceneOptions.memoryBudgetBytes = static_cast<std::uint64_t>(options["memoryBudgetBytes"].as<double>());
    }
    val const onProgress = options["onProgress"];
    if (!onProgress.isUndefined() && !onProgress.isNull()) {
        // Captured by value, so the function's handle lives as long as the callback. An embind val
        // belongs to the thread that made it, so the callback has to run on the thread that called
        // convert().
        sceneOptions.progress = [onProgress](zet::scene::Stage stage, std::uint64_t done, std::uint64_t total) {
            val const answer = onProgress(std::string(zet::scene::stageName(stage)), static_cast<double>(done),
                                          static_cast<double>(total));
            // Only the value false itself cancels. A callback that returns nothing gives
            // undefined, which continues, as do 0 and null.
            return !answer.isFalse();
        };
    }
    // The bytes are read in place, not copied here, so the caller may free them only after
    // convert() has returned.
    auto const* bytes = reinterpret_cast<char const*>(address);
    // The object is returned for failures too. JavaScript owns it and must call its delete(),
    // which frees the scene and the packed lists.
    return new ConvertedScene(zet::scene::openSceneFromMemory(std::span<char const>(bytes, length), sceneOptions));
}

} // namespace

EMSCRIPTEN_BINDINGS(zetdraw)
{
    // No constructor is registered, so JavaScript obtains these objects only from convert(). The
    // strings are the method names it calls.
    emscripten::class_<ConvertedScene>("ConvertedScene")
        .function("outcome", &ConvertedScene::outcome)
        .function("ok", &ConvertedScene::ok)
        .function("summary", &ConvertedScene::summary)
        .function("products", &ConvertedScene::products)
        .function("materials", &ConvertedScene::materials)
        .function("propertySets", &ConvertedScene::propertySets)
        .function("diagnostics", &ConvertedScene::diagnostics)
        .function("meshCount", &ConvertedScene::meshCount)
        .function("mesh", &ConvertedScene::mesh)
        .function("instances", &ConvertedScene::instances);
    // The policy is required because convert() returns a raw pointer, which embind refuses to bind
    // without it.
    emscripten::function("convert", &convert, emscripten::allow_raw_pointers());
}
