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
cp data/demo/world.ca data/demo/env.pd data/demo/weapons.tbl "$game/"
# The target's armour picture ("<mesh>_armor"), which the texture manager finds in its folder.
cp data/demo/ze9_armor.bmp "$game/"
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
# The script-block library the script-block editor opens in this folder.
cp -r "$root/data/demo/data/scripts" data/scripts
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

# Runs the host on a command line and says how it ended and how long it took (in $took, ms).
took=0
run() {
  echo "\$ bin/core \"$1\""
  local start status=0
  start=$(date +%s%N)
  bin/core "$1" </dev/null || status=$?
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  echo "  (exit status $status, $took ms)"
  return $status
}

# Checks one thing the job must have done: "  ok: <what>" or "  FAILED: <what>"; a failed check
# makes the job end with status 1 after its last step.
failed=0
check() {
  local what="$1"
  shift
  if "$@"; then echo "  ok: $what"; else echo "  FAILED: $what"; failed=1; fi
}

# What the job writes, with its size.
wrote() {
  if [ -e "$1" ]; then echo "  wrote $1 ($(stat -c %s "$1") bytes)"; else echo "  did not write $1"; fi
}

cache=levels/level01/levpack.cd
size=$(awk -F'[ =;]+' '/map_size/ { print $3 }' env.pd)
sum() { if [ -f "$1" ]; then md5sum <"$1"; else echo none; fi; }

# The flora kinds log what they placed; the host writes log lines to the file CORE_LOG names.
flora() {
  awk '/plants placed/ { for (i = 2; i <= NF; i++) { if ($i == "plants") placed += $(i - 1); if ($i == "clip") marked += $(i - 1) } kinds++ }
       END { if (kinds) printf "  flora: %d plants of %d kinds placed, %d clip cells marked\n", placed, kinds, marked;
             else print "  flora: no placement was logged" }' "$1" 2>/dev/null || echo "  flora: no log"
}

# The player's tank: the AI executor's last report, where the tank is and how far it has come
# since it settled.
tank() {
  awk '/aiexecutor:tank: report: t=/ { line = $0 } END { if (line) { sub(/.*report: /, "", line); print "  tank: " line }
             else print "  tank: no report was logged" }' "$1" 2>/dev/null || echo "  tank: no log"
}

# The tank's and the target's fire: each executor's last fire report, the shots per weapon station
# and the fire activity.
fire() {
  awk '/fire report / { line = $0; sub(/.*fire report /, "", line); name = line; sub(/: t=.*/, "", name); last[name] = line }
       END { n = 0; for (k in last) { print "  fire: " last[k]; n++ } if (!n) print "  fire: no fire report was logged" }' "$1" 2>/dev/null ||
    echo "  fire: no log"
}

# The hits reported to the statistics service: those on the tanks (and how many killed one) and
# those on their soldiers (each kills him).
hits() {
  awk '/hit report:/ { if ($0 ~ / target i_ze9:/) { n++; if ($0 ~ /flags 0x[23][0-9A-F] /) kills++ } else if ($0 ~ / target /) men++ }
       END { printf "  hits: %d on the tanks reported to i_statistic (%d of them kills), %d on their soldiers\n", n, kills, men }' "$1" 2>/dev/null ||
    echo "  hits: no log"
}

# The chase camera: the executor logs the tank camera's eye once a second; the last one.
camera() {
  awk '/camera: eye at/ { line = $0 } END { if (line) { sub(/.*camera: /, "", line); print "  chase camera: " line }
             else print "  chase camera: no eye was logged" }' "$1" 2>/dev/null || echo "  chase camera: no log"
}

# The crews: each executor's last count of the soldiers it boarded (at 0.1 s) and of the crew
# the tank counts.
crews() {
  awk '/: crew of / { line = $0; sub(/.*: crew of /, "", line); name = line; sub(/: .*/, "", name); last[name] = line }
       END { n = 0; for (k in last) { print "  crew of " last[k]; n++ } if (!n) print "  crews: no crew was reported" }' "$1" 2>/dev/null | sort ||
    echo "  crews: no log"
}

# Whether each crewed tank counted its crew at its first recount (1 s) rather than stopping: its
# executor's report at 2 s gives the vehicle's crew count of 3.
counted() {
  awk '/: crew of i_ze9:/ { name = $0; sub(/.*: crew of /, "", name); sub(/: .*/, "", name);
                            if (++seen[name] == 2 && $0 ~ /counts 3,/) ok++ }
       END { exit ok == 2 ? 0 : 1 }' "$1" 2>/dev/null
}

# The tank's arrival at its firing point: the first report, after it has driven off, in which the
# tank answers that it has arrived.
arrival() {
  awk '/aiexecutor:tank: report: t=/ { t = $0; sub(/.*report: t=/, "", t); sub(/ s .*/, "", t);
                                         d = $0; sub(/ m from the start.*/, "", d); sub(/.*, /, "", d) }
       /aiexecutor:tank: report: heading/ { if (!done && d + 0 > 1 && $0 ~ /arrived 1/) { done = 1; at = t; dist = d } }
       END { if (done) printf "  arrival: the tank reached its firing point at t=%s s, %s m from where it stood\n", at, dist;
             else printf "  arrival: the tank has not reported its arrival (%s m from where it stood at t=%s s)\n", d, t }' "$1" 2>/dev/null ||
    echo "  arrival: no log"
}

# The target: its crew (its executor's last count), its integrity after its last hit, and whether
# a hit killed it.
target() {
  awk '/aiexecutor:target: crew of / { crew = $0; sub(/.*: crew of i_ze9:target: /, "", crew) }
       /i_ze9:target: hit:/ { hit = $0; sub(/.*hit: /, "", hit); n++; if (hit ~ /killed 1/) killed = 1 }
       END { if (crew == "") crew = "not reported";
             integrity = "untouched"; if (n) { integrity = hit; sub(/.*integrity /, "", integrity); sub(/ .*/, "", integrity) }
             printf "  target: crew %s; integrity %s after %d hits; %s\n", crew, integrity, n, killed ? "killed" : "not killed" }' "$1" 2>/dev/null ||
    echo "  target: no log"
}

echo "== 1. run the demo level: generate its ${size} x ${size} terrain, place its flora and run 200 frames (5 s, with sound)"
check "no grid cache before the first run" test ! -e "$cache"
CORE_LOG="$PWD/run1.log" run "i_startmode:startmode, bin,-p:world.ca"
first=$took
echo "  terrain: ${size} x ${size} cells generated (the whole run took $first ms); its three grids and the"
echo "    material object's four written to the grid cache $cache"
flora run1.log
crews run1.log
tank run1.log
arrival run1.log
fire run1.log
hits run1.log
target run1.log
camera run1.log
check "both tanks counted their crew of 3 at the first recount (none stopped)" counted run1.log
echo "  ground: material field, colours and radiosity generated"
wrote "$cache"
wrote out/radiosity.bmp
wrote snapshot.bmp
sound
check "the first run wrote the grid cache" test -s "$cache"
check "the renderer wrote its last frame" test -s snapshot.bmp
check "the radiosity picture was written" test -s out/radiosity.bmp
before=$(sum "$cache")
echo "== 2. run it again: the terrain and the material grids now come from the level's grid cache"
CORE_LOG="$PWD/run2.log" run "i_startmode:startmode, bin,-p:world.ca"
echo "  terrain: ${size} x ${size} cells loaded from the grid cache $cache (the whole run took $took ms,"
echo "    $(( first - took )) ms less than generating)"
flora run2.log
sound
check "the second run left the grid cache as it was" test "$(sum "$cache")" = "$before"
echo "== 3. list the grid cache the level wrote (the terrain's three grids and the material object's four)"
echo "  (the archive manager ends with \"Press any key to exit.\"; its input here is /dev/null, so it does not wait)"
run "i_arcman:arcman, bin, -l -$cache" || failed=1
echo "== 4. unpack it"
run "i_arcman:arcman, bin, -e -$cache - - -grids" || failed=1
ls -l grids
check "seven grids were unpacked into grids/" test "$(find grids -name '*.exr' | wc -l)" -eq 7
echo "== 5. build the level with the batch builder: load, check, generate in a client host, save, pack"
cp "$root/data/demo/build.pd" .
run "i_batchbuild:batchbuild, bin, -b:build.pd" | grep -E '^(WORK: |Ok\.|Fail!|\$|  \()' || true
run "i_arcman:arcman, bin, -l -demo.pk1" || failed=1
check "the batch builder packed the level into demo.pk1" test -s demo.pk1
echo "build.txt: $(head -1 build.txt)"
echo "the demo ran in $root/$game"
if [ "$failed" -ne 0 ]; then
  echo "the main job FAILED: see the lines marked FAILED above"
  exit 1
fi
echo "the main job did everything it should"
