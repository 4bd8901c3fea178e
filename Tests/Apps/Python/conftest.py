"""Shared fixtures of the Python package's tests: the hand-made models, the shared samples (skipped without them)
and a generated model large enough to take a while."""

import os
import pathlib
import subprocess
import sys

import pytest

HERE = pathlib.Path(__file__).resolve().parent
FIXTURES = HERE / "fixtures"
REPOSITORY = HERE.parents[2]
SAMPLES = pathlib.Path(os.environ.get("ZETDRAW_IFC_SAMPLES_DIR", REPOSITORY.parent / "shared" / "ifc"))


@pytest.fixture(scope="session")
def storey():
    return FIXTURES / "storey.ifc"


@pytest.fixture(scope="session")
def broken(tmp_path_factory, storey):
    """(malformed, truncated): the storey with one instance broken on a known line, and cut off halfway."""
    folder = tmp_path_factory.mktemp("broken")
    lines = storey.read_text().splitlines(keepends=True)
    at = next(i for i, line in enumerate(lines) if line.startswith("#41="))
    malformed = folder / "malformed.ifc"
    malformed.write_text("".join(lines[:at] + ["#41=IFCTRIANGULATEDFACESET(#40,$,.T.,((1,3,2),$);\n"] +
                                 lines[at + 1:]))
    truncated = folder / "truncated.ifc"
    text = storey.read_text()
    truncated.write_text(text[:len(text) // 2])
    return malformed, at + 1, truncated


def sample_files():
    """Every shared sample, or a skip naming the folder when there is none."""
    files = sorted(SAMPLES.rglob("*.ifc")) if SAMPLES.is_dir() else []
    if not files:
        pytest.skip(f"the shared IFC samples are not there ({SAMPLES})")
    return files


def generate(path, *arguments):
    """A model of scripts/make-instanced-ifc.py."""
    subprocess.run([sys.executable, str(REPOSITORY / "scripts" / "make-instanced-ifc.py"), str(path), *arguments],
                   check=True)
    return path


@pytest.fixture(scope="session")
def generated(tmp_path_factory):
    return generate(tmp_path_factory.mktemp("generated") / "instanced.ifc", "--products", "3000", "--maps", "4",
                    "--triangles", "800")
