#!/usr/bin/env bash
# Builds the release configuration and runs the system's main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
echo "built: $(ls build/release/bin)"
