#!/usr/bin/env bash
# Builds the release configuration and runs the demo level headless: the host loads the level's
# program cache, the terrain is generated (or loaded from the level's grid cache), the flora is
# placed and marked in the clip map, the material object generates its field, colours and radiosity
# (its picture written to out/radiosity.bmp), the world runs 200 frames drawn by the headless renderer (its
# last frame is written to snapshot.bmp) and the host ends; then the archive manager lists and
# unpacks the grid cache the level wrote.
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
# The level's parameters (the radiosity's settings), and the folder of the radiosity's picture.
cp data/demo/levels/level01/level.pd "$game/levels/level01/"
mkdir -p "$game/out"
cp -r data/demo/models "$game/"
ln -s ../bin "$game/bin"
cd "$game"
# The host's start-up lock and the settings store live in the user's folders; keep them here.
export XDG_RUNTIME_DIR="$PWD/run" XDG_CONFIG_HOME="$PWD/config"
mkdir -p run config
# The sound library mixes into a .wav file named by the setting "SoundSink" (empty: no output).
mkdir -p config/ferrum data
cp -r "$root/data/demo/sounds" data/sounds
printf '[SOFTWARE\\Ferrum]\n"SoundSink"="%s"\n' "$PWD/sound.wav" > config/ferrum/settings.reg

# The length of the sound the last run mixed into the sink.
sound() {
  if [ -f sound.wav ]; then
    # The sink is 16-bit stereo at 44.1 kHz after a 44-byte header: 176400 bytes a second.
    awk -v n=$(( $(stat -c %s sound.wav) - 44 )) 'BEGIN { printf "  sound: %.2f s mixed into sound.wav\n", n / 176400 }'
  else
    echo "  sound: no sound was mixed"
  fi
}

run() {
  echo "\$ bin/core \"$1\""
  local start status=0
  start=$(date +%s%N)
  bin/core "$1" </dev/null || status=$?
  echo "  (exit status $status, $(( ($(date +%s%N) - start) / 1000000 )) ms)"
  return $status
}

# The flora kinds log what they placed; the host writes log lines to the file CORE_LOG names.
flora() {
  awk '/plants placed/ { for (i = 2; i <= NF; i++) { if ($i == "plants") placed += $(i - 1); if ($i == "clip") marked += $(i - 1) } kinds++ }
       END { if (kinds) printf "  flora: %d plants of %d kinds placed, %d clip cells marked\n", placed, kinds, marked;
             else print "  flora: no placement was logged" }' "$1" 2>/dev/null || echo "  flora: no log"
}

echo "== 1. run the demo level: generate its 1024 x 1024 terrain, place its flora and run 200 frames (5 s, with sound)"
CORE_LOG="$PWD/run1.log" run "i_startmode:startmode, bin,-p:world.ca"
flora run1.log
echo "  ground: material field, colours and radiosity generated; radiosity picture in out/radiosity.bmp, $(stat -c %s out/radiosity.bmp 2>/dev/null || echo 0) bytes"
echo "  renderer: last frame in snapshot.bmp, $(stat -c %s snapshot.bmp) bytes"
sound
echo "== 2. run it again: the terrain and the material grids now come from the level's grid cache"
CORE_LOG="$PWD/run2.log" run "i_startmode:startmode, bin,-p:world.ca"
flora run2.log
sound
echo "== 3. list the grid cache the level wrote (the terrain's three grids and the material object's four)"
run "i_arcman:arcman, bin, -l -levels/level01/levpack.cd"
echo "== 4. unpack it"
run "i_arcman:arcman, bin, -e -levels/level01/levpack.cd - - -grids"
ls -l grids
echo "== 5. build the level with the batch builder: load, check, generate in a client host, save, pack"
cp "$root/data/demo/build.pd" .
run "i_batchbuild:batchbuild, bin, -b:build.pd" | grep -E '^(WORK: |Ok\.|Fail!|\$|  \()' || true
run "i_arcman:arcman, bin, -l -demo.pk1"
echo "build.txt: $(head -1 build.txt)"
echo "the demo ran in $root/$game"
