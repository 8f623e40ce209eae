#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build (build/asan) for SECONDS each (default 60), starting
# from its committed seeds (tests/fuzz/<kind>/corpus) plus what earlier runs found
# (build/asan/corpus/<kind>). A crash, a leak, an input slower than 10 s or one using more than
# 2 GB stops the run: the input is kept as build/asan/artifacts/<kind>-crash-... and the script
# fails, naming it.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/asan
mkdir -p "$build/artifacts"
failed=()
for seeds in tests/fuzz/*/corpus; do
  kind=$(basename "$(dirname "$seeds")")
  target="$build/fuzz_$kind"
  [ -x "$target" ] || { echo "fuzz: $target is not built" >&2; failed+=("$kind"); continue; }
  mkdir -p "$build/corpus/$kind"
  log="$build/fuzz_$kind.log"
  if "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$kind-" "$build/corpus/$kind" "$seeds" >"$log" 2>&1; then
    runs=$(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
    echo "fuzz_$kind: ${runs:-?} inputs in ${seconds} s, nothing found"
  else
    echo "fuzz_$kind: FOUND A FAULT (log: $log)" >&2
    grep -m3 -E 'ERROR|SUMMARY|Test unit written' "$log" >&2
    failed+=("$kind")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: faults in ${failed[*]}" >&2; exit 1; }
