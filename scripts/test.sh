#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests, and runs the whole suite through CTest:
# once in the ordinary build (warnings as errors) and once under AddressSanitizer + UBSan; then runs
# every fuzzing harness briefly (scripts/fuzz.sh).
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

# Every fuzzing harness for a short bounded time (10 s each unless FUZZ_SECONDS says otherwise).
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" bash scripts/fuzz.sh
