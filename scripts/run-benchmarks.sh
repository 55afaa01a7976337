#!/usr/bin/env bash
# Runs every benchmark built in ./build once in its quick mode (one round, a small
# school), one after the other, each with a time limit, and says how long each
# took. Fails when one fails or does not end by itself; the figures and the goals'
# verdicts are printed, never checked.
#
#   scripts/run-benchmarks.sh            (KV_BENCH_TIMEOUT: seconds per benchmark, default 300)
set -uo pipefail
cd "$(dirname "$0")/.."
limit="${KV_BENCH_TIMEOUT:-300}"
export KV_BENCH_QUICK=1 QT_QPA_PLATFORM=offscreen
failed=()
found=0
started=$SECONDS
for exe in build/bench/*/bench_*; do
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  found=$((found + 1))
  name="$(basename "$exe")"
  echo "== $name (quick mode)"
  begun=$SECONDS
  timeout --kill-after=10 "$limit" "$exe"
  rc=$?
  echo "-- $name: $((SECONDS - begun)) s"
  if [ "$rc" -eq 124 ] || [ "$rc" -eq 137 ]; then
    echo "!! $name did not end within $limit s"
    failed+=("$name")
  elif [ "$rc" -ne 0 ]; then
    echo "!! $name failed (exit $rc)"
    failed+=("$name")
  fi
done
if [ "$found" -eq 0 ]; then
  echo "!! no benchmarks found under build/bench"
  exit 1
fi
if [ "${#failed[@]}" -gt 0 ]; then
  echo "benchmarks that failed: ${failed[*]} ($((SECONDS - started)) s in all)"
  exit 1
fi
echo "all $found benchmarks ran in quick mode in $((SECONDS - started)) s"
