#!/usr/bin/env bash
# Builds the release configuration and runs the demo level headless: the host loads the level's
# program cache, the terrain is generated (or loaded from the level's grid cache), the world runs
# 200 frames and the host ends; then the archive manager lists and unpacks the grid cache the
# level wrote.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
root=$(pwd)
game=build/release/demo
rm -rf "$game"
mkdir -p "$game/levels/level01"
cp data/demo/world.ca data/demo/env.pd "$game/"
ln -s ../bin "$game/bin"
cd "$game"
# The host's start-up lock and the settings store live in the user's folders; keep them here.
export XDG_RUNTIME_DIR="$PWD/run" XDG_CONFIG_HOME="$PWD/config"
mkdir -p run config

run() {
  echo "\$ bin/core \"$1\""
  local start status=0
  start=$(date +%s%N)
  bin/core "$1" </dev/null || status=$?
  echo "  (exit status $status, $(( ($(date +%s%N) - start) / 1000000 )) ms)"
  return $status
}

echo "== 1. run the demo level: generate its 1024 x 1024 terrain and run 200 frames"
run "i_startmode:startmode, bin,-p:world.ca"
echo "== 2. run it again: the terrain now comes from the level's grid cache"
run "i_startmode:startmode, bin,-p:world.ca"
echo "== 3. list the grid cache the level wrote"
run "i_arcman:arcman, bin, -l -levels/level01/levpack.cd"
echo "== 4. unpack it"
run "i_arcman:arcman, bin, -e -levels/level01/levpack.cd - - -grids"
ls -l grids
echo "build.txt: $(head -1 build.txt)"
echo "the demo ran in $root/$game"
