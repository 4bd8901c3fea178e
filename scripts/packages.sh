# The Debian packages the build needs (CGAL, with GMP and MPFR, for the mesh booleans of ZetIfc; stb for the
# textures of ZetScene); sourced by the other scripts.
ZETDRAW_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libglu1-mesa-dev libgtest-dev libgmock-dev libbenchmark-dev
    libcgal-dev libgmp-dev libmpfr-dev libstb-dev)
# What scripts/fuzz.sh needs on top: clang and its libFuzzer and sanitizer runtimes.
ZETDRAW_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# What the demo host (Apps/) needs besides: glTF writer, JSON and image headers, OSMesa, libpng, meshoptimizer
# (the .glb's compression and levels of detail); Node.js and npm for the checks of the .glb (scripts/node: the
# glTF validator and three.js's loader, installed there by scripts/test.sh with npm ci).
ZETDRAW_DEMO_PACKAGES=(libtinygltf-dev nlohmann-json3-dev libstb-dev libosmesa6-dev libpng-dev libmeshoptimizer-dev
    nodejs)
# Debian's npm only where no npm is there: a Node.js from elsewhere (NodeSource's nodejs package) brings its own npm
# and conflicts with Debian's.
if ! command -v npm >/dev/null 2>&1; then
    ZETDRAW_DEMO_PACKAGES+=(npm)
fi
# What the Python package zetdraw (Apps/Python) needs: the interpreter's headers, pybind11, NumPy; Dask's distributed
# for `python3 -m zetdraw.batch`, pytest for its tests.
ZETDRAW_PYTHON_PACKAGES=(python3-dev python3-pybind11 python3-numpy python3-distributed python3-pytest)
# What scripts/bench-viewer.sh needs on top: /usr/bin/time for peak memory, Python for the generator.
ZETDRAW_BENCH_PACKAGES=(time python3)
# What the WebAssembly build (presets wasm and wasm-threads, scripts/wasm-deps.sh) needs on top: emscripten, dpkg-dev
# to unpack Debian's sources of GLU, GMP and MPFR, make to build the last two, and CGAL's and Boost's headers for the
# booleans.
ZETDRAW_WASM_PACKAGES=(emscripten dpkg-dev make libcgal-dev libboost-dev libstb-dev)
# What the viewer page (web/: its build with npm, its tests and scripts/demo.sh --web) needs on top: Chromium for the
# tests in a real browser, Node.js with npm (three.js, esbuild and puppeteer-core come from npm as
# web/package-lock.json pins them), Python for the small server.
ZETDRAW_WEB_PACKAGES=(chromium nodejs python3)
