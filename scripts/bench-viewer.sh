#!/usr/bin/env bash
# Installs what is missing, builds zetdraw-view as scripts/demo.sh does (Release), and runs Benchmarks/viewer-report
# on it: large generated models of instances, timed with /usr/bin/time. Arguments go to viewer-report (for example
# --repetitions 1 or --work DIR to keep the models).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BENCH_PACKAGES[@]}"
bash scripts/demo.sh --help >/dev/null # builds the library, the demo and the viewer
exec Benchmarks/viewer-report build/demo/zetdraw-view "$@"
