#!/usr/bin/env bash
# show_under_wine.sh EXE DATA SHOTS [CASE...]: runs the Windows show executable under
# Wine as a person would and checks what the person sees and what each run
# leaves behind. Expects DISPLAY (an X server with a 1024x768 screen or
# larger), WINEPREFIX (a prefix of its own, with the virtual desktop set up by
# the caller), WINE (the wine64 loader) and a PulseAudio server reachable
# through XDG_RUNTIME_DIR for the music-on runs. WINESERVER is the prefix's
# server, used to end a run that hangs.
#
# The dialog is driven by keyboard: focus starts on Go!, and Tab walks Go!,
# Cancel, the resolution list, Fullscreen, True Color, Music, Play Random.
set -uo pipefail
exe=$1 data=$2 shots=$3
shift 3
only=("$@")  # the cases to run; all when none are named
: "${DISPLAY:?}" "${WINEPREFIX:?}" "${WINE:?}" "${WINESERVER:?}"
mkdir -p "$shots"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

note_fail() { echo "FAIL [$case]: $*" >&2; failed=$((failed + 1)); case_ok=false; }

# A working folder with the show's data; "no_mp3" leaves the music out.
make_folder() {
  rm -rf "$work/run" && mkdir -p "$work/run/data"
  for f in "$data"/*; do
    [ "$1" = no_mp3 ] && [ "$(basename "$f")" = raredaz.mp3 ] && continue
    ln -s "$(readlink -f "$f")" "$work/run/data/"
  done
}

wait_for() {  # NAME SECONDS: the id of a visible window titled NAME
  local id
  for _ in $(seq $(($2 * 10))); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Size of the Wine virtual desktop window: it follows the display mode.
desktop_size() {
  local id
  id=$(xdotool search --name 'Wine desktop' 2>/dev/null | head -n1)
  [ -n "$id" ] && xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: //p'
}

# Standard deviation of the grey levels of a screenshot region: a drawn scene
# has structure, an empty or black window has none.
spread() { convert "$1" -colorspace Gray -format '%[fx:standard_deviation]' info:; }

start_show() {
  (cd "$work/run" && exec "$WINE" "$exe" >"$work/out" 2>&1) &
  show_pid=$!
}

finish_show() {  # SECONDS: waits for the show; sets status (124 on time-out)
  status=124
  for _ in $(seq $(($1 * 10))); do
    if ! kill -0 "$show_pid" 2>/dev/null; then
      wait "$show_pid"
      status=$?
      return
    fi
    sleep 0.1
  done
  # The Windows process lives in the prefix's server, not in the loader.
  "${WINESERVER:-wineserver}" -k 2>/dev/null
  wait "$show_pid" 2>/dev/null
}

# run_case NAME FOLDER "KEYS" EXPECT: EXPECT is play (frames, then Escape,
# status 0), cancel (status 0, no window) or report (status 1 and the
# missing-music report in error.txt).
run_case() {
  case=$1 case_ok=true
  if [ ${#only[@]} -gt 0 ] && [[ " ${only[*]} " != *" $case "* ]]; then return; fi
  local folder=$2 keys=$3 expect=$4 fullscreen=${5:-}
  make_folder "$folder"
  start_show
  local dialog
  if ! dialog=$(wait_for Config 60); then
    note_fail "the dialog did not appear"
    finish_show 5
    return
  fi
  # Keys go to the focused window: wait until the dialog has the focus.
  for _ in $(seq 50); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ] && break
    xdotool windowfocus "$dialog" 2>/dev/null
    sleep 0.1
  done
  sleep 1
  [ "$case" = windowed_music_on ] && import -window root "$shots/dialog.png"
  # shellcheck disable=SC2086
  xdotool key --delay 150 $keys
  case $expect in
    play)
      local window
      if ! window=$(wait_for Quillhaven 60); then
        note_fail "no show window"
      else
        [ "$case" = windowed_music_on ] && { sleep 0.3; import -window root "$shots/loading.png"; }
        sleep 8  # loading, then the show's first seconds
        if [ -n "$fullscreen" ]; then
          local size
          size=$(desktop_size)
          [ "$size" = 800x600 ] || note_fail "display mode during the run is '$size', not 800x600"
        fi
        import -window root "$work/shot.png"
        cp "$work/shot.png" "$shots/$case.png"
        local s
        s=$(spread "$work/shot.png")
        awk -v s="$s" 'BEGIN { exit !(s > 0.05) }' || note_fail "the screen shows no picture (spread $s)"
        xdotool key Escape
      fi
      finish_show 30
      [ "$status" = 0 ] || note_fail "exit status $status, expected 0"
      [ -e "$work/run/error.txt" ] && note_fail "error.txt written: $(cat "$work/run/error.txt")"
      if [ -n "$fullscreen" ]; then
        local size
        size=$(desktop_size)
        [ "$size" = 1024x768 ] || note_fail "display mode after the run is '$size', not restored"
      fi
      ;;
    cancel)
      finish_show 30
      [ "$status" = 0 ] || note_fail "exit status $status, expected 0"
      [ -e "$work/run/error.txt" ] && note_fail "error.txt written"
      ;;
    report)
      finish_show 90
      [ "$status" = 1 ] || note_fail "exit status $status, expected 1"
      printf 'Sorry, but the following module had something to say:\r\n\r\nFMOD\r\nFile not found\r\n' >"$work/expected"
      cmp -s "$work/expected" "$work/run/error.txt" || note_fail "error.txt is not the missing-file report"
      ;;
  esac
  if $case_ok; then
    echo "ok   [$case]"
    passed=$((passed + 1))
  else
    sed 's/^/     | /' "$work/out" | grep -v 'fixme:' | tail -n 20 >&2
  fi
}

fullscreen_off="Tab Tab Tab space"
run_case windowed_music_on all "$fullscreen_off Return" play
run_case windowed_music_off all "$fullscreen_off Tab Tab space Return" play
run_case fullscreen_800x600_32 all "Return" play fullscreen
run_case fullscreen_800x600_16 all "Tab Tab Tab Tab space Return" play fullscreen
run_case missing_music no_mp3 "$fullscreen_off Return" report
run_case missing_music_silent no_mp3 "$fullscreen_off Tab Tab space Return" report
run_case cancel all "Tab space" cancel
echo "windows show: $passed passed, $failed failed"
[ "$failed" = 0 ]
