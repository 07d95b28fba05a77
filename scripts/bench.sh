#!/usr/bin/env bash
# Builds the benchmarks in the release build's folder (the objects the main job built serve them
# too) and runs every one; the optional argument is the minimum time in seconds each benchmark
# runs for (CI passes a small one: it only checks that they run).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench
# Some benchmarks build worlds from bin folders that hold a library that is not a module, on
# purpose: the object manager's notice about it would repeat for every world they make.
export CORE_NOTICES=0
args=()
if [[ $# -gt 0 ]]; then args+=("--benchmark_min_time=$1"); fi
for program in build/release/bench-bin/bench_*; do
  echo "== ${program##*/}"
  "$program" "${args[@]}"
done
