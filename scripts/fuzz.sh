#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs them on copies of their seed corpora within one
# total budget of processor time, shared evenly by the targets that run; as many targets run at
# once as there are processors. A crash, a hang or a sanitizer report fails.
#
#   scripts/fuzz.sh [total-seconds] [target]
#
# total-seconds: the whole run's budget (default 240); target: run that one alone, with the whole
# budget. Each target runs in a scratch folder of its own under $TMPDIR (its $TMPDIR too), removed
# at the end; what a failing target left is copied to build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

targets=()
for source in tests/fuzz/*.cpp; do
  targets+=("$(basename "$source" .cpp)")
done
usage() {
  echo "usage: scripts/fuzz.sh [total-seconds] [target]   (targets: ${targets[*]})" >&2
  exit 2
}
[ $# -le 2 ] || usage
total="${1:-240}"
only="${2:-}"
[[ "$total" =~ ^[0-9]+$ ]] && [ "$total" -gt 0 ] || usage
if [ -n "$only" ]; then
  found=0
  for name in "${targets[@]}"; do [ "$name" = "$only" ] && found=1; done
  [ "$found" = 1 ] || usage
  targets=("$only")
fi
seconds=$(( total / ${#targets[@]} ))
[ "$seconds" -ge 1 ] || seconds=1

bash scripts/deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzzXXXXXX")
trap 'rm -rf "$work"' EXIT
# One target's run; its exit status is kept in $work/<name>/status.
fuzz_one() {
  local name=$1 target="$PWD/build/fuzz/fuzz-bin/fuzz_$1" rc=0
  mkdir -p "$work/$name/corpus" "$work/$name/run" "$work/$name/tmp"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/$name/corpus/"; fi
  (cd "$work/$name/run" && TMPDIR="$work/$name/tmp" CORE_NOTICES=0 "$target" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/$name/" "$work/$name/corpus" \
      >"$work/$name/log" 2>&1) || rc=$?
  echo "$rc" >"$work/$name/status"
}
jobs=$(nproc)
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzzing $name for ${seconds}s"
  fuzz_one "$name" &
  running=$((running + 1))
done
wait
status=0
for name in "${targets[@]}"; do
  if [ "$(cat "$work/$name/status" 2>/dev/null)" != 0 ]; then
    echo "fuzz target $name failed:"
    tail -60 "$work/$name/log"
    mkdir -p build/fuzz/artifacts
    cp "$work/$name/"crash-* "$work/$name/"timeout-* "$work/$name/"leak-* "$work/$name/"oom-* build/fuzz/artifacts/ 2>/dev/null || true
    status=1
  else
    echo "$name: $(grep -E 'stat::number_of_executed_units' "$work/$name/log" | tail -1)"
  fi
done
exit $status
