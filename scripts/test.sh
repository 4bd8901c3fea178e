#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests, and runs the whole suite through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}"

cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci
