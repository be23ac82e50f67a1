#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, ASan and UBSan into
# build-fuzz/ and runs each one for the given number of seconds (default
# 15) from its seeds in fuzz/corpus/<target>/.  Fails when a target finds
# a crash, a hang (-timeout), a leak or a sanitizer report; the input that
# did it is kept in build-fuzz/artifacts/<target>/.
#
#   scripts/fuzz.sh [seconds] [target ...]      e.g. scripts/fuzz.sh 600 file_captures
#
# What a target found new is kept in build-fuzz/corpus/<target>/ (never in
# the seeds), so a later run goes on from there.  VELK_FUZZ_JOBS runs that
# many targets at once (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
shift || true
jobs=${VELK_FUZZ_JOBS:-1}
cxx=${VELK_FUZZ_CXX:-clang++-14}
build=build-fuzz

CXX=$cxx cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELK_FUZZ=ON -DVELK_TESTS=OFF \
  -DVELK_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_targets -j"${VELK_FUZZ_BUILD_JOBS:-$(nproc)}"

# The targets' sandboxes: on a memory file system where there is one, since
# the store syncs what it writes and a disk's syncs would take most of the
# time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  tmp_base=$(mktemp -d /dev/shm/velk-fuzz.XXXXXX)
else
  mkdir -p "$build/tmp"
  tmp_base=$(mktemp -d "$PWD/$build/tmp/velk-fuzz.XXXXXX")
fi
trap 'rm -rf "$tmp_base"' EXIT

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cc; do
    name=$(basename "$f" .cc)
    targets+=("${name#fuzz_}")
  done
fi

# One target: its run's log in build-fuzz/logs/<target>.log, its last
# figures on standard output.
run_target() {
  local name=$1
  local exe="$build/fuzz/fuzz_$name"
  local seeds="fuzz/corpus/$name"
  local found="$build/corpus/$name"
  local artifacts="$build/artifacts/$name"
  local log="$build/logs/$name.log"
  local tmp="$tmp_base/$name"  # never beside another target's sandbox
  mkdir -p "$found" "$artifacts" "$(dirname "$log")" "$tmp"
  if [ ! -x "$exe" ] || [ ! -d "$seeds" ]; then
    echo "fuzz_$name: no program or no seeds ($exe, $seeds)" >&2
    return 1
  fi
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192
              -print_final_stats=1 -artifact_prefix="$artifacts/")
  [ -f "fuzz/corpus/$name.dict" ] && args+=(-dict="fuzz/corpus/$name.dict")
  local rc=0
  TMPDIR="$tmp" "$exe" "${args[@]}" "$found" "$seeds" >"$log" 2>&1 || rc=$?
  rm -rf "$tmp"
  local runs cov ft
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  if [ $rc -ne 0 ]; then
    echo "fuzz_$name: FAILED after ${runs:-?} runs (exit $rc); log $log, input in $artifacts/:" >&2
    grep -E 'ERROR|check failed|SUMMARY|runtime error|Test unit written' "$log" | head -20 >&2 || true
    return 1
  fi
  echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, cov ${cov:-?}, ft ${ft:-?}"
}

failed=0
pids=()
for name in "${targets[@]}"; do
  if [ "$jobs" -le 1 ]; then
    run_target "$name" || failed=1
  else
    run_target "$name" &
    pids+=($!)
    if [ ${#pids[@]} -ge "$jobs" ]; then
      wait "${pids[0]}" || failed=1
      pids=("${pids[@]:1}")
    fi
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
exit $failed
