# The Debian packages the build needs; sourced by the other scripts.
ZETDRAW_BUILD_PACKAGES=(cmake ninja-build g++ pkg-config libglu1-mesa-dev libgtest-dev libgmock-dev libbenchmark-dev)
