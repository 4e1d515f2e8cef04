#!/usr/bin/env bash
# make_fixture_data.sh HWL_TOOL DEST: writes DEST/data with every file the
# show loads, as tiny pictures and a short tone, so the real executable can
# run without the shipped data. Pictures come from ImageMagick, encoded with
# the project's hwl tool; the music from sox and lame.
#
# The loading picture is one flat colour (LOADING_RGB below) that no other
# fixture uses, so a screenshot can tell a loading frame from a show frame.
set -euo pipefail
hwl=$1
dest=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dest/data"

picture() {  # name size imagemagick-source...
  local name=$1 size=$2
  shift 2
  convert -size "$size" "$@" -depth 8 "$work/$name.ppm"
  "$hwl" encode --quiet "$work/$name.ppm" "$dest/data/$name.hwl"
}

picture loading 256x128 'xc:rgb(40,200,60)'
picture heightmap 64x64 'radial-gradient:white-black'
for name in picture00 picture001 picture002 picture01 picture02 picture03; do
  picture "$name" 64x64 'gradient:rgb(200,60,60)-rgb(60,60,200)'
done
picture noise01 64x64 pattern:checkerboard
picture flare 64x64 'radial-gradient:white-black'
for name in credits01 credits02 greetings01 greetings02; do
  picture "$name" 128x64 xc:black -fill white -draw 'rectangle 16,16 111,47'
done
picture black 64x64 xc:black
for name in bug01 bug02 bug03 bug04 dirt01 dirt02 dirt03 dirt04; do
  picture "$name" 64x64 'radial-gradient:white-black'
done

sox -q -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 4 sine 110 vol 0.5
lame --quiet "$work/tone.wav" "$dest/data/raredaz.mp3"
