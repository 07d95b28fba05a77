#!/usr/bin/env bash
# Builds the release configuration and runs the demo level headless: the host loads the level's
# program cache, the terrain is generated (or loaded from the level's grid cache), the flora is
# placed and marked in the clip map, the material object generates its field, colours and radiosity
# (its picture written to out/radiosity.bmp), the world runs the battle of seven vehicles and a helicopter for 2400 frames
# (60 s of game time, not paced by the clock) drawn by the headless renderer (its last frame is
# written to snapshot.bmp, every 80th to out/frame_NNNNN.bmp) and the host ends; the second run
# pauses under the in-game menu with a scripted user; then the archive manager lists and unpacks
# the grid cache the level wrote; the batch builder builds and packs the level; the missions editor
# runs headless from its own program cache; the encyclopedia world pictures two units; a scripted
# user opens the statistics page from the pause menu and goes back; the intro movie plays until a
# key starts the menu's host; the buildings editor shows a building handed over to it; the hardware
# report is written; the free camera flies on F9 and the viewer world records a video; two menus
# play a network game over the loopback, each starting a host on the net cache it was given; the
# mission made in the missions editor runs.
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
# The vehicles' armour pictures ("<mesh>_armor"), which the texture manager finds in its folder, and
# the in-game menu's pictures: its sprite atlas, the cursor, the test screen's background.
cp data/demo/*_armor.bmp data/demo/ingamemenu.bmp data/demo/cursor_0.bmp data/demo/back0.bmp data/demo/stat_back.bmp "$game/"
# The level's parameters (the radiosity's settings), and the folder of the radiosity's picture.
cp data/demo/levels/level01/level.pd "$game/levels/level01/"
mkdir -p "$game/out"
cp -r data/demo/models "$game/"
# The buildings' files, blocks of the models folder's blocks mesh.
mkdir -p "$game/data"
cp -r data/demo/data/buildings "$game/data/buildings"
ln -s ../bin "$game/bin"
cd "$game"
# The host's start-up lock and the settings store live in the user's folders; keep them here.
export XDG_RUNTIME_DIR="$PWD/run" XDG_CONFIG_HOME="$PWD/config"
# The job checks what unpaced headless runs write: no game window, even on a desktop.
export CORE_HEADLESS=1
# The runtime folder is the user's alone (0700), as the desktop's libraries require.
mkdir -p config
mkdir -p run && chmod 700 run
# The sound library mixes into a .wav file named by the setting "SoundSink" (empty: no output).
mkdir -p config/ferrum data
cp -r "$root/data/demo/sounds" data/sounds
# The in-game menu's layout and the texts, in the data folder.
cp "$root/data/demo/data/endmenu.pd" "$root/data/demo/data/stat.pd" "$root/data/demo/data/texts.txt" data/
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

# What a picture of the world shows (scripts/picture.awk): the sky (the terrain effect's sky
# colour), the ground, and with a log, the vehicle the log places in the picture's frame.
picture() {
  local file="$1" log="${2:-}" box=""
  [ -s "$file" ] || { echo "  $file: no picture"; return 1; }
  local w h
  w=$(od -An -tu4 -j18 -N4 "$file" | tr -d ' ')
  h=$(od -An -tu4 -j22 -N4 "$file" | tr -d ' ')
  if [ -n "$log" ]; then
    local frame=$((10#$(basename "$file" .bmp | sed 's/frame_//')))
    box=$(awk -v f="frame $frame:" 'index($0, f) && / on pixels / { sub(/.* on pixels /, ""); gsub(/\.\./, " "); sub(/ x /, " ");
                                   if ($2 - $1 >= 2 && $4 - $3 >= 2) { print; exit } }' "$log")
    [ -n "$box" ] || { echo "  $file: no vehicle was logged in its frame"; return 1; }
  fi
  set -- $box
  local result status=0
  result=$(od -An -v -tu1 -j54 "$file" |
    awk -v w="$w" -v h="$h" -v sky=$((0x9DBBD6)) -v x0="${1:-}" -v x1="${2:-}" -v y0="${3:-}" -v y1="${4:-}" \
      -f "$root/scripts/picture.awk") || status=$?
  echo "  $file: $result"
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

# What an editor's view shows (scripts/views.awk): its text, as the pixels of a box that differ
# between its picture and the one taken with the text turned off; its unit symbols, as
# the pixels of each kind's own colours of the symbol texture.
bmpsize() { echo "$(od -An -tu4 -j18 -N4 "$1" | tr -d ' ') $(od -An -tu4 -j22 -N4 "$1" | tr -d ' ')"; }
viewtext() {
  [ -s "$1" ] && [ -s "$2" ] || { echo "  $1: no picture"; return 1; }
  local size result status=0
  size=($(bmpsize "$1"))
  result=$(awk -v mode=text -v w="${size[0]}" -v h="${size[1]}" -v x0="$3" -v y0="$4" -v x1="$5" -v y1="$6" -v least=300 \
    -f "$root/scripts/views.awk" <(od -An -v -tu1 -j54 "$1") <(od -An -v -tu1 -j54 "$2")) || status=$?
  echo "  $1: $result"
  return $status
}
viewsymbols() {
  [ -s "$1" ] && [ -s "$2" ] || { echo "  $2: no picture"; return 1; }
  local atlas picture result status=0
  atlas=($(bmpsize "$1"))
  picture=($(bmpsize "$2"))
  result=$(awk -v mode=symbols -v sw="${atlas[0]}" -v sh="${atlas[1]}" -v w="${picture[0]}" -v h="${picture[1]}" -v least=6 \
    -f "$root/scripts/views.awk" <(od -An -v -tu1 -j54 "$1") <(od -An -v -tu1 -j54 "$2")) || status=$?
  echo "  $2: $result"
  return $status
}
# The files of the speech folder (the crew's phrases, as scripts/make_sounds.py names them).
speech_files='/^(Comm_|comm_|GotYou|TargetHit|Driver_|WeAreBurning|azimuth_|range_|target_|gun_targeting|Selector|TPURadio)/'
# What the crew said in a run: the crew and player messages the units sent (by id) and the phrases
# the sound library spoke, from every world of the log (each logs its "played:" line when it closes).
crew_said() {
  local messages phrases
  messages=$(grep -ho 'message: 2 [0-9]*' "$1" | awk '
    { if (!($3 in n)) order[++k] = $3; n[$3]++ } END { for (i = 1; i <= k; i++) { printf "%s%d x%d", sep, order[i], n[order[i]]; sep = ", " } }')
  phrases=$(grep -ho 'played: .*' "$1" | sed 's/^played: //' | tr ',' '\n' | awk '
    NF == 2 && $1 ~ '"$speech_files"' { n[$1] += $2 } END { for (f in n) { printf "%s%s %d", sep, f, n[f]; sep = ", " } }')
  echo "  the crew's messages (id x times): ${messages:-none}; phrases spoken: ${phrases:-none}"
}
# What a run made heard: the audio manager logs, when the world closes, how many voices each sound
# file started; the files are told by kind (the names scripts/make_sounds.py gives them).
heard_kinds() {
  grep -hom1 'played: .*' "$1" | sed 's/^played: //' | tr ',' '\n' | awk '
    NF == 2 { f = $1; k = "other"
              if (f ~ '"$speech_files"') k = "crew speech"
              else if (f ~ /^(Dis|Careng|Turbine|Chopper|Eng|Track|move_tank|Transm)/) k = "engines and tracks"
              else if (f ~ /_fire|_load/) k = "guns"
              else if (f ~ /^(Shell|Bullet|Crash|Metal|ExplTech|Proj)/) k = "impacts"
              else if (f ~ /^(Move|Fight|Win|Failed|Briefing|Menu)/) k = "music"
              else if (f ~ /^(Person|Die)/) k = "soldiers"
              else if (f ~ /^(AdjCan|Rot|Antifire|GPO|Carbeep)/) k = "turrets, sights, extinguishers and horns"
              files[k] = files[k] " " f; voices[k] += $2 }
    END { for (k in files) printf "%s:%s (%d voices)\n", k, files[k], voices[k] }' | sort
}
heard() {
  if grep -q 'played: ' "$1"; then
    heard_kinds "$1" | sed 's/^/  heard: /'
  else
    echo "  heard: nothing"
  fi
}
# True when the run's mix held engines, guns and impacts beside the music.
heard_battle() {
  local kinds
  kinds=$(heard_kinds "$1" | cut -d: -f1 | tr '\n' '|')
  for k in "engines and tracks" guns impacts music; do
    case "|$kinds" in *"|$k|"*) ;; *) return 1 ;; esac
  done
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

# The buildings service logs what it loaded and each building's lost blocks.
buildings() {
  awk '/buildings: [0-9]+ buildings, [0-9]+ blocks/ { line = $0; sub(/.*buildings: /, "", line) }
       / lost [0-9]+ blocks/ { for (i = 1; i <= NF; i++) if ($i == "lost") lost += $(i + 1) }
       END { if (line) printf "  buildings: %s loaded, %d blocks lost in the run\n", line, lost;
             else print "  buildings: nothing was loaded" }' "$1" 2>/dev/null || echo "  buildings: no log"
}

# The CPU time of the world's frames: the window logs their mean and worst at the end of a run.
frames() {
  awk '/window: [0-9]+ frames of/ { line = $0; sub(/.*window: /, "", line) } END { if (line) print "  frames: " line;
             else print "  frames: no frame time was logged" }' "$1" 2>/dev/null || echo "  frames: no log"
}

# The battle: per vehicle, from its executor's reports (side, whether it lives, how far it has come,
# its crew and strength), its last fire report (shots per station) and its own hit lines; then
# what each side lost. The vehicles of the recipe and those ordered to move are named here.
vehicles="i_ze9:tank i_t55:t55 i_t34:target i_mtlb:mtlb i_brdm:brdm i_iveco:iveco i_2a45m:gun"
movers="i_ze9:tank i_t55:t55 i_brdm:brdm"
battle() {
  awk -v vehicles="$vehicles" -v movers="$movers" '
    function exe(line) { match(line, /i_aiexecutor:[^: ]*/); return substr(line, RSTART, RLENGTH) }
    /i_aiexecutor:[^ ]*: crew of / { e = exe($0); v = $0; sub(/.*: crew of /, "", v); sub(/: [0-9]+ boarded.*/, "", v); veh[e] = v
      b = $0; sub(/.*: crew of [^ ]*: /, "", b); sub(/ boarded.*/, "", b); boarded[v] = b
      a = $0; sub(/.* boarded, /, "", a); sub(/ alive.*/, "", a); alive[v] = a
      x = $0; sub(/.*strength /, "", x); strength[v] = x }
    /i_aiexecutor:[^ ]*: report: t=/ { e = exe($0); t = $0; sub(/.*report: t=/, "", t); sub(/ s .*/, "", t)
      d = $0; sub(/ m from the start.*/, "", d); sub(/.*, /, "", d); moved[e] = d
      s = $0; sub(/.*, side /, "", s); sub(/,.*/, "", s); side[e] = s
      l = $0; sub(/.*, lives /, "", l); if (l + 0 == 0 && !(e in killed)) killed[e] = t; end = t }
    /fire report [^ ]*: t=/ { v = $0; sub(/.*fire report /, "", v); sub(/: t=.*/, "", v)
      s = $0; sub(/.*shots per station /, "", s); sub(/,.*/, "", s); shots[v] = s }
    /: hit: kind / { v = $0; sub(/: hit: kind.*/, "", v); sub(/.* /, "", v); hits[v]++ }
    END {
      n = split(vehicles, list, " "); nm = split(movers, mv, " "); for (i = 1; i <= nm; i++) mover[mv[i]] = 1
      for (e in veh) ex[veh[e]] = e
      soldiers = 0; for (v in boarded) soldiers += boarded[v]
      printf "battle: %d s, %d vehicles and %d soldiers on two sides\n", end + 0.5, n, soldiers
      bad = 0
      for (i = 1; i <= n; i++) {
        v = list[i]
        if (!(v in ex)) { printf "  %s: no report\n", v; bad = 1; continue }
        e = ex[v]; sd = side[e]; count[sd]++
        if (e in killed) lost[sd]++
        split(shots[v], per, "/"); fired = 0; for (k in per) fired += per[k]; if (fired > 0) fire[sd] = 1
        printf "  %s (side %s): moved %s m, shots %s, %d hits taken, strength %s, crew %s of %s alive%s\n", v, sd,
               moved[e], shots[v] == "" ? "none" : shots[v], hits[v], strength[v], alive[v], boarded[v],
               (e in killed) ? ", killed at " killed[e] " s" : ""
        if (v in mover && moved[e] + 0 < 2) { printf "  %s was ordered to move and moved %s m\n", v, moved[e]; bad = 1 }
      }
      printf "side 1 lost %d of %d vehicles, side 2 lost %d of %d\n", lost[1], count[1], lost[2], count[2]
      for (sd = 1; sd <= 2; sd++) if (!fire[sd]) { printf "  no vehicle of side %d fired\n", sd; bad = 1 }
      exit bad
    }' "$1"
}

# The helicopter of side 1: how high it climbed above where it stood, from its executor's
# reported heights (FAILED below 10 m), and the rockets its two pods (stations 6 and 7) fired.
helicopter() {
  awk '/i_aiexecutor:mi8: report: t=/ { y = $0; sub(/.* at \([^,]*, /, "", y); sub(/,.*/, "", y)
         if (!n++) { first = y + 0; top = first } if (y + 0 > top) top = y + 0 }
       /fire report i_mi8:mi8: / { s = $0; sub(/.*shots per station /, "", s); sub(/,.*/, "", s); split(s, per, "/")
         rockets = per[7] + per[8] }
       END { if (!n) { print "  i_mi8:mi8: no report"; exit 1 }
             printf "  i_mi8:mi8 (side 1): climbed %.1f m, fired %d rockets\n", top - first, rockets; exit top - first < 10 }' "$1"
}

# Whether any vehicle was killed by the end of the battle: an executor reported it dead.
killed() {
  grep -qE 'i_aiexecutor:[^ ]*: report: t=.*, lives 0' "$1"
}

# The hits reported to the statistics service: those on the vehicles (and how many killed one) and
# those on their soldiers (each kills him).
hits() {
  awk -v vehicles="$vehicles" '
    BEGIN { n = split(vehicles, list, " "); for (i = 1; i <= n; i++) vehicle[list[i]] = 1 }
    /hit report:/ { t = $0; sub(/.* target /, "", t); if (t in vehicle) { n_hits++; if ($0 ~ /flags 0x[23][0-9A-F] /) kills++ } else if (t != "-") men++ }
    END { printf "  hits: %d on the vehicles reported to i_statistic (%d of them kills), %d on their soldiers\n", n_hits, kills, men }' "$1" 2>/dev/null ||
    echo "  hits: no log"
}

# Whether each crewed vehicle counted its crew at its first recount (1 s) rather than stopping: its
# executor's report at 2 s gives the vehicle's crew count of 3.
counted() {
  awk -v vehicles="$vehicles" '
    /: crew of / { e = $0; match(e, /i_aiexecutor:[^: ]*/); e = substr(e, RSTART, RLENGTH); if (++seen[e] == 2 && $0 ~ /counts 3,/) ok++ }
    END { exit ok == split(vehicles, list, " ") ? 0 : 1 }' "$1" 2>/dev/null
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
  echo "    (a vehicle counts the live soldiers in its four crew places, seats 0 to 3; the anti-aircraft"
  echo "    gunner boards seat 4, so 4 boarded count 3)"
}

echo "== 1. run the demo level: generate its ${size} x ${size} terrain, place its flora and run the battle (2400 frames, 60 s of game time, with sound)"
check "no grid cache before the first run" test ! -e "$cache"
CORE_LOG="$PWD/run1.log" run "i_startmode:startmode, bin,-p:world.ca"
first=$took
echo "  terrain: ${size} x ${size} cells generated (the whole run took $first ms); its three grids and the"
echo "    material object's five written to the grid cache $cache"
flora run1.log
buildings run1.log
frames run1.log
crews run1.log
hits run1.log
camera run1.log
echo "  overlays: $(grep -hom1 'control points: .*' run1.log || echo 'no control points'); $(grep -hom1 'tactical zones: [0-9]*' run1.log || echo 'no zones')"
check "the checkpoint overlay had its control points and the tactical overlay its 4 zones" grep -q 'tactical zones: 4' run1.log
check "every crewed vehicle counted its crew of 3 at the first recount (none stopped)" counted run1.log
check "every vehicle of the battle reported, both sides fired and each vehicle ordered to move moved 2 m or more" battle run1.log
check "the helicopter lifted off and climbed 10 m or more" helicopter run1.log
check "a vehicle was killed by the end of the battle" killed run1.log
echo "  ground: material field, colours and radiosity generated"
wrote "$cache"
wrote out/radiosity.bmp
wrote out/heights.bmp
wrote out/materials.bmp
wrote snapshot.bmp
echo "  frame pictures, one every 2 s: $(ls out/frame_*.bmp 2>/dev/null | tr '\n' ' ')"
sound
heard run1.log
check "the battle's mix holds engines, guns and impacts beside the music" heard_battle run1.log
# Headless, the mix follows the game's clock: the 60 s battle (and the generation before it, which
# takes no game time) is 60 s of sound, however long the machine took; only the loading of the
# world before the window runs passes by the wall clock.
check "sound.wav holds the battle's 60 s of game time (and at most 6 s of loading), not the run's wall time" \
  awk -v n=$(( $(stat -c %s sound.wav 2>/dev/null || echo 0) - 44 )) 'BEGIN { s = n / 176400; exit !(s > 59.9 && s < 66) }'
# Every later run mixes into the same sink: the battle's mix is set aside here and is the job's
# sound.wav again at its end.
battle_sound=$(sum sound.wav)
[ -f sound.wav ] && cp sound.wav battle.wav
check "the first run wrote the grid cache" test -s "$cache"
check "the renderer wrote its last frame" test -s snapshot.bmp
check "the radiosity picture was written" test -s out/radiosity.bmp
check "the height and colour pictures of the ground were written" test -s out/heights.bmp -a -s out/materials.bmp
check "the snapshot shows the sky and the ground" picture snapshot.bmp
last_picture=$(ls out/frame_*.bmp 2>/dev/null | tail -1)
check "the last frame picture shows a vehicle apart from the ground about it" picture "${last_picture:-out/none.bmp}" run1.log
before=$(sum "$cache")
# The pause: when the physics was held and released (the window's time), and the tank's distance
# from its start at its executor's reports (the executor's clock stands while the physics is held).
pause() {
  awk '/physics held at/ && !held { held = $0; sub(/.*held at /, "", held) }
       /physics released at/ && !released { released = $0; sub(/.*released at /, "", released) }
       /mission end: / { ending = $0; sub(/.*mission end: /, "", ending) }
       /aiexecutor:tank: report: t=/ { t = $0; sub(/.*report: t=/, "", t); sub(/ s .*/, "", t);
                                        d = $0; sub(/ m from the start.*/, "", d); sub(/.*, /, "", d);
                                        if (t + 0 <= 4) line = line sprintf(" %s m (t=%s s)", d, t) }
       END { printf "  pause: physics held at %s, released at %s (window time)\n", held ? held : "never", released ? released : "never";
             printf "  tank: from its start at its first reports:%s\n", line;
             printf "  mission end: %s\n", ending ? ending : "not reached" }' "$1" 2>/dev/null || echo "  pause: no log"
}
# Whether the tank moved before the pause, did not move while the physics was held (its
# executor's clock stood: its report of 2 s is its last before the pause, at the window's 2 s)
# and moved after it: its distances at its reports of 1, 2 and 3 s grow.
still() {
  awk '/physics held at/ { held = 1 } /physics released at/ { released = 1 }
       /aiexecutor:tank: report: t=/ { t = $0; sub(/.*report: t=/, "", t); sub(/ s .*/, "", t);
                                        d = $0; sub(/ m from the start.*/, "", d); sub(/.*, /, "", d); at[t + 0] = d + 0 }
       END { exit held && released && (2 in at) && (3 in at) && at[1] < at[2] && at[2] < at[3] ? 0 : 1 }' "$1" 2>/dev/null
}

echo "== 2. run it again with a scripted user: Esc at 2 s pauses (a picture of the pause page), Esc at 3 s"
echo "   resumes; the terrain and the material grids now come from the level's grid cache"
cat > pause.script <<'SCRIPT'
[world.ca]
wait 80
key 27
wait 4
picture out/pause.bmp
wait 36
key 27
SCRIPT
rm -f out/pause.bmp
CORE_USER_SCRIPT="$PWD/pause.script" CORE_LOG="$PWD/run2.log" run "i_startmode:startmode, bin,-p:world.ca"
echo "  terrain: ${size} x ${size} cells loaded from the grid cache $cache (the whole run took $took ms,"
echo "    $(( first - took )) ms less than generating)"
flora run2.log
pause run2.log
sound
wrote out/pause.bmp
wrote snapshot.bmp
check "the second run left the grid cache as it was" test "$(sum "$cache")" = "$before"
check "the pause page showed (its picture was written)" test -s out/pause.bmp
check "the tank moved before the pause, stood still while paused and moved after it" still run2.log
check "the run ended on the defeat or win page" grep -qE 'mission end: (win|defeat)' run2.log
echo "== 3. list the grid cache the level wrote (the terrain's three grids and the material object's five)"
echo "  (the archive manager ends with \"Press any key to exit.\"; its input here is /dev/null, so it does not wait)"
run "i_arcman:arcman, bin, -l -$cache" || failed=1
echo "== 4. unpack it"
run "i_arcman:arcman, bin, -e -$cache - - -grids" || failed=1
ls -l grids
check "eight grids were unpacked into grids/" test "$(find grids -name '*.exr' | wc -l)" -eq 8
echo "== 5. build the level with the batch builder: load, check, generate in a client host, save, pack"
cp "$root/data/demo/build.pd" .
run "i_batchbuild:batchbuild, bin, -b:build.pd" | grep -E '^(WORK: |Ok\.|Fail!|\$|  \()' || true
run "i_arcman:arcman, bin, -l -demo.pk1" || failed=1
check "the batch builder packed the level into demo.pk1" test -s demo.pk1
echo "== 6. run the missions editor from its own program cache: the window's 100 frames, headless"
echo "  (it reopens the demo level as its last mission and shows the radiosity's picture as its map)"
mkdir -p cache
cp "$root/data/demo/cache/missionseditor.ca" cache/
printf '[SOFTWARE\\Ferrum\\MissionsEditor]\n"Last cache"="world.ca"\n"Last map image"="out/radiosity.bmp"\n' \
  >> config/ferrum/settings.reg
# The map's symbols (the symbol texture "me"); a scripted user turns the text off (T) for a
# picture of the map alone and on again, so that the last frame shows both.
cp "$root/data/demo/me.bmp" .
printf '%s\n' '[cache/missionseditor.ca]' 'wait 40' 'key 84' 'wait 3' 'picture out/missionseditor_plain.bmp' 'key 84' \
  > editor.script
rm -f out/missionseditor.bmp out/missionseditor_plain.bmp
CORE_USER_SCRIPT="$PWD/editor.script" CORE_LOG="$PWD/editor.log" run "i_startmode:startmode, bin,-p:cache/missionseditor.ca" ||
  failed=1
grep -h "loaded world.ca" editor.log | sed 's/^/  /' || true
wrote out/missionseditor.bmp
wrote out/missionseditor_plain.bmp
check "the editor loaded the demo level as its mission" grep -q "loaded world.ca" editor.log
check "the editor's renderer framed it and wrote its last frame" test -s out/missionseditor.bmp
check "the map view's status text shows (help, scale, grid step, coordinates from pixel 50, 30)" \
  viewtext out/missionseditor.bmp out/missionseditor_plain.bmp 50 30 370 94
check "the map tells two kinds of unit apart by their symbols" viewsymbols me.bmp out/missionseditor.bmp
echo "== 7. the encyclopedia world: the screen takes the input, I shows the first unit's texts (a"
echo "   picture), N the next unit's (a picture)"
cp "$root/data/demo/cache/encycla.ca" cache/
cat > encyc.script <<'SCRIPT'
[encycla.ca]
wait 40
key 73
wait 4
picture out/encyc_1.bmp
key 78
wait 4
picture out/encyc_2.bmp
close
SCRIPT
rm -f out/encyc_1.bmp out/encyc_2.bmp
CORE_USER_SCRIPT="$PWD/encyc.script" CORE_LOG="$PWD/run7.log" run "i_startmode:startmode, bin,-p:cache/encycla.ca" || failed=1
wrote out/encyc_1.bmp
wrote out/encyc_2.bmp
check "the screen ran \"next\"" grep -q 'ui_next()' run7.log
check "the encyclopedia showed two different units" sh -c 'test -s out/encyc_1.bmp && test -s out/encyc_2.bmp && ! cmp -s out/encyc_1.bmp out/encyc_2.bmp'
echo "== 8. the statistics page from the pause menu: Esc pauses, a click on \"Statistics\" opens the"
echo "   statistics screen (a picture), Esc there goes back to the pause page (a picture)"
cat > stat.script <<'SCRIPT'
[world.ca]
wait 80
key 27
wait 25
move 512 538
wait 2
down left
wait 2
up left
wait 30
picture out/stat.bmp
key 27
wait 4
picture out/stat_exit.bmp
close
SCRIPT
rm -f out/stat.bmp out/stat_exit.bmp
CORE_USER_SCRIPT="$PWD/stat.script" CORE_LOG="$PWD/run8.log" run "i_startmode:startmode, bin,-p:world.ca" || failed=1
wrote out/stat.bmp
wrote out/stat_exit.bmp
check "the pause page's \"Statistics\" opened the statistics screen" grep -q 'ui_stat()' run8.log
check "its Esc went back to the pause page" grep -q 'i_encyceff:encyceff: ui_exit()' run8.log
check "the statistics page and the pause page differ" sh -c 'test -s out/stat.bmp && test -s out/stat_exit.bmp && ! cmp -s out/stat.bmp out/stat_exit.bmp'
echo "== 9. play the intro movie (64 x 48, 1 s, MPEG-4 in AVI, with a tone) in a full-screen window; a key at"
echo "   frame 5 ends it and starts a host on the menu's cache"
mkdir -p data/video
cp "$root/data/demo/cache/intro.ca" cache/
cp "$root/data/demo/data/video/intro.avi" data/video/
# The menu host the movie starts finds the menu's cache and closes at once (its own run is step 10).
cp "$root/data/demo/cache/menu.ca" cache/
printf '%s\n' '[intro.ca]' 'wait 5' 'key 32' '[cache\menu.ca]' 'wait 2' 'close' > intro.script
# The movie's tone goes to the same sink as the battle's music: it is kept as intro.wav.
rm -f sound.wav
CORE_USER_SCRIPT="$PWD/intro.script" CORE_LOG="$PWD/intro.log" run "i_startmode:startmode, bin,-p:cache\\intro.ca" || failed=1
sound
[ -f sound.wav ] && mv sound.wav intro.wav
started=$(grep -m1 -o 'i_startmode:startmode, bin,-p:[^ ]*' intro.log 2>/dev/null || true)
echo "  movie: $(grep -m1 -o 'WM_KEYDOWN\|EC_COMPLETE' intro.log 2>/dev/null || echo 'no ending') ended it"
echo "  menu host started: ${started:-none}"
check "the key ended the movie and the menu's host was started" grep -q ' before shellexecute()' intro.log
echo "== 10. run the main menu with a scripted user: Users, a new user \"Alice\", Start, the career's level, Start;"
echo "   the menu starts a host on cache/level01.ca (the demo level), where the scripted user pauses and closes it"
cp "$root/data/demo/cache/menu.ca" cache/
cp world.ca cache/level01.ca
cp "$root"/data/demo/menu_*.bmp "$root"/data/demo/cursor_1.bmp "$root"/data/demo/cursor_2.bmp .
cp "$root/data/demo/levels/level01/brief.bmp" levels/level01/
cp "$root/data/demo/data/miss_desc.pd" "$root/data/demo/data/career.txt" "$root/data/demo/data/user_temp.pd" "$root/data/demo/data/defs.pd" "$root/data/demo/data/vars.pd" data/
rm -rf users out/menu_*.bmp
cat > menu.script <<'SCRIPT'
[cache\menu.ca]
wait 3
picture out/menu_main.bmp
move 600 205
down left
wait 1
up left
wait 2
picture out/menu_users.bmp
move 600 477
down left
wait 1
up left
wait 2
keydown 16
key 65
wait 1
keyup 16
key 76
key 73
key 67
key 69
key 13
wait 2
picture out/menu_alice.bmp
move 600 440
down left
wait 1
up left
wait 2
picture out/menu_career.bmp
move 475 124
down left
wait 1
up left
wait 2
move 500 552
down left
wait 1
up left
wait 20
[cache\level01.ca]
wait 40
key 27
wait 4
picture out/menu_level_pause.bmp
close
SCRIPT
CORE_USER_SCRIPT="$PWD/menu.script" CORE_LOG="$PWD/menu.log" run 'i_startmode:startmode, bin,-p:cache\menu.ca' || failed=1
# The level's host was started by the menu and waits for the start-up lock the menu held: wait
# until it has taken its picture and given the lock back (at most 3 minutes).
for _ in $(seq 180); do
  [ -s out/menu_level_pause.bmp ] && flock -n run/MAM2_RSAJ_HULA true 2>/dev/null && break
  sleep 1
done
echo "  worlds run: cache\\menu.ca, then $(grep -o 'i_startmode:startmode, bin, -p:[^ ]*' menu.log | sed 's/.*-p://' | head -1)"
for f in out/menu_main.bmp out/menu_users.bmp out/menu_alice.bmp out/menu_career.bmp out/menu_level_pause.bmp; do wrote "$f"; done
check "the menu made the user Alice" grep -q 'Alice' data/user_.pd
check "the menu started the level's host on cache\\level01.ca" grep -q 'bin, -p:cache\\level01.ca' menu.log
check "the level's host ran under the scripted user (its pause picture was written)" test -s out/menu_level_pause.bmp
echo "== 11. the buildings editor from its own program cache: the missions editor's hand-over of a demo"
echo "   building (its path and a quarter turn in this run's settings store), the window's 200 frames, headless"
cp "$root/data/demo/cache/buildingseditor.ca" cache/
cp "$root"/data/demo/blocks[0-4].bmp "$root/data/demo/detail.bmp" "$root/data/demo/mapobjs_0.bmp" .
# The hand-over replaces the key the missions editor emptied when it closed.
awk '/^\[/ { skip = ($0 == "[SOFTWARE\\Ferrum\\BuildingsEditor]") } !skip' config/ferrum/settings.reg > settings.tmp
mv settings.tmp config/ferrum/settings.reg
printf '[SOFTWARE\\Ferrum\\BuildingsEditor]\n"Building"="data/buildings/box01.bld"\n"Rotation angle Y"="1.57"\n' \
  >> config/ferrum/settings.reg
# A scripted user turns the text off (T) for a picture of the building alone and on again.
printf '%s\n' '[cache/buildingseditor.ca]' 'wait 40' 'key 84' 'wait 3' 'picture out/buildingseditor_plain.bmp' 'key 84' \
  > builder.script
rm -f out/buildingseditor.bmp out/buildingseditor_plain.bmp
CORE_USER_SCRIPT="$PWD/builder.script" run "i_startmode:startmode, bin,-p:cache/buildingseditor.ca" || failed=1
if [ -s out/buildingseditor.bmp ]; then
  echo "  picture: $(od -An -tu4 -j18 -N4 out/buildingseditor.bmp | tr -d ' ') x $(od -An -tu4 -j22 -N4 out/buildingseditor.bmp | tr -d ' ') pixels"
fi
wrote out/buildingseditor.bmp
wrote out/buildingseditor_plain.bmp
check "the building view's text shows (title, help key, fill mode, camera from pixel 10, 10)" \
  viewtext out/buildingseditor.bmp out/buildingseditor_plain.bmp 10 10 250 106
handed=$(grep -A20 -F '[SOFTWARE\Ferrum\BuildingsEditor]' config/ferrum/settings.reg | grep -m1 '^"Building"=' || true)
echo "  hand-over after the run: ${handed:-none}"
check "the editor's renderer framed the building and wrote its last frame" test -s out/buildingseditor.bmp
check "the editor consumed the hand-over (\"Building\" is empty again)" test "$handed" = '"Building"=""'
echo "== 12. write the hardware report (cache/autodetect.ca): what this machine lacks for the game"
cp "$root/data/demo/cache/autodetect.ca" cache/
rm -f autodetect.txt
run 'i_startmode:startmode, bin,-p:cache\autodetect.ca' || failed=1
tr -d '\r' < autodetect.txt 2>/dev/null | grep -E '^(ERROR|WARNING|INFO): |^Operating system |^CPU clock rate ' | sed 's/^/  /'
wrote autodetect.txt
check "the hardware report was written" grep -q '^INFO: 2' autodetect.txt
echo "== 13. the free camera: F9 hands it the input at 2 s, the mouse turns it, Shift+W flies it (a picture before and"
echo "   after); then the viewer world: '1' wireframe, F1 records, F2 stops 40 frames later"
printf '%s\n' '[world.ca]' 'wait 80' 'picture out/chase.bmp' 'key 120' 'wait 2' 'move 100 100' 'move 160 100' 'wait 2' \
  'keydown 16' 'keydown 87' 'wait 20' 'keyup 87' 'keyup 16' 'picture out/freecamera.bmp' 'close' > free.script
CORE_USER_SCRIPT="$PWD/free.script" CORE_LOG="$PWD/run13.log" run "i_startmode:startmode, bin,-p:world.ca" || failed=1
# The free camera draws with its own field of view (the environment's, 45 degrees), narrower than
# the chase camera's: looking down over the tank as it starts, it may show no sky.
free_colours=$(od -An -v -tu1 -j54 out/freecamera.bmp 2>/dev/null |
  awk -v w=1024 -v h=768 -v sky=$((0x9DBBD6)) -f "$root/scripts/picture.awk" | sed -n 's/.* pixels, \([0-9]*\) colours.*/\1/p' || true)
echo "  out/freecamera.bmp: ${free_colours:-no} colours"
check "the free camera's view shows the level (more than 1,000 colours)" test "${free_colours:-0}" -gt 1000
check "the free camera's view differs from the chase camera's" sh -c 'test -s out/chase.bmp && ! cmp -s out/chase.bmp out/freecamera.bmp'
rm -f out/capture_*.avi
cp "$root/data/demo/cache/viewer.ca" cache/
printf '%s\n' '[viewer.ca]' 'wait 20' 'key 49' 'key 112' 'wait 40' 'key 113' 'wait 2' 'picture out/viewer.bmp' 'close' > viewer.script
CORE_USER_SCRIPT="$PWD/viewer.script" CORE_LOG="$PWD/run13v.log" run "i_startmode:startmode, bin,-p:cache\\viewer.ca" || failed=1
echo "  $(grep -hom1 'video: recording 1 stopped: .*' run13v.log || echo 'video: nothing was recorded')"
check "the viewer recorded a video between F1 and F2" grep -q 'video: recording 1 stopped: [1-9]' run13v.log
# The capture names its file (the next free out/capture_NNNN.avi) with its frames and size.
video=$(grep -hom1 'video: wrote .*' run13v.log | sed 's/^video: wrote //')
echo "  video: ${video:-no file was written}"
check "the viewer's video file is there" test -s "${video%%: *}"
echo "== 14. a network game between two hosts on this computer, over the loopback: the menu of \"alpha\" makes a free"
echo "   game of the demo level, the menu of \"beta\" joins it, each takes a seat, alpha starts, and each menu starts a"
echo "   host on its own net cache (cache/net.ca), where the scripted user takes a picture and closes it"
# Each player has a game folder of his own (net/alpha, net/beta: the net cache and the users are
# written there) with the demo's files linked in, and his own start-up lock and settings; the
# scripted users wait for each other through their logs ("until").
net_pc=$(uname -n | cut -d. -f1 | cut -c1-16)
net_port=$(( 20000 + $$ % 20000 ))
rm -rf net
for side in alpha beta; do
  mkdir -p "net/$side/cache" "net/$side/out" "net/$side/run" "net/$side/config" "net/$side/levels"
  chmod 700 "net/$side/run"
  for f in bin world.ca env.pd weapons.tbl models *_armor.bmp ingamemenu.bmp cursor_*.bmp back0.bmp stat_back.bmp menu_*.bmp; do
    ln -s "$PWD/$f" "net/$side/$f"
  done
  ln -s "$PWD/levels/level01" "net/$side/levels/level01"
  cp -r data "net/$side/data"
  rm -f "net/$side/data/user_.pd"
  sed "s/name = Player;/name = $side;/" "$root/data/demo/data/user_temp.pd" > "net/$side/data/user_temp.pd"
  cp "$root/data/demo/cache/menu.ca" "net/$side/cache/"
done
cp world.ca net/alpha/cache/level01.ca
click='down left\nwait 1\nup left\nwait 2'
# Beta scrolls the crew list to its end (its down arrow, a line a click: the list's 44 units of 4
# lines each, 27 in view) and takes the driver's seat of the last unit, the demo's tank.
scroll=$(for _ in $(seq 160); do printf '%s\\n' 'down left\nwait 1\nup left\nwait 1'; done)
scroll=${scroll%\\n}
printf "%b\n" "[cache\\\\menu.ca]" "wait 3" "move 295 380" "$click" "move 600 244" "$click" "move 475 124" "$click" \
  "move 500 552" "$click" "until run.log Create player ${net_pc}_beta" "wait 2" "picture out/lobby.bmp" "move 500 552" \
  "$click" "until ../beta/run.log load_techn()" "move 470 134" "$click" "until run.log _alpha_host takes the commander" \
  "until run.log _beta takes the driver" "wait 2" "picture out/game.bmp" "until ../beta/out/game.bmp" "move 500 545" \
  "$click" "[cache\\\\net.ca]" "until run.log net: ${net_pc}_beta joined" "until ../beta/out/net.bmp" "wait 40" \
  "picture out/net.bmp" "close" \
  > net/alpha/user.script
printf "%b\n" "[cache\\\\menu.ca]" "wait 3" "move 295 380" "$click" "move 600 319" "$click" "until run.log Enum host" \
  "wait 2" "picture out/join.bmp" "move 500 552" "$click" "until run.log load_techn()" "wait 1" "move 710 509" \
  "$scroll" "move 470 509" "$click" "until run.log _beta takes the driver" "until run.log _alpha_host takes the commander" \
  "wait 2" "picture out/game.bmp" \
  "[cache\\\\net.ca]" "until run.log net: joined" "until run.log net: tick" "wait 40" "key 112" "wait 40" "keydown 87" \
  "wait 120" "keyup 87" "wait 680" "picture out/net.bmp" "close" > net/beta/user.script
net_start=$(date +%s%N)
for side in alpha beta; do
  (cd "net/$side" && XDG_RUNTIME_DIR="$PWD/run" XDG_CONFIG_HOME="$PWD/config" CORE_USER_SCRIPT="$PWD/user.script" \
     CORE_LOG="$PWD/run.log" FERRUM_NET_LOOPBACK=1 FERRUM_NET_PORT=$net_port \
     timeout 180 bin/core 'i_startmode:startmode, bin,-p:cache\menu.ca' </dev/null >err.txt 2>&1; echo $? > status) &
done
wait
# The menus started the game hosts: wait until both have taken their picture and given their lock
# back (at most 3 minutes).
for _ in $(seq 180); do
  done_sides=0
  for side in alpha beta; do
    [ -s "net/$side/out/net.bmp" ] && flock -n "net/$side/run/MAM2_RSAJ_HULA" true 2>/dev/null && done_sides=$((done_sides + 1))
  done
  [ "$done_sides" -eq 2 ] && break
  sleep 1
done
net_took=$(( ($(date +%s%N) - net_start) / 1000000 ))
# The records of a net cache: its network object's and each user's (their string and word fields).
netcache() {
  od -An -v -tu1 "$1" | awk '
    { for (i = 1; i <= NF; i++) b[n++] = $i }
    function u32(at) { return b[at] + 256 * (b[at + 1] + 256 * (b[at + 2] + 256 * b[at + 3])) }
    function str(at,   len, s, k) { len = u32(at); s = ""; for (k = 0; k < len && at + 4 + k < n; k++) s = s sprintf("%c", b[at + 4 + k]); after = at + 4 + len; return s }
    END {
      count = u32(8); str(12); at = after
      for (r = 0; r < count && at < n; r++) {
        spec = str(at); size = u32(after + 4); data = after + 8; at = data + size; data += 4
        if (spec ~ /^i_netclient:/) { str(data); server = u32(after); str(after + 8); player = str(after); players = u32(after)
          net = sprintf("server %d, player %s, %d players", server, player, players) }
        if (spec ~ /^i_user:/) { vehicle = str(data); seat = str(after)
          seats = seats sprintf("%s%s: %s of %s", seats == "" ? "" : "; ", substr(spec, 8), seat == "" ? "no seat" : seat, vehicle == "" ? "no vehicle" : vehicle) }
      }
      printf "%s; seats: %s\n", net == "" ? "no network object" : net, seats == "" ? "none" : seats
    }'
}
echo "  ran: two menus and the two game hosts they started, in net/alpha and net/beta, port $net_port: $net_took ms;"
echo "    exit statuses alpha $(cat net/alpha/status 2>/dev/null || echo none), beta $(cat net/beta/status 2>/dev/null || echo none); wrote net/*/cache/net.ca and net/*/out/{lobby,join,game,net}.bmp"
for side in alpha beta; do
  [ -s "net/$side/cache/net.ca" ] && echo "  $side's net.ca ($(stat -c %s "net/$side/cache/net.ca") bytes): $(netcache "net/$side/cache/net.ca")"
done
check "both menus ended with status 0" sh -c 'test "$(cat net/alpha/status 2>/dev/null)" = 0 && test "$(cat net/beta/status 2>/dev/null)" = 0'
check "each menu started a host on its own cache\\net.ca" sh -c 'grep -q "bin, -p:cache\\\\net.ca" net/alpha/run.log && grep -q "bin, -p:cache\\\\net.ca" net/beta/run.log'
check "both game hosts ran (their pictures were written)" test -s net/alpha/out/net.bmp -a -s net/beta/out/net.bmp
check "the lobby, the join list and both game screens were pictured" test -s net/alpha/out/lobby.bmp -a -s net/beta/out/join.bmp -a -s net/alpha/out/game.bmp -a -s net/beta/out/game.bmp
# Whether alpha's net cache is the server's and beta's names beta among 2 players, and both seat
# each player where he clicked: alpha, the host, in the commander's seat (his record is the
# level's "user") and beta in the driver's seat.
netseats() {
  local a b seats
  a=$(netcache net/alpha/cache/net.ca 2>/dev/null) b=$(netcache net/beta/cache/net.ca 2>/dev/null)
  case "$a" in "server 1, player ${net_pc}_alpha_host, 2 players;"*) ;; *) return 1 ;; esac
  case "$b" in "server 0, player ${net_pc}_beta, 2 players;"*) ;; *) return 1 ;; esac
  for seats in "$a" "$b"; do
    case "$seats" in *"seats: user: commander of i_"* | *"; user: commander of i_"*) ;; *) return 1 ;; esac
    case "$seats" in *"${net_pc}_beta: driver of i_"*) ;; *) return 1 ;; esac
  done
}
check "alpha's net.ca is the server's, beta's names beta among 2 players, both seat alpha and beta where they clicked" netseats
# The battle over the network: the units' places, strengths and live crews that alpha sent and beta
# took at the same network ticks (both log them every 5 s of the host's game time), and what alpha
# sent each second. Beta's tank is the vehicle whose driver's seat beta took in the lobby.
net_tank=$(grep -ho "lobby: ${net_pc}_beta takes the driver's seat of [A-Za-z0-9_]*" net/alpha/run.log | tail -1 | sed 's/.* of //')
# How far beta's tank went in alpha's world between the first and the last line of its place.
nettank() {
  awk -v tank="$net_tank" '/net: tick [0-9]+ unit i_[a-z0-9]+:/ { u = $0; sub(/.* unit i_[a-z0-9]+:/, "", u); sub(/ .*/, "", u)
         if (tank == "" || u != tank) next
         split(substr($0, index($0, " at (") + 5), p, /[(), ]+/)
         if (!seen) { seen = 1; x0 = p[1]; z0 = p[3]; t0 = $0; sub(/.*net: tick /, "", t0); sub(/ .*/, "", t0) }
         x = p[1]; z = p[3]; t = $0; sub(/.*net: tick /, "", t); sub(/ .*/, "", t) }
       END { if (!seen) print "none"; else printf "%.1f m (from tick %d to tick %d)\n", sqrt((x - x0)^2 + (z - z0)^2), t0, t }' net/alpha/run.log
}
# The largest difference of a unit's place, the units whose strength or crew differ, the last tick
# both logged, and the units dead on alpha (crew 0 or no strength) with how many of them beta has dead.
# A wheeled vehicle's or the helicopter's record carries no crew count and the soldiers' seats do not
# travel: a player's copy counts the living soldiers in its own seats every tick, while the host
# counts once a second and leaves out soldiers who got off, so their crews are shown, not compared.
netdiff() {
  awk 'function counted_here(u) { return u ~ /^i_(iveco|benz|def|brdm|b11|2a45m|mi8):/ }
       /net: tick [0-9]+ at [0-9.]+ s/ { t = $0; sub(/.*net: tick [0-9]+ at /, "", t); sub(/ s:.*/, "", t)
         n = $0; sub(/.*net: tick /, "", n); sub(/ .*/, "", n); at[FILENAME ~ /alpha/, n] = t }
       /net: tick [0-9]+ unit / { t = $0; sub(/.*net: tick /, "", t); n = t; sub(/ .*/, "", n)
         u = t; sub(/^[0-9]+ unit /, "", u); sub(/ .*/, "", u)
         split(substr(t, index(t, " at (") + 5), p, /[(), ]+/)
         s = t; sub(/.* strength /, "", s); c = s; sub(/ .*/, "", s); sub(/.* crew /, "", c)
         dead = (c + 0 == 0 || s + 0 == 0)
         if (FILENAME ~ /alpha/) { x[n, u] = p[1]; y[n, u] = p[2]; z[n, u] = p[3]; st[n, u] = s; cr[n, u] = c; if (dead) killed[n, u] = 1 }
         else if ((n, u) in x) { d = sqrt((p[1] - x[n, u])^2 + (p[2] - y[n, u])^2 + (p[3] - z[n, u])^2); k++; if (d > m) m = d
           if (s != st[n, u] || (c != cr[n, u] && !counted_here(u))) differ[u] = 1
           else if (c != cr[n, u]) recount[u] = 1
           if ((n, u) in killed) { ka[u] = 1; if (!dead) bad[u] = 1 }
           if (n + 0 > last) { last = n + 0; time = at[1, n] } } }
       END { if (k == 0) { print "none"; exit }
             for (u in ka) { kills++; if (!(u in bad)) same++ }
             for (u in differ) { other++; which = which (which == "" ? "" : ", ") u }
             for (u in recount) their = their (their == "" ? "" : ", ") u
             printf "%.4f m over %d unit places to %.2f s of game time; %d units differ in strength or crew%s; %d dead on alpha, %d of them dead on beta%s\n",
               m, k, time, other + 0, which == "" ? "" : " (" which ")", kills + 0, same + 0,
               their == "" ? "" : "; crews counted apart (no crew count in their records) on " their }' net/alpha/run.log net/beta/run.log
}
net_moved=$(nettank)
net_diff=$(netdiff)
net_rate_line=$(grep -h 'bytes/s to each player' net/alpha/run.log | tail -1 | sed 's/.*net: tick [0-9]* at \([0-9.]*\) s: [0-9]* packets, \([0-9]*\) bytes.*/\2 bytes\/s to beta (at \1 s)/')
echo "  beta drove ${net_tank:-no vehicle} with 3 s of the forward key: in alpha's world it went $net_moved"
echo "  network battle: largest difference of a unit's place between alpha and beta: $net_diff; alpha sent ${net_rate_line:-nothing}"
check "beta's tank moved at least 5 m in alpha's world while beta held the forward key for 3 s" \
  sh -c 'case "$0" in none) exit 1 ;; esac; awk "BEGIN { exit !($(echo "$0" | cut -d" " -f1) >= 5) }"' "$net_moved"
check "the battle ran 20 s of game time on both hosts" \
  sh -c 'case "$0" in none) exit 1 ;; esac; echo "$0" | awk "{ t = \$0; sub(/.* places to /, \"\", t); exit !(t + 0 >= 20) }"' "$net_diff"
check "beta's world followed alpha's: the units' places agree within 0.5 m" \
  sh -c 'case "$0" in none) exit 1 ;; esac; awk "BEGIN { exit !($(echo "$0" | cut -d" " -f1) < 0.5) }"' "$net_diff"
check "every unit's strength, and the live crew of every unit whose record carries it, are the same on alpha and beta at the ticks both logged" \
  sh -c 'echo "$0" | grep -q "; 0 units differ in strength or crew;"' "$net_diff"
check "every unit dead on alpha is dead on beta at the same ticks" \
  sh -c 'echo "$0" | awk "{ o = \$0; sub(/.* strength or crew[^;]*; /, \"\", o); split(o, w, / /); exit !(w[1] == w[5]) }"' "$net_diff"
echo "== 15. run the mission made in the missions editor (cache/mission.ca: the demo level with a label, a ze9"
echo "   and its executor, a commander and an observer that reads data/scripts/mission.pd), closed at 2 s"
cp "$root/data/demo/cache/mission.ca" cache/
printf '%s\n' '[mission.ca]' 'wait 80' 'picture out/mission.bmp' 'close' > mission.script
rm -f out/mission.bmp
CORE_USER_SCRIPT="$PWD/mission.script" CORE_LOG="$PWD/run14.log" run "i_startmode:startmode, bin,-p:cache/mission.ca" || failed=1
# The units the cache holds (its "tech" objects: the vehicles, and the soldiers also in "humans"),
# the executors that reported their vehicle's crew and the observer's script line.
vehicles=$(grep -aoE 'i_[a-z0-9]+:[A-Za-z0-9_]+, tech' cache/mission.ca | sort -u | wc -l)
soldiers=$(grep -aoE 'i_[a-z0-9]+:[A-Za-z0-9_]+, humans, tech' cache/mission.ca | sort -u | wc -l)
driven=$(grep -oE 'i_aiexecutor:[^ :]*: crew of ' run14.log 2>/dev/null | sort -u | wc -l)
echo "  units: $((vehicles + soldiers)) ($vehicles vehicles, $soldiers soldiers); $driven executors reported their vehicle's crew"
echo "  $(grep -hom1 'i_aiobserver:[^ ]*: script data/scripts/mission.pd: .*' run14.log || echo 'no observer read data/scripts/mission.pd')"
wrote out/mission.bmp
check "the mission's observer read its script: 1 order and the commander's block" grep -q ': script data/scripts/mission.pd: 1 orders, 1 AI blocks' run14.log
check "the ze9 placed in the editor was made in the run" grep -q '^i_ze9:ze9: ' run14.log
check "the mission's picture was written" test -s out/mission.bmp
echo "== 16. the player crews the tank: from the menu, the first career mission; F1 the driver's seat, 2 s later W held 3 s, A"
echo "   held 0.75 s, F2 the gunner's seat, the mouse lays the gun on the nearest enemy and the left button is held 30 s"
# The menu's clicks of step 10 (the user Alice, whose profile holds the default keys, is current):
# Users, Start, the career's first mission, Start. Each level run is headless and unpaced, so the same
# keys give the same battle: a first run finds where the gun looks once the player is the gunner,
# and the second lays it from there on the nearest enemy with the mouse and fires.
player_menu='[cache\menu.ca]
wait 3
move 600 205
down left
wait 1
up left
wait 2
move 600 440
down left
wait 1
up left
wait 2
move 475 124
down left
wait 1
up left
wait 2
move 500 552
down left
wait 1
up left
wait 20'
player_seats='[cache\level01.ca]
wait 40
key 112
wait 80
keydown 87
wait 120
keyup 87
picture out/player_driver.bmp
keydown 65
wait 30
keyup 65
wait 20
key 113
wait 41'
# Runs the menu and the level it starts with the scripted user, logging into the file; waits until
# the level's host has given the start-up lock back (at most 3 minutes).
play() {
  rm -f "$2"
  CORE_USER_SCRIPT="$PWD/$1" CORE_LOG="$PWD/$2" run 'i_startmode:startmode, bin,-p:cache\menu.ca' || failed=1
  for _ in $(seq 180); do
    grep -q 'player: .*seat gunner' "$2" 2>/dev/null && flock -n run/MAM2_RSAJ_HULA true 2>/dev/null && break
    sleep 1
  done
}
printf '%s\n%s\nclose\n' "$player_menu" "$player_seats" > player1.script
play player1.script player1.log
# The gunner's line of sight and the nearest live vehicle of side 2 at the same second: the mouse
# pixels that turn the sight on it (the default sensitivity: 0.002 rad a pixel, up for elevation).
aim=$(awk '
  /player: t=.* seat gunner/ { line = $0; t = $0; sub(/.*player: t=/, "", t); sub(/ s,.*/, "", t)
    split(substr(line, index(line, " at (") + 5), p, /[(), ]+/); px = p[1]; py = p[2]; pz = p[3]
    y = line; sub(/.*sight yaw /, "", y); sub(/ .*/, "", y); yaw = y
    q = line; sub(/.* pitch /, "", q); sub(/,.*/, "", q); pitch = q }
  /i_aiexecutor:[^ ]*: report: t=.*side 2, lives 1/ { e = $0; sub(/.*i_aiexecutor:/, "", e); sub(/:.*/, "", e)
    split(substr($0, index($0, " at (") + 5), q2, /[(), ]+/); ex[e] = q2[1]; ey[e] = q2[2]; ez[e] = q2[3] }
  END {
    if (line == "") { print "none"; exit }
    best = -1
    for (e in ex) { d = sqrt((ex[e] - px)^2 + (ez[e] - pz)^2); if (best < 0 || d < best) { best = d; n = e } }
    if (best < 0) { print "none"; exit }
    b = atan2(ex[n] - px, ez[n] - pz) - yaw; while (b > 3.14159265) b -= 6.2831853; while (b < -3.14159265) b += 6.2831853
    el = atan2(ey[n] + 1.2 - (py + 2.0), best) - pitch
    printf "%s %.1f %d %d\n", n, best, int(b / 0.002), int(el / 0.002)
  }' player1.log)
echo "  the gunner's sight after the drive: nearest enemy ${aim% * * *}, $(echo "$aim" | awk '{ print $2 }') m away, $(echo "$aim" | awk '{ print $3 ", " $4 }') mouse pixels away"
# The second run: the same keys, then the mouse in steps of at most 4 pixels a frame (the mounts
# turn at their own rate), the gunner's sight with its reticle, the left button held 30 s (the
# autoloader loads the gun again after each shot), the dashboard over the chase camera (C).
{
  printf '%s\n%s\n' "$player_menu" "$player_seats"
  echo "$aim" | awk '{ x = 2000; y = 2000; tx = x + $3; ty = y - $4; print "move " x " " y
    while (x != tx || y != ty) { x += (tx > x) ? ((tx - x > 4) ? 4 : tx - x) : ((x - tx > 4) ? -4 : tx - x)
      y += (ty > y) ? ((ty - y > 4) ? 4 : ty - y) : ((y - ty > 4) ? -4 : ty - y); print "move " x " " y; print "wait 1" } }'
  printf '%s\n' 'wait 40' 'picture out/player_gunner.bmp' 'down left' 'wait 1200' 'up left' 'wait 41' 'key 67' 'wait 10' \
    'picture out/player_dashboard.bmp' 'close'
} > player2.script
rm -f out/player_driver.bmp out/player_gunner.bmp out/player_dashboard.bmp
play player2.script player2.log
awk -v target="${aim%% *}" '
  /player: t=/ { t = $0; sub(/.*player: t=/, "", t); sub(/ s,.*/, "", t); split(substr($0, index($0, " at (") + 5), p, /[(), ]+/)
    s = $0; sub(/.*shots /, "", s)
    if (!started && $0 ~ /seat driver/ && t + 0 >= 3.0) { started = 1; x0 = p[1]; z0 = p[3] }
    if (started && !driven && t + 0 >= 6.0) { driven = 1; d = sqrt((p[1] - x0)^2 + (p[3] - z0)^2) }
    if ($0 ~ /seat gunner/ && !gunner) { gunner = 1; shots0 = s }
    if (gunner) shots = s - shots0 }
  gunner && /hit report: .* shooter i_ze9:tank target / { hits++; if (index($0, "target i_") && index($0, ":" target)) on++ }
  END { printf "  the player drove %.1f m in 3 s, fired %d shots from the gunner'"'"'s seat with the button held 30 s, %d hits (%d on %s)\n", d, shots, hits, on, target
        exit !(d >= 5) }' player2.log > player.txt || true
cat player.txt
crew_said player2.log | tee speech.txt
for f in out/player_driver.bmp out/player_gunner.bmp out/player_dashboard.bmp; do wrote "$f"; done
# The driver's keys shift up as the engine gathers speed: 3 s of W take the ze9 about 7 m.
check "the player's tank moved at least 5 m while he held the forward key for 3 s" \
  awk '/the player drove/ { exit !($4 + 0 >= 5) }' player.txt
check "the player fired from the gunner's seat" awk '/the player drove/ { exit !($10 + 0 > 0) }' player.txt
# The D-81TM reloads in 6.5 s and the time its gun takes to the loading angle and back: 30 s of
# the button fire the round loaded before and at least two more.
check "the main gun reloaded while the player held the button: at least 3 shots in 30 s" \
  awk '/the player drove/ { exit !($10 + 0 >= 3) }' player.txt
check "the player's shots hit the enemy he laid the gun on" awk '/the player drove/ { t = $0; sub(/.*hits \(/, "", t); exit !(t + 0 > 0) }' player.txt
# The player's hits and the enemy's hits on his tank reach his crew as messages; the crew speaks
# them one at a time through the audio manager's speech queue.
check "the units sent the player's crew messages and the crew spoke at least one of them" \
  awk '/phrases spoken/ { exit !($0 !~ /times\): none;/ && $0 !~ /phrases spoken: none$/) }' speech.txt
check "the driver's view, the gunner's sight and the dashboard were written" \
  test -s out/player_driver.bmp -a -s out/player_gunner.bmp -a -s out/player_dashboard.bmp
echo "== 17. the windows as a person sees them on a desktop, drawn without one: the program editor, the"
echo "   script-block editor and the configurator, each closed at once by the scripted user"
rm -f out/window_*.png
export CORE_WINDOW_PICTURES="$PWD/out"
run "" || failed=1
run "i_script:script, bin" || failed=1
cp "$root/data/demo/cache/config.ca" cache/
run "i_startmode:startmode, bin,-p:cache/config.ca" || failed=1
unset CORE_WINDOW_PICTURES
for f in out/window_*.png; do wrote "$f"; done
check "the three windows' pictures were written" test "$(ls out/window_*.png 2>/dev/null | wc -l)" -ge 3
# The battle's mix, set aside after the first run, is the job's sound.wav.
rm -f sound.wav
[ -f battle.wav ] && mv battle.wav sound.wav
check "sound.wav is the battle's mix (the first run's), not a later run's" test "$(sum sound.wav)" = "$battle_sound"
echo "build.txt: $(head -1 build.txt)"
echo "the demo ran in $root/$game; open next, in that folder:"
echo "  out/radiosity.bmp, snapshot.bmp, out/missionseditor.bmp  the ground's shading, the battle's last frame, the editor's map with its symbols and text (pictures)"
echo "  out/buildingseditor.bmp  the buildings editor's view of the handed-over building with its text (a picture)"
echo "  out/encyc_1.bmp, out/encyc_2.bmp  the encyclopedia's first and second unit (pictures)"
echo "  out/window_*.png  the program editor, the script-block editor and the configurator as shown on a desktop (pictures)"
echo "  out/heights.bmp, out/materials.bmp  the ground's heights (black lowest, white highest) and its colours, one pixel a metre"
echo "  sound.wav  the battle as heard: its engines, guns, impacts and music (aplay sound.wav)"
echo "  out/player_driver.bmp, out/player_gunner.bmp, out/player_dashboard.bmp  the player's seats and dashboard (pictures)"
echo "  run1.log   what the objects logged in the first run (the fire reports' \"fire activity\" is the enemy fire"
echo "             passing near a vehicle, not its own shots)"
if [ "$failed" -ne 0 ]; then
  echo "the main job FAILED: see the lines marked FAILED above"
  exit 1
fi
echo "the main job did everything it should"
