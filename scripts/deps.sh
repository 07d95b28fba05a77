#!/usr/bin/env bash
# Installs the Debian packages a job needs, when any is missing: the compiler and build tools,
# SDL2 (the game window on a desktop), Qt 6 Widgets (every other window and dialog on a desktop,
# and the pictures of the dialogs) and the video libraries the movie player decodes with always;
# "tests" adds the test libraries and the X server, window manager (openbox) and X test library
# the desktop's tests drive, "bench" the benchmark library, and the physics library and Mesa's
# software renderer the benchmarks compare with; "sounds" what scripts/make_sounds.py makes the
# demo's sounds with (Python and the speech synthesiser); any other argument is a package name.
# zlib deflates the network game's state packets.
set -euo pipefail
pkgs=(cmake ninja-build g++ zlib1g-dev libsdl2-dev qt6-base-dev pkg-config libavformat-dev libavcodec-dev libswscale-dev
  libswresample-dev libavutil-dev)
for a in "$@"; do
  case "$a" in
    tests) pkgs+=(libgtest-dev libgmock-dev xvfb libxtst-dev openbox) ;;
    bench) pkgs+=(libbenchmark-dev libbullet-dev libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri) ;;
    sounds) pkgs+=(python3 espeak-ng) ;;
    *) pkgs+=("$a") ;;
  esac
done
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  echo "installing: ${missing[*]}"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
