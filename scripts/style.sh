#!/usr/bin/env bash
# The style checks:
# 1. the formatter (.clang-format) would change no tracked source (the whole tree, in parallel);
# 2. no identifier in the kCamel form: constants and enumerators are UPPER_CASE (the benchmark
#    library's own counter and unit names excepted);
# 3. clang-tidy's naming rules (.clang-tidy, warnings as errors) over the .cpp files the branch
#    changed against its base (STYLE_BASE, default main); on the base itself, over the files of
#    its last commit (a landing's merge brings all of them). Set STYLE_TIDY=0 to skip.
# Exits 1, listing what it found, when any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh clang-format clang-tidy
status=0
jobs=$(nproc)

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! printf '%s\0' "${sources[@]}" | xargs -0 -P"$jobs" -n40 clang-format --dry-run --Werror 2>/tmp/style-format.$$; then
  grep -E '^[^ ].*(warning|error):' /tmp/style-format.$$ | cut -d: -f1 | sort -u | sed 's/^/  /'
  echo "style: the formatter would change the files above (clang-format -i <file>)" >&2
  status=1
fi
rm -f /tmp/style-format.$$

camel=$(git grep -nP '\bk[A-Z][A-Za-z0-9_]*\b' -- '*.cpp' '*.h' |
        grep -vP '\bbenchmark::(Counter::)?k(IsRate|Invert|Nanosecond|Microsecond|Millisecond|Second)\b' || true)
if [ -n "$camel" ]; then
  echo "$camel"
  echo "style: constants and enumerators are named UPPER_CASE, not kCamel (the lines above)" >&2
  status=1
fi

if [ "${STYLE_TIDY:-1}" != 0 ]; then
  base=${STYLE_BASE:-main}
  since=""
  if git rev-parse -q --verify "$base^{commit}" >/dev/null; then
    since=$(git merge-base HEAD "$base")
    if [ "$since" = "$(git rev-parse HEAD)" ] && git rev-parse -q --verify HEAD^1 >/dev/null; then
      since=$(git rev-parse HEAD^1)
    fi
  fi
  if [ -n "$since" ]; then
    mapfile -t changed < <(git diff --name-only --diff-filter=AM "$since" -- '*.cpp' | grep -v '^tests/fuzz/' || true)
  else
    changed=()
  fi
  if [ "${#changed[@]}" -gt 0 ]; then
    # A configuration of its own: every source, tests and benchmarks included, one file per
    # compile command (no unity batches), configured only.
    tidy=build/tidy
    cmake -S . -B "$tidy" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORE_TEST_UNITY=OFF -DCORE_BENCH=ON >/dev/null
    if ! printf '%s\0' "${changed[@]}" |
         xargs -0 -P"$jobs" -n4 clang-tidy -p "$tidy" --quiet --warnings-as-errors='readability-identifier-naming' \
         >/tmp/style-tidy.$$ 2>&1; then
      grep -E 'warning:|error:' /tmp/style-tidy.$$ | sort -u
      echo "style: names break the naming rules of .clang-tidy (the lines above)" >&2
      status=1
    fi
    rm -f /tmp/style-tidy.$$
    echo "style: clang-tidy's naming rules over ${#changed[@]} changed sources"
  fi
fi
[ "$status" -eq 0 ] && echo "style: ${#sources[@]} sources keep the layout and the names"
exit "$status"
