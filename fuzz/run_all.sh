#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each one for SECONDS over its seed
# corpus (fuzz/corpus/<target>/). Exits non-zero when a target finds a crash, a leak, a broken
# check or an input that takes too long; what it found is kept in build-fuzz/fuzz-runs/<target>/.
#   fuzz/run_all.sh [SECONDS]      (default 10)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-10}
if ! [[ $seconds =~ ^[0-9]+$ ]]; then
  echo "usage: $0 [SECONDS]" >&2
  exit 2
fi

build=$root/build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUIRNO_SANITIZE=ON -DQUIRNO_TESTS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
targets=()
for source in fuzz/*_fuzz.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
cmake --build "$build" --target "${targets[@]}"

failed=()
for target in "${targets[@]}"; do
  run=$build/fuzz-runs/$target
  # New inputs go to the run's own folder: the committed corpus is only read.
  mkdir -p "$run/corpus" "fuzz/corpus/$target"
  if "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$run/" "$run/corpus" "fuzz/corpus/$target" \
    >"$run/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/log")
    echo "$target: ${runs:-?} runs in $seconds s, nothing found"
  else
    echo "$target: FOUND A FAULT (see $run/log)"
    grep -E '^(==[0-9]+==ERROR|SUMMARY|artifact_prefix|Test unit written)' "$run/log" || true
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]}"
  exit 1
fi
