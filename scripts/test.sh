#!/usr/bin/env bash
# Builds the sanitizer configuration with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh tests
cmake --preset debug -DCORE_WERROR=ON >/dev/null
cmake --build --preset debug
ctest --preset debug -j "$(nproc)"
