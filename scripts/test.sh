#!/usr/bin/env bash
# Builds the sanitizer configuration with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh tests
cmake --preset debug -DCORE_WERROR=ON >/dev/null
cmake --build --preset debug
# The desktop tests that play the game at its own pace run the release build's host (CI builds it
# first, in scripts/main.sh); without one they are skipped and say so.
export CORE_RELEASE_BIN_DIR="$PWD/build/release/bin"
ctest --preset debug -j "$(nproc)"
