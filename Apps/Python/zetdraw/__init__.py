"""ZetDraw for Python: an IFC file as a scene of meshes, instances, materials and products.

    import zetdraw
    scene = zetdraw.open("model.ifc", threads=0, exclude=[*zetdraw.DEFAULT_EXCLUDE, "IfcFurnishingElement"])
    for instance in range(len(scene.instances)):
        mesh = scene.meshes[scene.instances.mesh[instance]]
        world = scene.instances.matrices[instance]      # 4x4: world = M @ [x, y, z, 1], metres
        mesh.positions, mesh.indices                    # NumPy views of the scene's memory, read-only
    scene.write_glb("model.glb")

The conversion runs in the library with the GIL released, on `threads` threads (0: one per core). Faults of the
model never raise (they are in `scene.diagnostics`); what ends a conversion raises one of the errors below.
"""

import functools as _functools
import os as _os

from . import _zetdraw
from ._zetdraw import DEFAULT_EXCLUDE, Diagnostic, Georeference, Material, Mesh, Product, Property, PropertySet, \
    Texture

__all__ = ["open", "open_bytes", "DEFAULT_EXCLUDE", "Scene", "Instances", "Error", "StepError", "Cancelled", "UnreadableError",
           "MemoryBudgetExceeded", "Mesh", "Product", "Material", "Texture", "Georeference", "Diagnostic",
           "PropertySet", "Property"]


class Error(Exception):
    """A conversion that ended without a scene. `stage` names where: reading, parsing, extracting, preparing,
    placing."""

    def __init__(self, message, stage=None):
        super().__init__(message)
        self.stage = stage


class UnreadableError(Error, OSError):
    """The file could not be read: missing, not a file, a read error. `filename` is the path; str() is the reader's
    message ("PATH: why")."""

    def __str__(self):
        # OSError's own text is "[Errno N] STRERROR: FILENAME" once filename is set, and the reader gives no errno.
        return str(self.args[0]) if self.args else ""


class StepError(Error):
    """Not well-formed STEP text. `line` (1-based) and `entity` (the express id, or None) say where, `entity_type`
    the entity's type as the text spells it (or None), `reason` what is wrong."""

    def __init__(self, message, stage=None, line=0, entity=None, entity_type=None, reason=""):
        super().__init__(message, stage)
        self.line = line
        self.entity = entity
        self.entity_type = entity_type
        self.reason = reason


class Cancelled(Error):
    """The progress callback answered False."""


class MemoryBudgetExceeded(Error, MemoryError):
    """The conversion would have held more than `memory_budget` bytes."""


class Instances:
    """Every item of every product as columns of equal length (NumPy arrays, made once per scene): `product`,
    `mesh`, `material` (indices into Scene.products, .meshes, .materials), `status` (0 drawn, 1 nothing to draw,
    2 not placeable) and `matrices`, (n, 4, 4) float64, mesh coordinates to world metres with the origin shift
    included, for column vectors: world = matrices[i] @ [x, y, z, 1]."""

    DRAWN, NOTHING_TO_DRAW, NOT_PLACEABLE = 0, 1, 2

    def __init__(self, columns):
        self.product = columns["product"]
        self.mesh = columns["mesh"]
        self.material = columns["material"]
        self.status = columns["status"]
        self.matrices = columns["matrices"]
        for array in columns.values():
            array.flags.writeable = False

    def __len__(self):
        return len(self.product)

    def __repr__(self):
        return f"<zetdraw.Instances of {len(self)}>"


class Scene:
    """An IFC file as a scene. Lists are read-only sequences over the scene's own memory:

    - meshes[i]: Mesh with positions (n, 3) float32 relative to mesh.origin in the file's unit, indices (t, 3)
      uint32, normals (n, 3), uvs (n, 2), colors (n, 4) float32 or None, all views of the scene's memory;
    - instances: Instances (columns and the (n, 4, 4) matrices);
    - products: Product (express_id, ifc_class, global_id, name, object_type, parent, is_type, instances);
    - materials, textures, georeference (or None), diagnostics, property_sets, counts, times, origin_shift.
    """

    def __init__(self, native):
        self._native = native

    def __getattr__(self, name):
        return getattr(self._native, name)

    @_functools.cached_property
    def meshes(self):
        return _zetdraw._meshes_of(self._native)

    @_functools.cached_property
    def instances(self):
        return Instances(self._native.instance_columns())

    @_functools.cached_property
    def products(self):
        return self._native.products

    def containers(self, product):
        """The products above `product` (an index), the project first."""
        return [self._native.products[i] for i in self._native.containers(product)]

    def to_map(self, points):
        """World points of the scene (metres, (n, 3)) as map coordinates (eastings, northings, height) through the
        georeference: the origin shift undone, the project's unit and the map conversion applied. Raises
        ValueError without a georeference."""
        import numpy
        geo = self._native.georeference
        if geo is None:
            raise ValueError("the model has no IfcMapConversion")
        p = (numpy.asarray(points, dtype=numpy.float64) - numpy.asarray(self.origin_shift)) / \
            self.length_unit_in_metres
        length = numpy.hypot(geo.x_axis_abscissa, geo.x_axis_ordinate)
        a, b = (geo.x_axis_abscissa / length, geo.x_axis_ordinate / length) if length > 0 else (1.0, 0.0)
        return numpy.stack([geo.eastings + geo.scale * (a * p[..., 0] - b * p[..., 1]),
                            geo.northings + geo.scale * (b * p[..., 0] + a * p[..., 1]),
                            geo.orthogonal_height + geo.scale * p[..., 2]], axis=-1)

    def write_glb(self, path, flatten=False, threads=0):
        """Writes the scene as the viewer writes it (under a temporary name, renamed when complete). Raises OSError
        when it cannot be written; nothing of it is left behind then."""
        error = _zetdraw._write_glb(self._native, _os.fspath(path), flatten, threads)
        if error:
            raise OSError(error)

    def __repr__(self):
        counts = self._native.counts
        return (f"<zetdraw.Scene {self.schema}: {len(self._native.products)} products, {len(self.meshes)} meshes, "
                f"{counts.drawn_instances} instances drawn, {counts.triangles} triangles>")


def _scene_of(answer, path=None):
    error = answer["callback_error"]
    if error is not None:
        raise error
    status, message, stage = answer["status"], answer["message"], answer["stage"]
    if status == "ok":
        return Scene(answer["scene"])
    if status == "malformed":
        raise StepError(message, stage, answer.get("line", 0), answer.get("entity"), answer.get("entity_type"),
                        answer.get("reason", ""))
    if status == "unreadable":
        error = UnreadableError(f"{path}: {message}" if path is not None else message, stage)
        error.filename = path
        raise error
    if status == "cancelled":
        raise Cancelled(message, stage)
    if status == "over_memory_budget":
        raise MemoryBudgetExceeded(message, stage)
    if status == "out_of_memory":
        raise MemoryError(message)
    raise Error(f"{status}: {message}", stage)


def _classes(names, keyword):
    """`names` as a list of known IFC product classes (a single name too); None stays None."""
    if names is None:
        return None
    names = [names] if isinstance(names, str) else list(names)
    for name in names:
        if not isinstance(name, str) or not _zetdraw._is_known_class(name):
            closest = ", ".join(_zetdraw._closest_classes(str(name)))
            raise ValueError(f"{keyword}: {name!r} is not an IFC product class of IFC2X3, IFC4 or IFC4X3; "
                             f"the closest are {closest}")
    return names


def _options(threads, exclude, include, include_types, progress, memory_budget, properties, cut_openings,
             texture_directory):
    if progress is not None and not callable(progress):
        raise TypeError("progress must be callable: progress(stage, done, total)")
    if threads < 0 or memory_budget < 0:
        raise ValueError("threads and memory_budget must not be negative")
    return dict(threads=threads, exclude=_classes(exclude, "exclude"), include=_classes(include, "include"),
                include_types=include_types, progress=progress, memory_budget=memory_budget,
                properties=properties, cut_openings=cut_openings,
                texture_directory=None if texture_directory is None else _os.fspath(texture_directory))


def open(path, *, threads=0, exclude=None, include=None, include_types=False, progress=None, memory_budget=0,
         properties=False, cut_openings=True, texture_directory=None):
    """Reads and converts the IFC file at `path` (IFC2X3, IFC4, IFC4X3) into a Scene.

    threads: for the independent work, 0 for one per core; the scene is the same for any number.
    exclude: IFC classes left out with their subtypes by the file's release (any case), as zetdraw-view's
        --exclude: a list replaces the default DEFAULT_EXCLUDE (openings, voids, spaces; openings still cut),
        [] draws them all. include: only these classes with their subtypes (the exclusions apply within them, but
        to a class named in both). A name that is no IFC product class raises ValueError naming the closest.
    include_types: also the representation maps of type objects that no occurrence maps, at their origin.
    progress: progress(stage, done, total), called now and then from the converting thread with the GIL held;
        returning False cancels (Cancelled is raised), an exception it raises ends the conversion and is raised.
    memory_budget: most bytes the conversion may hold (0: none); beyond it MemoryBudgetExceeded is raised.
    properties: also read property sets and quantities (Scene.property_sets, Product.property_sets).
    cut_openings: cut voided products by their openings. texture_directory: where image textures are read from
        (the file's folder by default).
    Raises UnreadableError, StepError, Cancelled, MemoryBudgetExceeded or MemoryError.
    """
    path = _os.fspath(path)
    return _scene_of(_zetdraw._open(path, **_options(threads, exclude, include, include_types, progress,
                                                     memory_budget, properties, cut_openings, texture_directory)),
                     path)


def open_bytes(data, *, threads=0, exclude=None, include=None, include_types=False, progress=None, memory_budget=0,
               properties=False, cut_openings=True, texture_directory=None):
    """As open, for the bytes of a file (bytes, bytearray or memoryview); image files are read only when
    texture_directory names a folder."""
    return _scene_of(_zetdraw._open_bytes(data, **_options(threads, exclude, include, include_types, progress,
                                                           memory_budget, properties, cut_openings,
                                                           texture_directory)))
