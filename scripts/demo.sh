#!/usr/bin/env bash
# Installs what is missing, builds and installs the library into build/install, builds the demo host
# in Apps/ against the installed package, as any host would, and runs it: the sample goes
# through the library into zetdraw-out/zetdraw-demo.glb and zetdraw-out/zetdraw-demo.png.
# Arguments go to zetdraw-demo (for example --size 640x400 or --help). Run again, it reuses the builds.
# With an IFC file first (scripts/demo.sh model.ifc [--out DIR] [--size WxH]) the viewer zetdraw-view
# draws that file instead, from the calling directory: DIR (default zetdraw-out/) is relative to it.
set -euo pipefail
caller="$PWD"
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}" "${ZETDRAW_DEMO_PACKAGES[@]}"

cmake --preset default -DZETDRAW_BUILD_TESTS=OFF >/dev/null
cmake --build --preset default
cmake --install build/default >/dev/null

cmake -S Apps -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$PWD/build/install" >/dev/null
cmake --build build/demo
if [[ $# -gt 0 && "${1,,}" == *.ifc ]]; then
    viewer="$PWD/build/demo/zetdraw-view"
    cd "$caller"
    exec "$viewer" "$@"
fi
build/demo/zetdraw-demo "$@"
