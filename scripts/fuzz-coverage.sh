#!/usr/bin/env bash
# Line and branch coverage of a part of the source by a harness's corpus: builds the harness's replay driver with
# clang's source-based coverage into build/coverage, runs it over the given corpus folders (default: what the
# fuzzers collected in build/fuzz/corpus/<name>, the committed corpus and the regressions) and reports per file.
#
#   FUZZ_COVERAGE_HARNESS  the harness (default ifc-reader)
#   FUZZ_COVERAGE_SOURCES  the source folder reported (default Source/Ifc)
#   bash scripts/fuzz-coverage.sh [CORPUS_DIR...]
#
# The report goes to standard output; build/coverage/<name>.html/ holds the annotated sources.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}" "${ZETDRAW_FUZZ_PACKAGES[@]}"

name="${FUZZ_COVERAGE_HARNESS:-ifc-reader}"
sources="${FUZZ_COVERAGE_SOURCES:-Source/Ifc}"
out=build/coverage
if [ "$#" -gt 0 ]; then
    corpora=("$@")
else
    corpora=("build/fuzz/corpus/$name" "Fuzz/corpus/$name" "Fuzz/regressions/$name")
fi

flags="-fprofile-instr-generate -fcoverage-mapping"
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" \
    -DZETDRAW_BUILD_DEMO=OFF -DZETDRAW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$out" --target "fuzz-$name-replay" -j "${COVERAGE_JOBS:-6}"

rm -f "$out"/"$name"-*.profraw
existing=()
for corpus in "${corpora[@]}"; do
    if [ -e "$corpus" ]; then
        existing+=("$corpus")
    fi
done
LLVM_PROFILE_FILE="$out/$name-%p.profraw" "$out/Fuzz/fuzz-$name-replay" "${existing[@]}" 2>/dev/null | tail -n 1
llvm-profdata merge -sparse "$out"/"$name"-*.profraw -o "$out/$name.profdata"
# The static IFC library is linked into the driver; the shared ones are reported with it.
objects=("$out/Fuzz/fuzz-$name-replay")
for library in "$out"/libZet*.so; do
    objects+=(-object "$library")
done
llvm-cov report "${objects[@]}" -instr-profile="$out/$name.profdata" "$sources"
llvm-cov show "${objects[@]}" -instr-profile="$out/$name.profdata" -format=html -output-dir="$out/$name.html" \
    "$sources" >/dev/null
echo "annotated sources: $out/$name.html/index.html"
