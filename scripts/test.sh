#!/usr/bin/env bash
# Installs what is missing, builds the library and its tests, and runs the whole suite through CTest:
# once in the ordinary build (warnings as errors); then builds the libraries for WebAssembly (presets wasm and
# wasm-threads, Debian's emscripten) and checks that they give what the native build gives, with the viewer page
# (web/) in headless Chromium; then once more under
# AddressSanitizer + UBSan; then runs
# every fuzzing harness briefly (scripts/fuzz.sh), the harnesses side by side. Ends with one line per stage
# (build, tests, wasm, sanitizers, fuzzers): passed or failed, what it counted and how long it took.
#
#   CTEST_PARALLEL_LEVEL  tests run at the same time (default: the machine's cores)
#   FUZZ_SECONDS          seconds per harness (default 10)
#   FUZZ_JOBS             harnesses run at the same time (default: the machine's cores)
#
# Every stage's output is shown as it runs and kept in build/test-logs/. Run again with nothing changed,
# it builds nothing and runs the same tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}" "${ZETDRAW_DEMO_PACKAGES[@]}" \
    "${ZETDRAW_PYTHON_PACKAGES[@]}" "${ZETDRAW_FUZZ_PACKAGES[@]}" "${ZETDRAW_WASM_PACKAGES[@]}" \
    "${ZETDRAW_WEB_PACKAGES[@]}"
# The checks of the .glb in node (glTF validator, three.js), pinned by scripts/node/package-lock.json.
if [ ! -d scripts/node/node_modules/three ] || [ scripts/node/package-lock.json -nt scripts/node/node_modules ]; then
    (cd scripts/node && npm ci --no-audit --no-fund)
fi

cores="$(nproc)"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-${cores}}"
logs=build/test-logs
mkdir -p "$logs"

summary=()
failures=0
started=0

# begin NAME: starts the clock of a stage.
begin() {
    echo "== $1"
    started=$SECONDS
}

# finish NAME STATUS DETAIL: records the stage's summary line.
finish() {
    local name="$1" status="$2" detail="$3" verdict=passed
    if [ "$status" -ne 0 ]; then
        verdict=FAILED
        failures=$((failures + 1))
    fi
    summary+=("$(printf '%-11s %-7s %-66s %4d s' "$name" "$verdict" "$detail" $((SECONDS - started)))")
}

# logged LOG COMMAND...: runs the command with its output shown and kept in LOG; answers its status.
logged() {
    local log="$1"
    shift
    local status=0
    "$@" 2>&1 | tee "$log" || status=${PIPESTATUS[0]}
    return "$status"
}

# The compile and link steps of a build log (the glob check of every run and "no work to do" are none).
steps() {
    local count
    count="$(grep -E '^\[[0-9]+/[0-9]+\] ' "$1" | grep -cv 'Re-checking globbed directories' || true)"
    echo "build steps: ${count:-0}"
}

# "N of M passed[, K skipped]" from a CTest log.
tests() {
    local line passed total failed skipped
    line="$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1 || true)"
    if [ -z "$line" ]; then
        echo "no test result"
        return
    fi
    total="$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")"
    failed="$(sed -E 's/.*, ([0-9]+) tests? failed.*/\1/' <<<"$line")"
    passed=$((total - failed))
    skipped="$(grep -cE '\(Skipped\)$' "$1" || true)"
    echo "${passed} of ${total} passed$([ "${skipped:-0}" -gt 0 ] && echo ", ${skipped} skipped")"
}

configure_and_build() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}

begin "build (ci: warnings as errors)"
status=0
logged "$logs/build.log" configure_and_build ci || status=$?
built=$status
finish build "$status" "ci preset: $(steps "$logs/build.log")"

begin "tests (ci)"
if [ "$built" -eq 0 ]; then
    status=0
    logged "$logs/tests.log" ctest --preset ci || status=$?
    finish tests "$status" "$(tests "$logs/tests.log") (the programs' own run inside 'demo')"
else
    finish tests 1 "not run: the build failed"
fi

# The WebAssembly builds compare their listing with the native program of the ci build; the one-thread build also
# builds the viewer page and runs its tests in headless Chromium (web.*) against the native scene.
begin "wasm (emscripten: one thread, and pthreads)"
status=0
logged "$logs/wasm-build.log" bash -c 'bash scripts/wasm-deps.sh && for preset in wasm wasm-threads; do
    cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" || exit 1; done' || status=$?
if [ "$status" -eq 0 ] && [ "$built" -eq 0 ]; then
    logged "$logs/wasm.log" ctest --preset wasm || status=$?
    logged "$logs/wasm-threads.log" ctest --preset wasm-threads || status=$?
    finish wasm "$status" "one thread $(tests "$logs/wasm.log"), pthreads $(tests "$logs/wasm-threads.log"); $(steps "$logs/wasm-build.log")"
else
    finish wasm 1 "not run: $([ "$built" -ne 0 ] && echo "the ci build failed" || echo "the wasm build failed")"
fi

begin "sanitizers (asan: AddressSanitizer + UBSan)"
status=0
logged "$logs/sanitizers-build.log" configure_and_build asan || status=$?
if [ "$status" -eq 0 ]; then
    logged "$logs/sanitizers.log" ctest --preset asan || status=$?
    finish sanitizers "$status" "$(tests "$logs/sanitizers.log"); $(steps "$logs/sanitizers-build.log")"
else
    finish sanitizers "$status" "the asan build failed"
fi

# The harnesses are independent: side by side they take the time of one.
begin "fuzzers"
status=0
FUZZ_SECONDS="${FUZZ_SECONDS:-10}" FUZZ_JOBS="${FUZZ_JOBS:-${cores}}" \
    logged "$logs/fuzzers.log" bash scripts/fuzz.sh || status=$?
fuzzed="$(grep -E '^fuzz: [0-9]+ passed, [0-9]+ failed' "$logs/fuzzers.log" | tail -n 1 || true)"
if [ -n "$fuzzed" ]; then
    passed="$(sed -E 's/^fuzz: ([0-9]+) passed, ([0-9]+) failed.*/\1/' <<<"$fuzzed")"
    total=$((passed + $(sed -E 's/^fuzz: ([0-9]+) passed, ([0-9]+) failed.*/\2/' <<<"$fuzzed")))
    executions="$(grep -E '^fuzz [^:]+: (FAILED after )?[0-9]+ executions' "$logs/fuzzers.log" |
        grep -oE '[0-9]+ executions' | awk '{ n += $1 } END { print n + 0 }')"
    finish fuzzers "$status" "${passed} of ${total} harnesses passed, ${executions} executions, ${FUZZ_SECONDS:-10} s each"
else
    finish fuzzers "$status" "no harness ran: the fuzz build failed"
fi

echo
echo "== summary (logs in $logs/)"
printf '%s\n' "${summary[@]}"
[ "$failures" -eq 0 ]
