#!/usr/bin/env bash
# The style checks over what the branch changed against its base (STYLE_BASE, default main):
# 1. the formatter (.clang-format) would change none of the changed lines;
# 2. no added line declares a constant in the kCamel form: constants and enumerators are
#    UPPER_CASE (.clang-tidy's naming rule).
# Exits 1, listing what it found, when either fails; does nothing without the base.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${STYLE_BASE:-main}
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  echo "style: no base \"$base\": skipped"
  exit 0
fi
since=$(git merge-base HEAD "$base")
mapfile -t files < <(git diff --name-only --diff-filter=AM "$since" -- '*.cpp' '*.h')
if [ "${#files[@]}" -eq 0 ]; then
  echo "style: no changed sources"
  exit 0
fi
status=0
layout=$(git clang-format --binary clang-format --diff "$since" -- "${files[@]}" 2>&1 || true)
if ! grep -qE "^(no modified files to format|clang-format did not modify any files)$" <<<"$layout"; then
  echo "$layout"
  echo "style: the formatter would change the lines above" >&2
  status=1
fi
named=$(git diff -U0 "$since" -- "${files[@]}" |
        grep -E '^\+[^+]' | grep -E '\bconst(expr)?\b[^=;(]*\bk[A-Z][A-Za-z0-9_]*\s*(=|\[|\{)' || true)
if [ -n "$named" ]; then
  echo "$named"
  echo "style: constants are named UPPER_CASE, not kCamel (the lines above)" >&2
  status=1
fi
[ "$status" -eq 0 ] && echo "style: ${#files[@]} changed sources keep the layout and the names"
exit "$status"
