#!/usr/bin/env bash
# Installs what is missing, builds and installs the libraries into build/install, builds the demo host
# in Apps/ against the installed package, as any host would, and runs it: the sample goes
# through the library into zetdraw-out/zetdraw-demo.glb and zetdraw-out/zetdraw-demo.png.
# Arguments go to zetdraw-demo (for example --size 640x400 or --help). Run again, it reuses the builds.
# With an IFC file first (scripts/demo.sh model.ifc [--out DIR] [--size WxH]) the viewer zetdraw-view
# draws that file instead, from the calling directory: DIR (default zetdraw-out/) is relative to it.
# The Python package zetdraw is installed into build/install/lib/python3/dist-packages (PYTHONPATH names it).
#
# Only what runs is built (no tests, no benchmarks), and quietly: a step's compiler output is shown
# only when the step fails.
#
# With --web first (scripts/demo.sh --web [model.ifc] [--port N]) it builds the viewer page on the WebAssembly
# builds (presets wasm and wasm-threads) and serves it on 127.0.0.1 (port 8000 unless told), cross-origin isolated,
# printing the address; a model given is opened by the page at once.
set -euo pipefail
caller="$PWD"
cd "$(dirname "$0")/.."
source scripts/packages.sh
web=0
if [[ "${1:-}" == "--web" ]]; then
    web=1
    shift
    bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}" "${ZETDRAW_WASM_PACKAGES[@]}" \
        "${ZETDRAW_WEB_PACKAGES[@]}"
else
    bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}" "${ZETDRAW_DEMO_PACKAGES[@]}" \
        "${ZETDRAW_PYTHON_PACKAGES[@]}"
fi

mkdir -p build
log=build/demo-steps.log
# quietly WHAT COMMAND...: one line saying what is done; the command's output only when it fails.
quietly() {
    local what="$1"
    shift
    echo "demo.sh: ${what}"
    if ! "$@" >"$log" 2>&1; then
        echo "demo.sh: failed: $*" >&2
        tail -n 60 "$log" >&2
        exit 1
    fi
}

if [[ "$web" -eq 1 ]]; then
    model=""
    port=8000
    while [[ $# -gt 0 ]]; do
        case "$1" in
            --port) port="$2"; shift 2 ;;
            *) model="$1"; shift ;;
        esac
    done
    quietly "GLU, GMP and MPFR from Debian's sources, built for WebAssembly once (build/wasm-deps)" \
        bash scripts/wasm-deps.sh
    # The threaded preset's page holds both builds: one thread by default, ?threads=N on this isolated page.
    quietly "building the libraries for WebAssembly and the viewer page (build/wasm-threads/viewer)" \
        bash -c 'cmake --preset wasm && cmake --build --preset wasm --target zetdraw-wasm &&
                 cmake --preset wasm-threads && cmake --build --preset wasm-threads --target zetdraw-web'
    site="$PWD/build/wasm-threads/viewer"
    query=""
    rm -rf "$site/models"
    if [[ -n "$model" ]]; then
        path="$(cd "$caller" && realpath -e -- "$model")" || { echo "demo.sh: no such file: $model" >&2; exit 1; }
        mkdir -p "$site/models"
        # A link, not a copy: models may be large; named by the file, with only plain characters in the address.
        name="$(basename -- "$path" | tr -c 'A-Za-z0-9._\n-' '_')"
        ln -s "$path" "$site/models/$name"
        query="?file=models/$name"
    fi
    echo "demo.sh: serving the viewer; open the address below (Ctrl-C stops)"
    exec python3 web/serve.py "$site" --port "$port" --query "$query"
fi

quietly "building the libraries (Release, build/library)" \
    bash -c 'cmake --preset library && cmake --build --preset library'
quietly "installing them into build/install" cmake --install build/library
echo "demo.sh: installed into $PWD/build/install: libraries in lib/, headers in include/zet/," \
     "CMake package in lib/cmake/ZetDraw, pkg-config file lib/pkgconfig/zetdraw.pc"
quietly "building zetdraw-demo, zetdraw-view and the Python package zetdraw against it (build/demo)" \
    bash -c 'cmake -S Apps -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release \
                 -DCMAKE_PREFIX_PATH="$PWD/build/install" -DZETDRAW_DEMO_BUILD_TESTS=OFF &&
             cmake --build build/demo'
quietly "installing the Python package into build/install" \
    cmake --install build/demo --prefix "$PWD/build/install" --component python
# The interpreter the module was built for (Debian's, with its NumPy), which need not be the first python3 on PATH.
python="$(sed -n 's/^ZETDRAW_PYTHON:INTERNAL=//p' build/demo/CMakeCache.txt)"
echo "demo.sh: Python package zetdraw in $PWD/build/install/lib/python3/dist-packages:" \
     "PYTHONPATH=$PWD/build/install/lib/python3/dist-packages ${python:-python3} -c 'import zetdraw'"

if [[ $# -gt 0 && "${1,,}" == *.ifc ]]; then
    viewer="$PWD/build/demo/zetdraw-view"
    cd "$caller"
    exec "$viewer" "$@"
fi
exec build/demo/zetdraw-demo "$@"
