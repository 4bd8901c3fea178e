"""The batch on a local Dask cluster of two workers: every file converted or its failure recorded, larger files
first, a dead worker's file tried once more elsewhere, nothing partial left behind."""

import csv
import os
import shutil

import pytest

pytest.importorskip("distributed")

import batch_hooks
from conftest import generate, sample_files
from test_scene import glb_json
from zetdraw import batch


def read_csv(out):
    with open(out / "batch.csv", newline="") as f:
        rows = list(csv.DictReader(f))
    assert list(rows[0].keys()) == list(batch.CSV_FIELDS)
    return {os.path.basename(row["file"]): row for row in rows}


def assert_nothing_partial(out):
    leftovers = [name for _, _, names in os.walk(out) for name in names if name.endswith((".part", ".tmp"))]
    assert leftovers == []


def test_samples_with_broken_files(tmp_path, broken, storey):
    malformed, line, truncated = broken
    listing = tmp_path / "files.txt"
    samples = sample_files()
    listing.write_text("\n".join(map(str, [*samples, malformed, truncated, storey])) + "\n# a comment\n")
    out = tmp_path / "out"
    assert batch.main([str(listing), "--out", str(out), "--workers", "2", "--no-progress"]) == 1
    rows = read_csv(out)
    assert len(rows) == len(samples) + 3
    for name in ("malformed.ifc", "truncated.ifc"):
        row = rows[name]
        assert (row["status"], row["attempts"], row["output"]) == ("malformed", "2", "")
        assert "retried" in row["message"]
    assert f"line {line}" in rows["malformed.ifc"]["message"]
    ok = [row for row in rows.values() if row["status"] == "ok"]
    assert {row["status"] for row in rows.values()} <= {"ok", "no_geometry", "malformed"}
    assert len(ok) >= len(samples) - 2
    for row in ok:
        assert int(row["triangles"]) > 0 and float(row["peak_memory_mb"]) > 0 and row["attempts"] == "1"
        assert glb_json(pytest.importorskip("pathlib").Path(row["output"]))["asset"]["version"] == "2.0"
    assert rows["storey.ifc"]["products"] == "3" and rows["storey.ifc"]["triangles"] == "28"  # the space left out
    assert_nothing_partial(out)


def test_a_killed_worker_or_the_budget_costs_a_file_one_retry(tmp_path, storey, generated):
    folder = tmp_path / "in"
    folder.mkdir()
    for name in ("crash-once.ifc", "crash-always.ifc", "a.ifc", "b.ifc"):
        shutil.copy(storey, folder / name)
    shutil.copy(generated, folder / "large.ifc")  # some MiB: over the budget, which the storey is not
    out = tmp_path / "out"
    rows = batch.run([str(folder)], str(out), workers=2, memory_budget_mb=1, convert=batch_hooks.kill_worker)
    by_name = {os.path.basename(row["file"]): row for row in rows}
    assert by_name["crash-once.ifc"]["status"] == "ok" and by_name["crash-once.ifc"]["attempts"] == 2
    assert "died" in by_name["crash-once.ifc"]["message"]
    assert (by_name["crash-always.ifc"]["status"], by_name["crash-always.ifc"]["attempts"]) == ("crashed", 2)
    assert [by_name[n]["status"] for n in ("a.ifc", "b.ifc")] == ["ok", "ok"]
    assert (by_name["large.ifc"]["status"], by_name["large.ifc"]["attempts"]) == ("over_memory_budget", 2)
    assert "memory budget" in by_name["large.ifc"]["message"]
    assert sorted(os.listdir(out)) == ["a.glb", "b.glb", "batch.csv", "crash-once.glb"]


def test_larger_files_go_first_and_a_sole_worker_takes_the_retry(tmp_path, monkeypatch, broken):
    folder = tmp_path / "in"
    folder.mkdir()
    for name, products in (("small.ifc", "10"), ("large.ifc", "400"), ("middle.ifc", "100")):
        generate(folder / name, "--products", products, "--triangles", "100")
    shutil.copy(broken[0], folder / "malformed.ifc")  # the smallest; with no other worker, retried on the same
    log = tmp_path / "log.txt"
    monkeypatch.setenv("BATCH_TEST_LOG", str(log))
    rows = batch.run([str(folder)], str(tmp_path / "out"), workers=1, convert=batch_hooks.log_start)
    assert [(row["status"], row["attempts"]) for row in rows] == [("ok", 1), ("malformed", 2), ("ok", 1), ("ok", 1)]
    assert log.read_text().split() == ["large.ifc", "middle.ifc", "small.ifc", "malformed.ifc", "malformed.ifc"]


def test_arguments(tmp_path, capsys):
    with pytest.raises(SystemExit) as e:
        batch.main([str(tmp_path / "nowhere"), "--out", str(tmp_path / "out")])
    assert e.value.code == 2 and "nowhere" in capsys.readouterr().err
    with pytest.raises(SystemExit):
        batch.main([str(tmp_path), "--out", str(tmp_path / "out"), "--workers", "0"])
    # Names that would meet below the output folder are told apart.
    assert batch.plan_outputs([("/a/x.ifc", None), ("/b/x.ifc", None), ("/c/x.ifc", "sub/x.ifc")], "out") == [
        os.path.join("out", "x.glb"), os.path.join("out", "x-2.glb"), os.path.join("out", "sub", "x.glb")]


def test_an_existing_scheduler(tmp_path, storey):
    from distributed import LocalCluster
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=":0",
                      silence_logs=40) as cluster:
        out = tmp_path / "out"
        assert batch.main([str(storey), "--out", str(out), "--scheduler", cluster.scheduler_address,
                           "--no-progress"]) == 0
        assert read_csv(out)["storey.ifc"]["status"] == "ok" and (out / "storey.glb").is_file()
        with pytest.raises(SystemExit):  # the workers are the cluster's
            batch.main([str(storey), "--out", str(out), "--scheduler", cluster.scheduler_address, "--workers", "2"])
