// The scene's contents as Python sees them: read-only objects over the scene's own lists, and NumPy arrays that view
// the meshes' memory (no copy) with the Python scene as their base, so that the memory lives as long as any array.

#include "Bindings.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <Scene/ZetScene.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace py = pybind11;
using namespace zet::scene;

namespace zet::python {
namespace {

// The arrays below view these lists as (n, k) arrays of one scalar type: nothing may pad their elements.
static_assert(sizeof(std::array<float, 3>) == 3 * sizeof(float));
static_assert(sizeof(std::array<float, 4>) == 4 * sizeof(float));
static_assert(sizeof(generate::draw::TexCoord) == 2 * sizeof(float));
static_assert(sizeof(std::array<std::uint32_t, 3>) == 3 * sizeof(std::uint32_t));

/// A read-only (rows, columns) array over `data`, kept alive by `owner`.
template <class Scalar>
py::array viewOf(void const* data, std::size_t rows, std::size_t columns, py::handle owner)
{
    // NumPy counts strides in bytes. For positions, with three floats to a row, they come out as
    // 12 from row to row and 4 from column to column.
    auto const size = static_cast<py::ssize_t>(sizeof(Scalar));
    auto const width = static_cast<py::ssize_t>(columns);
    // Giving pybind11 a base makes it wrap `data` and hold a reference to `owner`; without one it
    // would copy the memory. With null `data` and zero rows NumPy allocates for itself and no base
    // is set.
    py::array array(py::dtype::of<Scalar>(), {static_cast<py::ssize_t>(rows), width}, {size * width, size},
                    data, owner);
    // pybind11 marks an array over a base that is not itself an array as writeable, so the flag is
    // cleared by hand. Otherwise Python could write through the view into a scene that is held as
    // const and shared with other views.
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return array;
}

/// One mesh of a scene, as `Scene.meshes[i]` gives it: the scene stays alive as long as this does.
struct MeshRef {
    std::shared_ptr<Scene const> scene;
    std::size_t index = 0;

    // No bounds check here: `index` has to be valid when the object is made, as `__getitem__` of
    // Meshes sees to, and the list must not shrink afterwards.
    [[nodiscard]] MeshInfo const& info() const { return scene->meshes[index]; }
    // May be null, while info() still gives the source, origin and notes. Callers have to test the
    // pointer before they use it.
    [[nodiscard]] Mesh const* mesh() const { return info().mesh.get(); }
    /// The Python object of the scene: the base of every array.
    [[nodiscard]] py::object owner() const { return py::cast(std::const_pointer_cast<Scene>(scene)); }
};

/// A list of the scene's (`Scene::*member`) as a read-only Python sequence whose items keep the scene alive.
template <class T> struct ListRef {
    std::shared_ptr<Scene const> scene;
    // Points at a vector inside `*scene`, so it stays valid as long as `scene` is held and the
    // vector is a member of that same scene.
    std::vector<T> const* items = nullptr;

    // Follows Python's indexing, where a negative index counts from the end. With 5 items, -1
    // becomes 4 and -5 becomes 0, while -6 becomes -1 and is refused, as is 5. An empty list
    // refuses every index. The result is a reference into the scene's vector, not a copy.
    [[nodiscard]] T const& at(py::ssize_t i) const
    {
        auto const n = static_cast<py::ssize_t>(items->size());
        if (i < 0) {
            i += n;
        }
        if (i < 0 || i >= n) {
            throw py::index_error("index " + std::to_string(i) + " out of range for " + std::to_string(n) + " items");
        }
        return (*items)[static_cast<std::size_t>(i)];
    }
};

template <class T> void bindList(py::module_& m, char const* name)
{
    // Items go out by reference_internal, so they are not copied, and an item keeps its list
    // object alive, which in turn holds the scene. The iterator gets the same through
    // keep_alive<0, 1>, so it still works once nothing else in Python refers to the list object.
    py::class_<ListRef<T>>(m, name)
        .def("__len__", [](ListRef<T> const& list) { return list.items->size(); })
        .def("__getitem__", &ListRef<T>::at, py::return_value_policy::reference_internal)
        .def(
            "__iter__",
            [](ListRef<T> const& list) { return py::make_iterator(list.items->begin(), list.items->end()); },
            py::keep_alive<0, 1>())
        .def("__repr__", [name](ListRef<T> const& list) {
            // `name` is captured as a bare pointer and read whenever repr runs, so bindList needs
            // a string that lasts as long as the module, such as the literals bindScene passes.
            return std::string("<zetdraw.") + name + " of " + std::to_string(list.items->size()) + ">";
        });
}

template <class T> ListRef<T> listOf(std::shared_ptr<Scene> const& scene, std::vector<T> const& items)
{
    // `items` has to be a member of `*scene`; nothing checks this, and a vector from elsewhere
    // could die while Python still reads it. The list getters in bindScene take the shared pointer
    // rather than a plain reference so that ownership can be shared here.
    return ListRef<T>{scene, &items};
}

py::tuple tupleOf(math::_3d::Point const& p) { return py::make_tuple(p.x, p.y, p.z); }
py::tuple tupleOf(math::_3d::Vector const& v) { return py::make_tuple(v.x, v.y, v.z); }

/// One of the mesh's lists as a (rows, columns) view: for a mesh without the list (or with nothing to draw) an
/// empty array, or None when the list is `optional`.
template <class Scalar, auto list, std::size_t columns, bool optional> py::object arrayOf(MeshRef const& r)
{
    auto const* mesh = r.mesh();
    if (!mesh || (mesh->*list).empty()) {
        if (optional) {
            return py::none();
        }
        // Zero rows keep the column count and the scalar type: positions come out with shape (0,
        // 3) and float32, so code that takes columns or joins arrays needs no special case.
        return viewOf<Scalar>(nullptr, 0, columns, r.owner());
    }
    return viewOf<Scalar>((mesh->*list).data(), (mesh->*list).size(), columns, r.owner());
}

void bindMesh(py::module_& m)
{
    py::class_<MeshRef>(m, "Mesh", "One face set of the file made ready once, in its own coordinates.")
        .def_property_readonly("positions", arrayOf<float, &Mesh::positions, 3, false>,
                               "(n, 3) float32: vertex positions relative to `origin`, in the file's length unit")
        .def_property_readonly("indices", arrayOf<std::uint32_t, &Mesh::triangles, 3, false>,
                               "(t, 3) uint32: the triangles' vertices, counter-clockwise seen from the front")
        .def_property_readonly("normals", arrayOf<float, &Mesh::normals, 3, true>,
                               "(n, 3) float32 unit normals, or None")
        .def_property_readonly("uvs", arrayOf<float, &Mesh::texCoords, 2, true>,
                               "(n, 2) float32 texture coordinates (s, t), t running up as in IFC and OpenGL, or None")
        .def_property_readonly("colors", arrayOf<float, &Mesh::colors, 4, true>,
                               "(n, 4) float32 RGBA per vertex in [0, 1], or None")
        .def_property_readonly("source", [](MeshRef const& r) { return r.info().source; })
        .def_property_readonly(
            "origin", [](MeshRef const& r) { return tupleOf(r.info().origin); },
            "the point of the set's coordinates (file unit) that is the mesh's origin")
        .def_property_readonly("textured", [](MeshRef const& r) { return r.info().textured; })
        .def_property_readonly("notes", [](MeshRef const& r) { return r.info().notes; })
        .def_property_readonly("degenerate_triangles",
                               [](MeshRef const& r) { return r.info().stats.degenerateTriangles; })
        .def("__repr__", [](MeshRef const& r) {
            // The pointer is tested for each number, so a mesh that was not made ready prints 0
            // vertices and 0 triangles.
            auto const* mesh = r.mesh();
            return "<zetdraw.Mesh " + r.info().source + ": " + std::to_string(mesh ? mesh->positions.size() : 0) +
                   " vertices, " + std::to_string(mesh ? mesh->triangles.size() : 0) + " triangles>";
        });

    // Stands for the mesh list so that an index gives a MeshRef, which knows its scene, and not a
    // bare MeshInfo, which could not supply the base object for its arrays.
    struct Meshes {
        std::shared_ptr<Scene const> scene;
    };
    // There is no `__iter__`, so a Python for loop calls `__getitem__` with 0, 1, 2 and so on
    // until it raises IndexError. The exception type is therefore part of the contract; another
    // one would surface at the end of each loop.
    py::class_<Meshes>(m, "Meshes")
        .def("__len__", [](Meshes const& ms) { return ms.scene->meshes.size(); })
        .def("__getitem__", [](Meshes const& ms, py::ssize_t i) {
            auto const n = static_cast<py::ssize_t>(ms.scene->meshes.size());
            if (i < 0) {
                i += n;
            }
            if (i < 0 || i >= n) {
                throw py::index_error("mesh " + std::to_string(i) + " out of range for " + std::to_string(n));
            }
            return MeshRef{ms.scene, static_cast<std::size_t>(i)};
        });
    m.attr("_meshes_of") = py::cpp_function([](std::shared_ptr<Scene> const& scene) { return Meshes{scene}; });
}

/// The instances as columns: product, mesh, material, status and the (n, 4, 4) matrices (world = M @ [x, y, z, 1]).
/// A copy: the library keeps each matrix as rows and a translation, which no stride turns into a 4×4 array.
py::dict instanceColumns(Scene const& scene)
{
    // Entry i of every column belongs to instance i, and the columns keep the order of
    // Scene.instances, which the slice in Product.instances relies on. A scene without instances
    // gives columns of length 0 and matrices of shape (0, 4, 4).
    auto const n = static_cast<py::ssize_t>(scene.instances.size());
    py::array_t<std::uint32_t> product(n), mesh(n), material(n);
    py::array_t<std::uint8_t> status(n);
    py::array_t<double> matrices({n, py::ssize_t{4}, py::ssize_t{4}});
    auto p = product.mutable_unchecked<1>();
    auto me = mesh.mutable_unchecked<1>();
    auto ma = material.mutable_unchecked<1>();
    auto s = status.mutable_unchecked<1>();
    auto w = matrices.mutable_unchecked<3>();
    for (py::ssize_t i = 0; i < n; ++i) {
        auto const& instance = scene.instances[static_cast<std::size_t>(i)];
        p(i) = instance.product;
        me(i) = instance.mesh;
        ma(i) = instance.material;
        s(i) = static_cast<std::uint8_t>(instance.status);
        auto const columns = columnMajor(instance.world);
        for (py::ssize_t row = 0; row < 4; ++row) {
            for (py::ssize_t column = 0; column < 4; ++column) {
                // columnMajor lists the matrix column by column, while the NumPy array is laid out
                // row by row, so the index is turned round here: row 0 of column 3, the x
                // translation, is read from 3 * 4 + 0 = 12. Copying the 16 values straight through
                // would give the transpose.
                w(i, row, column) = columns[static_cast<std::size_t>(column * 4 + row)];
            }
        }
    }
    py::dict columns;
    columns["product"] = product;
    columns["mesh"] = mesh;
    columns["material"] = material;
    columns["status"] = status;
    columns["matrices"] = matrices;
    return columns;
}

void bindIdentity(py::module_& m)
{
    // `instances` is a half-open slice made on the spot: firstInstance 4 and instanceCount 3 give
    // slice(4, 7, 1), which picks rows 4, 5 and 6 of each column from instance_columns. A product
    // without instances gives an empty slice. No constructor is bound, so Python gets products
    // from a scene and cannot make them itself.
    py::class_<Product>(m, "Product", "An object of the file: a product with geometry, or one of the structure.")
        .def_readonly("express_id", &Product::expressId)
        .def_readonly("ifc_class", &Product::ifcClass)
        .def_readonly("global_id", &Product::globalId)
        .def_readonly("name", &Product::name)
        .def_readonly("object_type", &Product::objectType)
        .def_readonly("parent", &Product::parent)
        .def_readonly("is_type", &Product::isType)
        .def_property_readonly(
            "instances",
            [](Product const& p) { return py::slice(p.firstInstance, p.firstInstance + p.instanceCount, 1); },
            "a slice of Scene.instances' columns")
        .def_readonly("property_sets", &Product::propertySets)
        .def("__repr__", [](Product const& p) {
            return "<zetdraw.Product #" + std::to_string(p.expressId) + " " + p.ifcClass + " '" + p.globalId + "'>";
        });

    py::class_<Georeference>(m, "Georeference",
                             "Where the model stands on a map (IfcMapConversion, or IFC2X3's ePset_MapConversion).")
        .def_readonly("map_conversion_id", &Georeference::mapConversionId)
        .def_readonly("eastings", &Georeference::eastings)
        .def_readonly("northings", &Georeference::northings)
        .def_readonly("orthogonal_height", &Georeference::orthogonalHeight)
        .def_readonly("x_axis_abscissa", &Georeference::xAxisAbscissa)
        .def_readonly("x_axis_ordinate", &Georeference::xAxisOrdinate)
        .def_readonly("scale", &Georeference::scale)
        .def_readonly("crs_id", &Georeference::crsId)
        .def_readonly("crs_name", &Georeference::crsName)
        .def_readonly("crs_description", &Georeference::crsDescription)
        .def_readonly("geodetic_datum", &Georeference::geodeticDatum)
        .def_readonly("vertical_datum", &Georeference::verticalDatum)
        .def_readonly("map_projection", &Georeference::mapProjection)
        .def_readonly("map_zone", &Georeference::mapZone)
        .def_readonly("map_unit", &Georeference::mapUnit)
        .def_readonly("from_property_sets", &Georeference::fromPropertySets);

    py::class_<ifc::Diagnostic>(m, "Diagnostic", "Something in the file that could not be used as it stands.")
        .def_readonly("entity_id", &ifc::Diagnostic::entityId)
        .def_readonly("line", &ifc::Diagnostic::line)
        .def_readonly("message", &ifc::Diagnostic::message)
        .def("__str__", &ifc::Diagnostic::toString)
        .def("__repr__", [](ifc::Diagnostic const& d) { return "<zetdraw.Diagnostic " + d.toString() + ">"; });

    py::class_<Property>(m, "Property")
        .def_property_readonly("kind",
                               [](Property const& p) {
                                   // Indexed by the numeric value of Property::kind, so the order
                                   // here has to follow the enumeration. A new kind needs a name
                                   // added and the size raised, because operator[] of std::array
                                   // does not have to check its index.
                                   static constexpr std::array<char const*, 8> names{
                                       "single", "enumerated", "list",      "quantity",
                                       "bounded", "table",     "reference", "complex"};
                                   return names[static_cast<std::size_t>(p.kind)];
                               })
        .def_readonly("name", &Property::name)
        .def_readonly("value_type", &Property::valueType)
        .def_readonly("values", &Property::values)
        .def_readonly("defined_values", &Property::definedValues)
        .def_readonly("reference_id", &Property::referenceId)
        .def_readonly("parts", &Property::parts)
        .def_property_readonly("value", [](Property const& p) -> py::object {
            // A lone value comes without its list: one value gives the value itself, two give a
            // list of both, and none gives an empty list, not None. `values` serves code that does
            // not want to tell these cases apart.
            return p.values.size() == 1 ? py::cast(p.values.front()) : py::cast(p.values);
        });
    py::class_<PropertySet>(m, "PropertySet")
        .def_readonly("express_id", &PropertySet::expressId)
        .def_readonly("global_id", &PropertySet::globalId)
        .def_readonly("name", &PropertySet::name)
        .def_readonly("quantities", &PropertySet::quantities)
        .def_readonly("properties", &PropertySet::properties)
        .def_readonly("type_set_id", &PropertySet::typeSetId);
}

void bindAppearance(py::module_& m)
{
    // Held by shared_ptr, like the scene's own textures, so a texture taken into Python can
    // outlive the scene and the material it came from.
    py::class_<Texture, std::shared_ptr<Texture>>(m, "Texture")
        .def_readonly("name", &Texture::name)
        .def_readonly("mime_type", &Texture::mimeType)
        .def_readonly("repeat_s", &Texture::repeatS)
        .def_readonly("repeat_t", &Texture::repeatT)
        .def_property_readonly("encoded",
                               [](Texture const& t) {
                                   return py::bytes(reinterpret_cast<char const*>(t.encoded.data()), t.encoded.size());
                               })
        .def_property_readonly(
            "pixels",
            [](py::object self) {
                // The getter takes the Python object and not a Texture const&, because the array
                // needs that object as its base to keep the pixels alive.
                auto const& t = self.cast<Texture const&>();
                auto const& image = t.image;
                // The strides take the rows as packed, with no padding: an image 4 wide with 3
                // channels steps 12 bytes per row, 3 per pixel and 1 per channel. The width is
                // widened to ssize_t before the multiplication, so the product is not worked out
                // in a narrower type.
                py::array array(py::dtype::of<std::uint8_t>(),
                                {py::ssize_t{image.height}, py::ssize_t{image.width}, py::ssize_t{image.channels}},
                                {py::ssize_t{image.width} * image.channels, py::ssize_t{image.channels}, py::ssize_t{1}},
                                image.pixels.data(), self);
                py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
                return array;
            },
            "(height, width, channels) uint8, rows from the top");

    py::class_<Material>(m, "Material", "A material in glTF's metallic-roughness model.")
        .def_property_readonly("color", [](Material const& mat) { return py::make_tuple(mat.color[0], mat.color[1],
                                                                                        mat.color[2]); })
        .def_readonly("opacity", &Material::opacity)
        .def_readonly("metallic", &Material::metallic)
        .def_readonly("roughness", &Material::roughness)
        .def_readonly("double_sided", &Material::doubleSided)
        .def_property_readonly("texture",
                               [](Material const& mat) -> py::object {
                                   if (!mat.texture) {
                                       return py::none();
                                   }
                                   // pybind11 knows the class by the holder shared_ptr<Texture>,
                                   // so the const is cast away to share ownership. Nothing bound
                                   // for Texture writes to it, and the pixel view is read-only, so
                                   // the texture stays unchanged.
                                   return py::cast(std::const_pointer_cast<Texture>(mat.texture));
                               })
        .def_readonly("name", &Material::name)
        .def("__repr__", [](Material const& mat) { return "<zetdraw.Material '" + mat.name + "'>"; });
}

void bindCounts(py::module_& m)
{
    py::class_<SceneCounts>(m, "Counts")
        .def_readonly("bytes", &SceneCounts::bytes)
        .def_readonly("products_with_geometry", &SceneCounts::productsWithGeometry)
        .def_readonly("items", &SceneCounts::items)
        .def_readonly("face_sets", &SceneCounts::faceSets)
        .def_readonly("drawn_instances", &SceneCounts::drawnInstances)
        .def_readonly("triangles", &SceneCounts::triangles)
        .def_readonly("vertices", &SceneCounts::vertices)
        .def_readonly("degenerate_triangles", &SceneCounts::degenerateTriangles)
        .def_readonly("colour_maps", &SceneCounts::colourMaps)
        .def_readonly("textures", &SceneCounts::textures);
    py::class_<SceneTimes>(m, "Times", "Wall-clock milliseconds of each stage.")
        .def_readonly("read", &SceneTimes::read)
        .def_readonly("parse", &SceneTimes::parse)
        .def_readonly("extract", &SceneTimes::extract)
        .def_readonly("prepare", &SceneTimes::prepare)
        .def_readonly("place", &SceneTimes::place);
}

void bindScene(py::module_& m)
{
    bindList<Product>(m, "Products");
    bindList<Material>(m, "Materials");
    bindList<ifc::Diagnostic>(m, "Diagnostics");
    bindList<PropertySet>(m, "PropertySets");

    // The Python class zetdraw.Scene wraps this one; its lists and arrays keep this object alive.
    py::class_<Scene, std::shared_ptr<Scene>>(m, "_Scene")
        .def_readonly("schema", &Scene::schema)
        .def_readonly("length_unit_in_metres", &Scene::lengthUnitInMetres)
        .def_readonly("length_unit_name", &Scene::lengthUnitName)
        .def_property_readonly("origin_shift", [](Scene const& s) { return tupleOf(s.originShift); })
        .def_property_readonly("georeference",
                               [](Scene const& s) -> Georeference const* {
                                   // A null pointer reaches Python as None. Otherwise the pointer
                                   // leads into the optional inside the scene, and
                                   // reference_internal keeps the scene alive as long as the
                                   // georeference is in use.
                                   return s.georeference ? &*s.georeference : nullptr;
                               },
                               py::return_value_policy::reference_internal)
        .def_property_readonly("products",
                               [](std::shared_ptr<Scene> const& s) { return listOf(s, s->products); })
        .def_property_readonly("materials",
                               [](std::shared_ptr<Scene> const& s) { return listOf(s, s->materials); })
        .def_property_readonly("diagnostics",
                               [](std::shared_ptr<Scene> const& s) { return listOf(s, s->diagnostics); })
        .def_property_readonly("property_sets",
                               [](std::shared_ptr<Scene> const& s) { return listOf(s, s->propertySets); })
        .def_property_readonly("textures",
                               [](Scene const& s) {
                                   py::list textures;
                                   for (auto const& t : s.textures) {
                                       textures.append(py::cast(std::const_pointer_cast<Texture>(t)));
                                   }
                                   return textures;
                               })
        .def_readonly("skipped_item_types", &Scene::skippedItemTypes)
        .def_readonly("left_out_by_class", &Scene::leftOutByClass)
        .def_readonly("counts", &Scene::counts)
        .def_readonly("times", &Scene::times)
        .def("instance_columns", &instanceColumns)
        .def(
            "containers",
            [](Scene const& s, std::uint32_t index) {
                // The index is unsigned, so unlike in the lists a negative one does not count from
                // the end: pybind11 turns it down before the lambda runs. This check covers the
                // upper end before the scene is asked.
                if (index >= s.products.size()) {
                    throw py::index_error("product " + std::to_string(index) + " out of range");
                }
                return s.containers(index);
            },
            "indices of the objects above product `index`, the project first");
}

} // namespace

// Types are looked up when a value is converted, so what counts at run time is that they are
// registered before Python makes a call. bindScene comes last so that its generated signatures can
// name the Python classes registered before it.
void bindSceneTypes(py::module_& m)
{
    bindMesh(m);
    bindIdentity(m);
    bindAppearance(m);
    bindCounts(m);
    bindScene(m);
}

} // namespace zet::python
