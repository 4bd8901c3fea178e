# The Debian packages the build needs; sourced by the other scripts.
ZETDRAW_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libglu1-mesa-dev libgtest-dev libgmock-dev libbenchmark-dev)
# What scripts/fuzz.sh needs on top: clang and its libFuzzer and sanitizer runtimes.
ZETDRAW_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
