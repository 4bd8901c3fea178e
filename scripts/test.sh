#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests, and runs the whole suite through CTest:
# once in the ordinary build (warnings as errors) and once under AddressSanitizer + UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}" "${ZETDRAW_DEMO_PACKAGES[@]}"

for preset in ci asan; do
    echo "== ${preset}"
    cmake --preset "${preset}" >/dev/null
    cmake --build --preset "${preset}"
    ctest --preset "${preset}"
done
