"""The Python package over the scene library: what a scene holds, its arrays, its errors, its outputs."""

import gc
import os
import re
import struct
import subprocess
import sys
import threading
import json

import numpy as np
import pytest

import zetdraw
from conftest import sample_files

GLOBAL_IDS = {  # as the fixture's file gives them
    "IFCWALL": {"7YvctVUKr0kugbFTf53O9L", "8YvctVUKr0kugbFTf53O9L"},
    "IFCSLAB": {"9YvctVUKr0kugbFTf53O9L"},
    "IFCSPACE": {"AYvctVUKr0kugbFTf53O9L"},
    "IFCBUILDINGSTOREY": {"3YvctVUKr0kugbFTf53O9L"},
    "IFCBUILDING": {"2YvctVUKr0kugbFTf53O9L"},
    "IFCSITE": {"1YvctVUKr0kugbFTf53O9L"},
    "IFCPROJECT": {"0YvctVUKr0kugbFTf53O9L"},
}


@pytest.fixture(scope="module")
def scene(storey):
    return zetdraw.open(storey, properties=True, exclude=[])  # the space too


def world_triangles(scene, instance):
    """(t, 3, 3) corners of an instance's triangles in world metres, through the (n, 4, 4) matrices."""
    mesh = scene.meshes[scene.instances.mesh[instance]]
    matrix = scene.instances.matrices[instance]
    points = mesh.positions.astype(np.float64) @ matrix[:3, :3].T + matrix[:3, 3]
    return points[mesh.indices]


def volume(triangles):
    return float(np.einsum("ij,ij->i", triangles[:, 0], np.cross(triangles[:, 1], triangles[:, 2])).sum() / 6)


def product_named(scene, name):
    return next(i for i, p in enumerate(scene.products) if p.name == name)


def test_identity_and_spatial_structure(scene):
    by_class = {}
    for product in scene.products:
        by_class.setdefault(product.ifc_class, set()).add(product.global_id)
    assert by_class == GLOBAL_IDS
    wall = product_named(scene, "Wall A")
    assert [p.name for p in scene.containers(wall)] == ["Project", "Site", "Building", "Level 1"]
    assert scene.products[wall].object_type == "Partition" and scene.products[wall].express_id == 32
    # The space hangs under the storey by aggregation, the project under nothing.
    space = next(i for i, p in enumerate(scene.products) if p.ifc_class == "IFCSPACE")
    assert scene.products[scene.products[space].parent].name == "Level 1"
    assert next(p for p in scene.products if p.ifc_class == "IFCPROJECT").parent is None


def test_meshes_are_read_only_views_of_the_scene(scene):
    mesh = scene.meshes[0]
    positions, indices = mesh.positions, mesh.indices
    assert positions.dtype == np.float32 and positions.shape[1] == 3 and indices.dtype == np.uint32
    assert positions.base is scene._native and indices.base is scene._native
    assert np.shares_memory(positions, mesh.positions)  # each access views the same memory: no copy
    assert not positions.flags.writeable
    with pytest.raises(ValueError):
        positions[0, 0] = 1
    assert indices.max() < len(positions)
    assert mesh.normals.shape == positions.shape and np.allclose(np.linalg.norm(mesh.normals, axis=1), 1)
    assert mesh.uvs is None and mesh.colors is None
    with pytest.raises(IndexError):
        scene.meshes[len(scene.meshes)]


def test_arrays_keep_their_scene_alive(storey):
    positions = zetdraw.open(storey).meshes[0].positions
    expected = positions.copy()
    gc.collect()
    assert np.array_equal(positions, expected) and positions.base is not None


def test_instances_place_meshes_in_world_metres(scene):
    """Both walls show one mesh; each is a closed cube of 1 m³ where its placement puts it."""
    walls = [product_named(scene, "Wall A"), product_named(scene, "Wall B")]
    firsts = [scene.products[w].instances.start for w in walls]
    assert scene.instances.mesh[firsts[0]] == scene.instances.mesh[firsts[1]]
    assert scene.instances.matrices.shape == (len(scene.instances), 4, 4)
    for first, low in zip(firsts, ([0, 0, 0], [5, 0, 0])):
        corners = world_triangles(scene, first)
        assert volume(corners) == pytest.approx(1.0, rel=1e-6)
        assert np.allclose(corners.reshape(-1, 3).min(axis=0), low, atol=1e-6)
        assert np.allclose(corners.reshape(-1, 3).max(axis=0), np.add(low, 1), atol=1e-6)
    slab = scene.products[product_named(scene, "Slab")].instances.start
    assert volume(world_triangles(scene, slab)) == pytest.approx(8 / 6, rel=1e-6)  # tetrahedron of 2 m legs
    assert scene.materials[scene.instances.material[slab]].color == pytest.approx((1, 0, 0))
    assert np.all(scene.instances.status == zetdraw.Instances.DRAWN)


def test_georeference_and_map_coordinates(scene):
    geo = scene.georeference
    assert (geo.crs_name, geo.eastings, geo.northings, geo.orthogonal_height) == ("EPSG:25832", 5e5, 5e6, 100)
    assert (geo.x_axis_abscissa, geo.x_axis_ordinate, geo.scale, geo.map_unit) == (0, 1, 0.001, "METRE")
    # Wall B's corner at x = 5000 mm lies, turned a quarter, 5 m north of the map point.
    assert scene.to_map([[5, 0, 0], [0, 0, 1]]) == pytest.approx(np.array([[5e5, 5e6 + 5, 100], [5e5, 5e6, 101]]))


def test_property_sets(scene):
    wall = scene.products[product_named(scene, "Wall B")]
    (index,) = wall.property_sets
    pset = scene.property_sets[index]
    assert pset.name == "Pset_WallCommon" and pset.global_id == "DYvctVUKr0kugbFTf53O9L"
    assert [(p.name, p.value_type, p.value) for p in pset.properties[:2]] == [
        ("IsExternal", "IFCBOOLEAN", True), ("FireRating", "IFCLABEL", "F90")]
    frame = pset.properties[2]
    assert (frame.kind, frame.value_type, [part.kind for part in frame.parts]) == ("complex", "Sizes", ["bounded"])
    assert frame.parts[0].values == [60, 90, None]  # lower, upper, set point


def test_class_filters(storey, scene):
    default = zetdraw.open(storey, threads=1)
    assert "IfcSpace" in zetdraw.DEFAULT_EXCLUDE
    assert all(p.ifc_class != "IFCSPACE" for p in default.products)
    assert len(default.instances) == len(scene.instances) - 1 and default.left_out_by_class == [("IFCSPACE", 1)]
    walls = zetdraw.open(storey, include=["ifcwall"], exclude="IfcSlab")  # any case; one name alone
    assert {walls.products[int(p)].ifc_class for p in walls.instances.product} == {"IFCWALL"}
    # With their subtypes by the file's release: IfcBuildingElement holds walls and slabs in IFC4. A list given
    # replaces the default, as zetdraw-view's --exclude: the space is drawn then.
    rest = zetdraw.open(storey, exclude=["IfcBuildingElement"])
    assert [rest.products[int(p)].ifc_class for p in rest.instances.product] == ["IFCSPACE"]
    with pytest.raises(ValueError, match="IfcWall"):
        zetdraw.open(storey, exclude=["IfcWal"])


def test_bytes_give_the_scene_of_the_file(storey, scene):
    from_bytes = zetdraw.open_bytes(storey.read_bytes(), exclude=[])
    assert [p.global_id for p in from_bytes.products] == [p.global_id for p in scene.products]
    assert all(np.array_equal(from_bytes.meshes[i].positions, scene.meshes[i].positions)
               for i in range(len(scene.meshes)))
    assert np.array_equal(from_bytes.instances.matrices, scene.instances.matrices)


def test_faults_raise_their_exceptions(storey, broken, tmp_path):
    malformed, line, truncated = broken
    with pytest.raises(zetdraw.StepError) as e:
        zetdraw.open(malformed)
    assert (e.value.line, e.value.entity, e.value.entity_type) == (line, 41, "IFCTRIANGULATEDFACESET")
    with pytest.raises(zetdraw.StepError) as e:
        zetdraw.open_bytes(truncated.read_bytes())
    assert e.value.line > 0
    for path, reason in ((tmp_path / "missing.ifc", "no such file"), (tmp_path, "not a regular file")):
        with pytest.raises(zetdraw.UnreadableError) as e:
            zetdraw.open(path)
        assert isinstance(e.value, OSError) and e.value.filename == str(path)
        prefix = f"{path}: "  # the reader's words, not OSError's "[Errno ...]"
        assert str(e.value).startswith(prefix) and str(e.value)[len(prefix):].lower().startswith(reason)
    with pytest.raises(zetdraw.Cancelled):
        zetdraw.open(storey, progress=lambda stage, done, total: False)
    with pytest.raises(zetdraw.MemoryBudgetExceeded):
        zetdraw.open(storey, memory_budget=1000)
    for not_bytes in ("ISO-10303-21;", np.zeros(4)):
        with pytest.raises(TypeError):
            zetdraw.open_bytes(not_bytes)

    def raising(stage, done, total):
        raise KeyError("from the callback")
    with pytest.raises(KeyError, match="from the callback"):
        zetdraw.open(storey, progress=raising)
    import _thread  # Ctrl-C while converting ends it as KeyboardInterrupt
    with pytest.raises(KeyboardInterrupt):
        zetdraw.open(storey, progress=lambda stage, done, total: _thread.interrupt_main())


def test_progress_comes_in_stage_order_on_the_calling_thread(storey):
    order = ["reading", "parsing", "extracting", "preparing", "placing"]
    calls = []
    zetdraw.open(storey, progress=lambda stage, done, total: calls.append((stage, threading.get_ident())))
    stages = [stage for stage, _ in calls]
    assert stages and sorted(stages, key=order.index) == stages
    assert {ident for _, ident in calls} == {threading.get_ident()}


def test_the_gil_is_released_while_converting(generated):
    """A Python thread runs while the main thread converts: with the GIL held throughout, it could not."""
    converting = threading.Event()
    finished = threading.Event()
    steps = []

    def count():
        converting.wait()
        while not finished.is_set():
            steps.append(1)

    counter = threading.Thread(target=count)
    counter.start()
    converting.set()
    try:
        zetdraw.open(generated, threads=1)
        during = len(steps)
    finally:
        finished.set()
        counter.join()
    assert during > 0


def glb_json(path):
    data = path.read_bytes()
    magic, version, length = struct.unpack_from("<4sII", data)
    assert (magic, version, length) == (b"glTF", 2, len(data))
    chunk_length, chunk_type = struct.unpack_from("<I4s", data, 12)
    assert chunk_type == b"JSON"
    return json.loads(data[20:20 + chunk_length])


def test_write_glb(scene, tmp_path):
    path = tmp_path / "storey.glb"
    scene.write_glb(path)
    gltf = glb_json(path)
    assert len(gltf["meshes"]) >= len(scene.meshes)
    names = [node.get("name", "") for node in gltf["nodes"]]
    assert any("Wall A" in name for name in names)
    assert os.listdir(tmp_path) == ["storey.glb"]  # no temporary file left
    with pytest.raises(OSError):
        scene.write_glb(tmp_path / "missing" / "storey.glb")
    assert not (tmp_path / "missing").exists()


def test_module_runs_the_viewer(storey, broken, tmp_path):
    run = lambda *arguments: subprocess.run([sys.executable, "-m", "zetdraw", *map(str, arguments)],
                                            capture_output=True, text=True)
    done = run(storey, "--out", tmp_path, "--size", "64x40", "--quiet")
    assert done.returncode == 0, done.stderr
    assert sorted(os.listdir(tmp_path)) == ["storey.glb", "storey.png"]
    assert glb_json(tmp_path / "storey.glb")["scenes"][0]["extras"]["georeference"]["crsName"] == "EPSG:25832"
    assert glb_json(tmp_path / "storey.glb")["asset"]["version"] == "2.0"
    # The module's scene writes the viewer's very bytes.
    storey_scene = zetdraw.open(storey)
    storey_scene.write_glb(tmp_path / "from-scene.glb")
    assert (tmp_path / "from-scene.glb").read_bytes() == (tmp_path / "storey.glb").read_bytes()
    assert run("--size", "big", storey).returncode == 2
    failed = run(broken[0], "--out", tmp_path / "broken")
    assert failed.returncode == 1 and re.search(r"line \d+", failed.stderr)


def test_shared_samples():
    """Every sample opens; each product's GlobalId is one the file spells; the counts add up from the arrays."""
    for path in sample_files():
        scene = zetdraw.open(path)
        text = path.read_text(errors="replace")
        for product in scene.products:
            assert not product.global_id or f"'{product.global_id}'" in text, (path.name, product)
        drawn = scene.instances.status == zetdraw.Instances.DRAWN
        triangles = sum(len(scene.meshes[m].indices) for m in scene.instances.mesh[drawn])
        assert triangles == scene.counts.triangles, path.name


def test_texture_coordinates_and_colours_of_the_samples():
    """The samples with an image texture and with colours per face give uvs, colours and pixels as views."""
    files = {path.name: path for path in sample_files()}
    for name in ("tessellation-with-image-texture.ifc", "tessellation-with-individual-colors.ifc"):
        if name not in files:
            pytest.skip(f"{name} is not among the samples")
    textured = zetdraw.open(files["tessellation-with-image-texture.ifc"], include_types=True)  # a type's map
    i = next(i for i in range(len(textured.instances)) if textured.meshes[textured.instances.mesh[i]].uvs is not None)
    mesh = textured.meshes[textured.instances.mesh[i]]
    assert mesh.uvs.shape == (len(mesh.positions), 2) and mesh.uvs.base is textured._native
    texture = textured.materials[textured.instances.material[i]].texture
    pixels = texture.pixels
    assert pixels.ndim == 3 and pixels.shape[2] == 4 and pixels.size > 0 and not pixels.flags.writeable
    coloured = zetdraw.open(files["tessellation-with-individual-colors.ifc"])
    colours = [coloured.meshes[m].colors for m in range(len(coloured.meshes))]
    colours = [c for c in colours if c is not None]
    assert colours and all(c.shape[1] == 4 and c.min() >= 0 and c.max() <= 1 for c in colours)
    assert len({tuple(row) for c in colours for row in c}) > 1  # several colours, as the file gives per face
