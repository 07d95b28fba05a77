#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time on a copy of its seed
# corpus (default 60 seconds each; give another number of seconds as the first argument, or a
# target name as the second to run one alone). A crash, a hang or a sanitizer report fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
only="${2:-}"
bash scripts/deps.sh clang libclang-rt-14-dev
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all
work=$(mktemp -d "${TMPDIR:-/tmp}/fuzzXXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for target in build/fuzz/fuzz-bin/fuzz_*; do
  name=$(basename "$target")
  name=${name#fuzz_}
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  mkdir -p "$work/$name/corpus" "$work/$name/run"
  if [ -d "tests/fuzz/corpus/$name" ]; then cp -r "tests/fuzz/corpus/$name/." "$work/$name/corpus/"; fi
  echo "fuzzing $name for ${seconds}s"
  if ! (cd "$work/$name/run" && "$OLDPWD/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
          -print_final_stats=1 -artifact_prefix="$work/$name/" "$work/$name/corpus" >"$work/$name/log" 2>&1); then
    echo "fuzz target $name failed:"
    tail -60 "$work/$name/log"
    mkdir -p build/fuzz/artifacts
    cp "$work/$name/"crash-* "$work/$name/"timeout-* "$work/$name/"leak-* "$work/$name/"oom-* build/fuzz/artifacts/ 2>/dev/null || true
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done' "$work/$name/log" | tail -2
  fi
done
exit $status
