# The Debian packages the build needs (CGAL, with GMP and MPFR, for the mesh booleans of ZetIfc; stb for the
# textures of ZetScene); sourced by the other scripts.
ZETDRAW_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libglu1-mesa-dev libgtest-dev libgmock-dev libbenchmark-dev
    libcgal-dev libgmp-dev libmpfr-dev libstb-dev)
# What scripts/fuzz.sh needs on top: clang and its libFuzzer and sanitizer runtimes.
ZETDRAW_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# What the demo host (Apps/) needs besides: glTF writer, JSON and image headers, OSMesa, libpng, meshoptimizer
# (the .glb's compression and levels of detail); node and npm for the checks of the .glb (scripts/node: the
# glTF validator and three.js's loader, installed there by scripts/test.sh with npm ci).
ZETDRAW_DEMO_PACKAGES=(libtinygltf-dev nlohmann-json3-dev libstb-dev libosmesa6-dev libpng-dev libmeshoptimizer-dev
    nodejs npm)
# What scripts/bench-viewer.sh needs on top: /usr/bin/time for peak memory, Python for the generator.
ZETDRAW_BENCH_PACKAGES=(time python3)
