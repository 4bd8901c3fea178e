#!/usr/bin/env bash
# Installs what is missing, builds and installs the library into build/install, then builds the
# small host program in Examples/Host against the installed package and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}"

cmake --preset default -DZETDRAW_BUILD_TESTS=OFF >/dev/null
cmake --build --preset default
cmake --install build/default >/dev/null

cmake -S Examples/Host -B build/example -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$PWD/build/install" >/dev/null
cmake --build build/example
build/example/zetdraw-example
