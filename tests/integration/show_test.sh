#!/usr/bin/env bash
# show_test.sh CASE: runs the show executable as a person would, on an Xvfb
# of its own, and checks what the person sees and what the run leaves.
#
# Environment (set by CTest): QUILLHAVEN (the executable), CLOSE_WINDOW (the
# helper that sends WM_DELETE_WINDOW), READ_PIXELS (reads window pixels),
# FIXTURE (a folder with data/), RC (the dialog template), SHOTS (where
# screenshots are kept for people to look at).
#
# Cases: go_windowed_escape, es3_windowed_escape, cancel, close_dialog,
# fullscreen_800x600, fullscreen_unsupported, close_button, no_display, report_not_written,
# video_unavailable, window_unavailable, music_missing, data_is_a_file,
# start_moment, start_moment_refused.
set -euo pipefail
case_name=$1
: "${QUILLHAVEN:?}" "${CLOSE_WINDOW:?}" "${READ_PIXELS:?}" "${FIXTURE:?}" "${RC:?}" "${SHOTS:?}"

for tool in Xvfb xdotool xwininfo xdpyinfo import convert tesseract; do
  command -v "$tool" >/dev/null || { echo "FAIL [$case_name]: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=
show_pid=
cleanup() {
  [ -n "$show_pid" ] && kill -CONT "$show_pid" 2>/dev/null && kill "$show_pid" 2>/dev/null
  # Waiting lets the server give up its display number before the next test.
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$SHOTS"
cp -r "$FIXTURE/data" "$work/data"

fail() {
  echo "FAIL [$case_name]: $*" >&2
  if [ -n "$show_pid" ] && ! kill -0 "$show_pid" 2>/dev/null; then
    local status=0
    wait "$show_pid" || status=$?
    echo "the show ended with status $status" >&2
  fi
  if [ -n "${DISPLAY:-}" ] && [ -n "$xvfb_pid" ]; then
    echo "--- Xvfb on $DISPLAY: $(kill -0 "$xvfb_pid" 2>/dev/null && echo running || echo gone)," \
      "$(xdpyinfo >/dev/null 2>&1 && echo answering || echo not answering)" >&2
  fi
  for f in show.stdout show.stderr error.txt xvfb.log; do
    [ -s "$work/$f" ] && { echo "--- $f:" >&2; cat "$work/$f" >&2; }
  done
  exit 1
}

# [SECTION] display, process and windows

# Starts an Xvfb of WIDTHxHEIGHT on a display number it picks itself. It
# must not reset when its last client leaves (the probe below is one): while
# it resets it refuses connections, and the show would find no display. A
# server that another test is just shutting down can still hold the number
# it chose; then ours cannot listen and exits, and it is started again.
start_xvfb() {
  local fd_file=$work/display attempt
  for attempt in 1 2 3 4 5; do
    : >"$fd_file"
    Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$fd_file" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [ -s "$fd_file" ] && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$fd_file" ]; then
      export DISPLAY=":$(head -n1 "$fd_file")"
      for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
      done
      sleep 0.3
      # Still ours and answering: a clash shows as our server gone by now.
      kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1 && return 0
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    sleep 0.5
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}

start_show() {  # [VAR=value...] environment for the show
  (cd "$work" && exec env "$@" "$QUILLHAVEN" >"$work/show.stdout" 2>"$work/show.stderr") &
  show_pid=$!
}

# Waits for the show to end; sets exit_status.
wait_show() {  # timeout seconds
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$show_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$show_pid" 2>/dev/null && fail "the show did not end within $1 s"
  exit_status=0
  wait "$show_pid" || exit_status=$?
  show_pid=
}

window_named() {  # exact name -> id, or nothing
  xdotool search --name "^$1\$" 2>/dev/null | head -n1 || true
}

wait_window() {  # name timeout -> sets window
  window=
  for _ in $(seq $(($2 * 10))); do
    window=$(window_named "$1")
    [ -n "$window" ] && return 0
    kill -0 "$show_pid" 2>/dev/null || fail "the show ended before a window \"$1\" appeared"
    sleep 0.1
  done
  fail "no window \"$1\" within $2 s"
}

geometry() {  # window -> "X Y W H" in root coordinates
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
                           /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

near() {  # "r g b" r g b tolerance
  local r g b
  read -r r g b <<<"$1"
  [ $(((r - $2) ** 2 <= $5 ** 2 && (g - $3) ** 2 <= $5 ** 2 && (b - $4) ** 2 <= $5 ** 2)) = 1 ]
}

# [SECTION] the dialog, from its template

# Dialog units to pixels as the front end maps them (8-point font at 96 dpi:
# base 6 x 13), rounded to nearest.
px() { echo $((($1 * 6 + 2) / 4)); }
py() { echo $((($1 * 13 + 4) / 8)); }

# Prints "id x y w h text" for each control line of the .rc template.
rc_controls() {
  sed -n '/^BEGIN/,/^END/p' "$RC" | grep -E '^ +[A-Z]+ ' | sed -E \
    -e 's/^ +[A-Z]+ +"([^"]*)", *(-?[0-9]+), *([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+).*/\2 \3 \4 \5 \6 \1/' \
    -e 's/^ +[A-Z]+ +(-?[0-9]+), *([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4 \5 /'
}

dialog_x=0
dialog_y=0
wait_dialog() {
  wait_window Config 20
  dialog=$window
  local w h
  read -r dialog_x dialog_y w h < <(geometry "$dialog")
  [ "$w x $h" = "$(px 142) x $(py 143)" ] || fail "dialog is $w x $h pixels"
  wait_painted
}

# Waits until the dialog is painted: two looks a moment apart agree, and
# show more than one colour.
wait_painted() {
  local shot=$work/paint.png previous= now
  for _ in $(seq 100); do
    import -window root -crop "$(px 142)x$(py 143)+$dialog_x+$dialog_y" +repage "$shot"
    now=$(convert "$shot" -format '%#:%[fx:standard_deviation>0.02]' info:)
    [ "$now" = "$previous" ] && [ "${now##*:}" = 1 ] && return 0
    previous=$now
    sleep 0.1
  done
  fail "the dialog was not painted within 10 s"
}

click_control() {  # control id
  local id x y w h before=
  while read -r id x y w h _; do
    if [ "$id" = "$1" ]; then
      # Left part of the control: on a check box that is the box itself.
      local cx=$((dialog_x + $(px "$x") + 6)) cy=$((dialog_y + $(py "$y") + $(py "$h") / 2))
      [ "$1" -ge 90 ] && cx=$((dialog_x + $(px "$x") + $(px "$w") / 2))
      is_check_box "$1" && before=$(box_state "$1" "$x" "$y" "$h")
      xdotool mousemove "$cx" "$cy" click 1
      # A check box's click is done when the box shows its new state; after
      # a push button the caller watches what it starts.
      [ -n "$before" ] || return 0
      for _ in $(seq 50); do
        [ "$(box_state "$1" "$x" "$y" "$h")" != "$before" ] && return 0
        sleep 0.1
      done
      fail "check box $1 still shows \"$before\" 5 s after the click"
    fi
  done < <(rc_controls)
  fail "no control $1 in the template"
}

# One line of small unsmoothed dialog text read back: enlarged, softened and
# cut to black and white, the form the reader gets right. Sets read_back.
ocr() {  # image crop
  convert "$1" -crop "$2" +repage -colorspace Gray -scale 600% -blur 0x3 -threshold 60% \
    -bordercolor white -border 30 "$work/ocr.png"
  read_back=$(tesseract "$work/ocr.png" - --psm 7 2>/dev/null | head -n1)
}

# What is compared of a text: blanks collapse in reading, and at this size
# case is unsure and '!', 'l', '1', 'i' and '|' are one stroke.
ocr_form() { echo "$1" | tr -s ' ' | tr 'A-Z' 'a-z' | tr '!1i|' 'llll'; }

# Reads each text of the template back from the screen at its place.
check_dialog_texts() {
  local shot=$SHOTS/dialog.png
  import -window root -crop "$(px 142)x$(py 143)+$dialog_x+$dialog_y" +repage "$shot"
  local id x y w h text read_back seen=0
  while read -r id x y w h text; do
    [ -n "$text" ] || continue
    # One text line from the control's top (a group box's label sits on its
    # frame); a push button's inside, without its frame.
    local crop="$(px "$w")x$(py 10)+$(px "$x")+$(py "$y")"
    [ "$id" = 98 ] || [ "$id" = 99 ] &&
      crop="$(($(px "$w") - 8))x$(($(py "$h") - 8))+$(($(px "$x") + 4))+$(($(py "$y") + 4))"
    ocr "$shot" "$crop"
    [[ "$(ocr_form "$read_back")" == *"$(ocr_form "$text")"* ]] ||
      fail "control $id: expected \"$text\" at $x,$y, read \"$read_back\""
    seen=$((seen + 1))
  done < <(rc_controls)
  [ "$seen" -ge 9 ] || fail "only $seen texts in the template"
  # The combo box shows its selected entry.
  ocr "$shot" "$(($(px 80) - 20))x$(($(py 12) - 4))+$(($(px 55) + 2))+$(($(py 20) + 2))"
  [[ "$(ocr_form "$read_back")" == *"$(ocr_form "800 x 600")"* ]] ||
    fail "combo box shows \"$read_back\""
}

is_check_box() { case "$1" in 71 | 72 | 73 | 74) return 0 ;; *) return 1 ;; esac; }

# A check box's visible state, "on" or "off": the middle of a checked box is
# dark with its mark, an empty one light.
box_state() {  # id x y h (template units)
  local shot=$work/box-$1.png mean
  import -window root -crop "$(px 142)x$(py 143)+$dialog_x+$dialog_y" +repage "$shot"
  mean=$(convert "$shot" -crop "6x6+$(($(px "$2") + 3))+$(($(py "$3") + $(py "$4") / 2 - 3))" \
    -colorspace Gray -format '%[fx:int(100*mean)]' info:)
  if [ "$mean" -lt 75 ]; then echo on; else echo off; fi
}

# The check boxes' states in template order.
check_box_states() {
  local id x y w h states=()
  while read -r id x y w h _; do
    is_check_box "$id" && states+=("$(box_state "$id" "$x" "$y" "$h")")
  done < <(rc_controls)
  echo "${states[*]}"
}

# [SECTION] the show window

# The picture's middle and the bar's left end in the show window, found by
# catch_loading_frame.
loading_probes=

shows_loading_frame() {
  local picture bar
  # shellcheck disable=SC2086 # the probes are four numbers
  { read -r picture && read -r bar; } < <("$READ_PIXELS" "$window" $loading_probes 2>/dev/null) &&
    near "$picture" 40 200 60 24 && near "$bar" 255 255 255 8
}

# Waits until the show window has left the loading frame for the show's own.
wait_show_frame() {
  for _ in $(seq 300); do
    kill -0 "$show_pid" 2>/dev/null || fail "the show ended before its first frame"
    shows_loading_frame || return 0
    sleep 0.1
  done
  fail "the show window still shows the loading frame after 30 s"
}

# Call right after "Go!". Steps the show in short bursts, looking at the
# screen while it is stopped, until the show window shows a loading frame:
# the fixture's flat loading colour with the white bar over it. Stopping the
# process between bursts makes this independent of how fast loading runs.
# Sets window to the show window.
catch_loading_frame() {
  local x y w h half cy
  window=
  for _ in $(seq 3000); do
    kill -STOP "$show_pid" 2>/dev/null || fail "the show ended before a loading frame was seen"
    if [ -z "$window" ]; then
      window=$(window_named Quillhaven)
      # The picture's middle and the bar's left end from the loading screen's
      # geometry: at distance 4 with a 45 degree field of view one unit is
      # h / 1.657 / 2 pixels; the bar is one unit below the centre, from x = -1.
      [ -n "$window" ] && read -r x y w h < <(geometry "$window") &&
        half=$((h * 1000 / 1657 / 2)) cy=$((h / 2))
    fi
    [ -n "$window" ] &&
      loading_probes="$((w / 2)) $((cy + h * 45 / 600)) $((w / 2 - half + 8)) $((cy + half))"
    if [ -n "$window" ] && shows_loading_frame; then
      import -window root -crop "${w}x$h+$x+$y" +repage "$SHOTS/loading-$case_name.png"
      kill -CONT "$show_pid"
      return 0
    fi
    kill -CONT "$show_pid"
    sleep 0.002
  done
  fail "no loading frame seen"
}

press_escape() {  # window
  local x y w h
  read -r x y w h < <(geometry "$1")
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) key Escape
}

expect_clean_end() {
  wait_show 30
  [ "$exit_status" = 0 ] || fail "exit status $exit_status, expected 0"
  [ ! -e "$work/error.txt" ] || fail "error.txt written: $(cat "$work/error.txt")"
}

expect_report() {  # module message
  wait_show 30
  [ "$exit_status" = 1 ] || fail "exit status $exit_status, expected 1"
  [ -e "$work/error.txt" ] || fail "no error.txt"
  printf 'Sorry, but the following module had something to say:\r\n\r\n%s\r\n%s\r\n' "$1" "$2" \
    >"$work/expected.txt"
  cmp -s "$work/error.txt" "$work/expected.txt" ||
    fail "error.txt is: $(od -c "$work/error.txt" | head -n 8)"
  grep -qxF "$2" "$work/show.stderr" || fail "standard error lacks \"$2\""
}

expect_file_error() {  # status line
  wait_show 30
  [ "$exit_status" = "$1" ] || fail "exit status $exit_status, expected $1"
  [ ! -e "$work/error.txt" ] || fail "error.txt written: $(cat "$work/error.txt")"
  grep -qxF "$2" "$work/show.stderr" || fail "standard error lacks \"$2\""
}

# Dialog defaults but windowed and silent, then Go!
start_windowed_silent() {
  wait_dialog
  click_control 71
  click_control 73
  click_control 99
}

expect_no_show_window() {
  [ -z "$(window_named Quillhaven)" ] || fail "a show window was opened"
}

# [SECTION] cases

case "$case_name" in
  go_windowed_escape)
    start_xvfb 1024x768
    start_show
    wait_dialog
    check_dialog_texts
    states=$(check_box_states)
    [ "$states" = "on on on on" ] || fail "boxes at start: $states"
    click_control 71  # Fullscreen off
    click_control 73  # Music off: no sound device needed
    states=$(check_box_states)
    [ "$states" = "off on off on" ] || fail "boxes after clicks: $states"
    click_control 99
    catch_loading_frame
    read -r _ _ w h < <(geometry "$window")
    [ "$w x $h" = "800 x 600" ] || fail "show window is $w x $h"
    [ -z "$(window_named Config)" ] || fail "the dialog is still there"
    wait_show_frame
    press_escape "$window"
    expect_clean_end
    ;;
  es3_windowed_escape)
    # Forced onto OpenGL ES 3.0: the loading frame and the show's first
    # frames are drawn by the layer, and the 1.1 path's GLU is never opened.
    start_xvfb 1024x768
    start_show QUILLHAVEN_GL=es3
    start_windowed_silent
    catch_loading_frame
    ! grep -q libGLU "/proc/$show_pid/maps" || fail "the show opened GLU: not the ES 3.0 path"
    wait_show_frame
    press_escape "$window"
    expect_clean_end
    ;;
  cancel | close_dialog)
    start_xvfb 1024x768
    start_show
    wait_dialog
    if [ "$case_name" = cancel ]; then
      click_control 98
    else
      "$CLOSE_WINDOW" "$dialog" || fail "could not send the close message"
    fi
    expect_clean_end
    expect_no_show_window
    ;;
  fullscreen_800x600)
    start_xvfb 800x600
    start_show
    wait_dialog
    click_control 73
    click_control 99
    catch_loading_frame
    read -r x y w h < <(geometry "$window")
    [ "$x $y $w $h" = "0 0 800 600" ] || fail "fullscreen window at $x,$y size $w x $h"
    press_escape "$window"
    expect_clean_end
    ;;
  fullscreen_unsupported)
    start_xvfb 1024x768
    start_show
    wait_dialog
    click_control 73
    click_control 99  # fullscreen 800 x 600 on a 1024 x 768 screen
    expect_report brdWinAPI "Screen resolution is not supported by your gfx card!"
    expect_no_show_window
    ;;
  close_button)
    start_xvfb 1024x768
    start_show
    start_windowed_silent
    catch_loading_frame
    wait_show_frame
    "$CLOSE_WINDOW" "$window" || fail "could not send the close message"
    expect_clean_end
    ;;
  no_display)
    unset DISPLAY
    start_show
    expect_report "Startup Dialog" 'Can`t create startup dialog'
    ;;
  report_not_written)
    # error.txt taken by a directory cannot be created, not even by root.
    unset DISPLAY
    mkdir "$work/error.txt"
    start_show
    wait_show 30
    [ "$exit_status" = 3 ] || fail "exit status $exit_status, expected 3"
    grep -qxF 'Can`t create startup dialog' "$work/show.stderr" ||
      fail "standard error lacks the report"
    grep -qxF "error.txt: could not be written" "$work/show.stderr" ||
      fail "standard error does not say that error.txt could not be written"
    [ -d "$work/error.txt" ] || fail "error.txt is no longer the directory"
    ;;
  video_unavailable | window_unavailable)
    # SDL stands in for the window steps: a video driver that does not exist
    # fails to start; the dummy driver starts but has no GL windows.
    start_xvfb 1024x768
    if [ "$case_name" = video_unavailable ]; then
      start_show SDL_VIDEODRIVER=no-such-driver
      message="Could not register brdWindow!"
    else
      start_show SDL_VIDEODRIVER=dummy
      message="Could not create brdWindow!"
    fi
    start_windowed_silent
    expect_report brdWinAPI "$message"
    ;;
  music_missing)
    # The soundtrack is opened after every picture: the sound layer's report.
    rm "$work/data/raredaz.mp3"
    start_xvfb 1024x768
    start_show
    start_windowed_silent
    expect_report FMOD "File not found"
    grep -qxF "data/raredaz.mp3: file not found" "$work/show.stderr" ||
      fail "standard error does not name the soundtrack"
    ;;
  start_moment_refused)
    # Checked before anything else: no dialog, one line, status 1.
    for value in abc -5 155121 1.5; do
      start_show QUILLHAVEN_FROM="$value"
      expect_file_error 1 "QUILLHAVEN_FROM=$value: not a moment of the show (whole milliseconds from 0 to 155120)"
      [ "$(wc -l <"$work/show.stderr")" = 1 ] || fail "more than one line for $value"
    done
    ;;
  start_moment)
    # 140 s is in the first credits scene, whose card (the fixture's white
    # rectangle) covers the window's middle; the opening scene has its
    # red-to-blue picture there.
    start_xvfb 1024x768
    start_show QUILLHAVEN_FROM=140000
    start_windowed_silent
    catch_loading_frame
    wait_show_frame
    kill -STOP "$show_pid"
    read -r x y w h < <(geometry "$window")
    import -window root -crop "${w}x$h+$x+$y" +repage "$SHOTS/start-moment-140000.png"
    middle=$("$READ_PIXELS" "$window" $((w / 2)) $((h / 2)))
    kill -CONT "$show_pid"
    near "$middle" 255 255 255 24 || fail "the window's middle is $middle, not the credits card"
    press_escape "$window"
    expect_clean_end
    ;;
  data_is_a_file)
    rm -r "$work/data"
    echo "not a folder" >"$work/data"
    start_xvfb 1024x768
    start_show
    start_windowed_silent
    expect_file_error 2 "data/loading.hwl: data is a file, not a folder"
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "ok [$case_name]"
