#!/usr/bin/env bash
# Builds the libFuzzer harnesses of Fuzz/ (preset `fuzz`: clang, ASan + UBSan) and runs each for a
# bounded time, starting from its seed corpus in Fuzz/corpus/<name> and its regression inputs in
# Fuzz/regressions/<name>.
#
#   FUZZ_SECONDS    seconds per harness (default 20; 3600 for an hour's run by hand)
#   FUZZ_JOBS       harnesses running at the same time (default: the machine's cores; they are independent)
#   FUZZ_WORKERS    libFuzzer fork workers per harness (default 0: one process)
#   FUZZ_HARNESSES  names to run, separated by blanks (default: every harness)
#
# What the fuzzers learn stays in build/fuzz/corpus/<name> for the next run. A crash, a sanitizer
# report or a broken invariant leaves its input in build/fuzz/artifacts/<name>/ and fails the script;
# replay it with build/fuzz/Fuzz/fuzz-<name> FILE, and keep it as a regression input in
# Fuzz/regressions/<name>/ once fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
bash scripts/install-deps.sh "${ZETDRAW_BUILD_PACKAGES[@]}" "${ZETDRAW_FUZZ_PACKAGES[@]}"

seconds="${FUZZ_SECONDS:-20}"
jobs="${FUZZ_JOBS:-$(nproc)}"
workers="${FUZZ_WORKERS:-0}"

echo "== fuzz (build)"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
if [ -n "${FUZZ_HARNESSES:-}" ]; then
    read -r -a harnesses <<<"${FUZZ_HARNESSES}"
else
    harnesses=()
    for seeds in Fuzz/corpus/*/; do
        harnesses+=("$(basename "$seeds")")
    done
fi

run_one() {
    local name="$1"
    local corpus="$out/corpus/$name" artifacts="$out/artifacts/$name/" log="$out/logs/$name.log"
    mkdir -p "$corpus" "$artifacts" "$out/logs"
    # The IFC reader's seeds are whole sample files of up to 12 KB; the other harnesses decode short byte strings.
    local max_len=4096
    if [ "$name" = ifc-reader ]; then
        max_len=16384
    fi
    local args=(-max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=3072
                -print_final_stats=1 -artifact_prefix="$artifacts")
    if [ -f "Fuzz/dictionaries/$name.dict" ]; then
        args+=(-dict="Fuzz/dictionaries/$name.dict")
    fi
    if [ "$workers" -gt 0 ]; then
        args+=(-fork="$workers")
    fi
    local status=0
    # The inputs that once broke something seed the run too: their neighbourhoods are where faults were.
    local seeds=("Fuzz/corpus/$name")
    if [ -d "Fuzz/regressions/$name" ]; then
        seeds+=("Fuzz/regressions/$name")
    fi
    "$out/Fuzz/fuzz-$name" "${args[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1 || status=$?
    # The last status line carries the number of executions, in plain and in fork mode alike.
    local executions
    executions="$(grep -oE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')"
    if [ "$status" -eq 0 ]; then
        echo "fuzz ${name}: ${executions:-0} executions in ${seconds} s, no finding"
    else
        echo "fuzz ${name}: FAILED after ${executions:-0} executions (exit ${status}); log ${log}, input in ${artifacts}"
        grep -E 'ERROR|fuzz invariant broken|SUMMARY|runtime error' "$log" | head -n 5 || true
    fi
    return "$status"
}

echo "== fuzz (${#harnesses[@]} harnesses, ${seconds} s each, ${jobs} at a time)"
failed=0
running=0
for name in "${harnesses[@]}"; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
        wait -n || failed=$((failed + 1))
        running=$((running - 1))
    fi
done
while [ "$running" -gt 0 ]; do
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
done
echo "fuzz: $((${#harnesses[@]} - failed)) passed, ${failed} failed"
[ "$failed" -eq 0 ]
