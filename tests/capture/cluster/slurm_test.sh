#!/usr/bin/env bash
# A capture spread over a real Slurm started here (controller and one node
# on 127.0.0.1): a few seconds in three parts through scripts/capture-on-slurm.
#   slurm_test.sh CAPTURE SOURCE_DIR
# The first run's part 2 fails: the script must name it, exit 1 and write
# nothing; the same command then runs part 2 alone and joins. The joined
# video must equal a single run in frame count, frame times and sound, every
# frame within 40 dB of the lossless frames. The join must refuse parts that
# are missing, given twice or of another capture. Exits 77 (skipped) when not
# root: slurmd runs jobs as their user.
set -euo pipefail

capture=$1
source_dir=$2
script=$source_dir/scripts/capture-on-slurm
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: a local Slurm needs root" >&2
  exit 77
fi
for program in /usr/sbin/slurmctld /usr/sbin/slurmd /usr/sbin/munged ffmpeg ffprobe; do
  command -v "$program" >/dev/null || { echo "$program missing: run scripts/setup test" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillhaven-slurm.XXXXXX")
# shellcheck source=local_slurm.sh
source "$(dirname "$0")/local_slurm.sh"
finish() {
  local status=$?
  stop_local_slurm
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT
start_local_slurm "$work/slurm"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# Runs a command that must fail with status 1 and say text on standard error.
expect_refusal() {
  local text=$1 status=0
  shift
  "$@" 2>"$work/said" || status=$?
  [ "$status" -eq 1 ] || fail "$* exited $status, not 1: $(cat "$work/said")"
  grep -qF -- "$text" "$work/said" || fail "$* did not say '$text': $(cat "$work/said")"
}

# Three seconds across a change of scene (the opening to the first shuffled
# one): the parts are cut by cost, not by frame count. At x264's CRF 12 the
# frames come within 44 dB of the lossless ones, so that a wrong or shifted
# frame shows.
frames=(--size 160x120 --fps 30 --from 19000 --to 22000)
options=("${frames[@]}" --crf 12 --preset ultrafast)
out=$work/out

# Part 2 fails: a capture that refuses to make it.
cat >"$work/failing-capture" <<FAILING
#!/usr/bin/env bash
for word in "\$@"; do
  [ "\$word" = 2/3 ] && { echo "quillhaven-capture: no room for part 2" >&2; exit 1; }
done
exec $(printf %q "$capture") "\$@"
FAILING
chmod +x "$work/failing-capture"
expect_refusal "part 2/3: FAILED" \
  "$script" --dir "$out" --parts 3 --capture "$work/failing-capture" --workdir "$source_dir" \
  --poll 1 -- "${options[@]}"
grep -qF "part(s) 2 of 3 failed" "$work/said" || fail "the failed part is not named: $(cat "$work/said")"
[ ! -e "$out/show.mp4" ] || fail "a failed part left $out/show.mp4"
[ -e "$out/parts/part-1-of-3.mp4" ] && [ -e "$out/parts/part-3-of-3.mp4" ] ||
  fail "the parts that succeeded are not kept"

# The same command runs part 2 alone, then the join.
"$script" --dir "$out" --parts 3 --capture "$capture" --workdir "$source_dir" --poll 1 \
  -- "${options[@]}" 2>"$work/said" || fail "the rerun failed: $(cat "$work/said")"
grep -qF "parts 2 of 3" "$work/said" || fail "the rerun ran more than part 2: $(cat "$work/said")"
joined=$out/show.mp4
[ -f "$joined" ] || fail "no joined video"

cd "$source_dir"
"$capture" -q "${options[@]}" -o "$work/single.mp4"
"$capture" -q "${frames[@]}" --frames "$work/frames"

probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of csv=p=0 "$3"; }
# A frame's side data (the encoder's note at each part's first frame) prints
# as more fields and an empty line: only the times are compared.
frame_times() { probe v:0 frame=pts_time "$1" | cut -d, -f1 | sed '/^$/d'; }
[ "$(frame_times "$joined")" = "$(frame_times "$work/single.mp4")" ] ||
  fail "the joined frame times differ from a single run's"
count=$(frame_times "$joined" | wc -l)
[ "$count" -eq 90 ] || fail "the joined video holds $count frames, not 90"
sound() { ffmpeg -v error -i "$1" -map 0:a -f s16le - | md5sum; }
[ "$(probe a:0 stream=duration "$joined")" = "$(probe a:0 stream=duration "$work/single.mp4")" ] ||
  fail "the joined sound's length differs from a single run's"
[ "$(sound "$joined")" = "$(sound "$work/single.mp4")" ] ||
  fail "the joined sound differs from a single run's"

# Every frame against the lossless frames of the same range, in luma PSNR.
ffmpeg -v error -i "$joined" -framerate 30 -start_number 570 -i "$work/frames/frame-%06d.png" \
  -lavfi "[0:v][1:v]psnr=stats_file=$work/psnr.log" -f null -
compared=$(wc -l <"$work/psnr.log")
[ "$compared" -eq 90 ] || fail "$compared frames compared, not 90"
worst=$(sed -n 's/.*psnr_y:\([0-9.inf]*\).*/\1/p' "$work/psnr.log" | sort -g | head -n 1)
awk -v p="$worst" 'BEGIN { exit !(p == "inf" || p >= 40) }' || fail "a frame is at $worst dB"

# Each part is video only and starts with a key frame.
parts=("$out"/parts/part-{1,2,3}-of-3.mp4)
for part in "${parts[@]}"; do
  [ "$(ffprobe -v error -show_entries stream=codec_type -of csv=p=0 "$part")" = video ] ||
    fail "$part holds more than a video stream"
  [ "$(probe v:0 frame=key_frame "$part" | head -n 1 | cut -d, -f1)" = 1 ] ||
    fail "$part does not start with a key frame"
done

# The join refuses what is not every part of one capture once.
"$capture" -q --size 160x120 --fps 30 --from 19000 --to 21000 --crf 12 --preset ultrafast --part 1/3 \
  -o "$work/foreign.mp4"
cp "${parts[1]}" "$work/copy.mp4"
expect_refusal "part 2/3 missing" "$capture" --join "${parts[0]}" "${parts[2]}" -o "$work/j.mp4"
expect_refusal "part 2/3 given 2 times" \
  "$capture" --join "${parts[@]}" "$work/copy.mp4" -o "$work/j.mp4"
expect_refusal "$work/foreign.mp4 is part 1/3 of another capture" \
  "$capture" --join "$work/foreign.mp4" "${parts[@]}" -o "$work/j.mp4"
expect_refusal "$work/single.mp4 is not a part of a capture" \
  "$capture" --join "${parts[@]}" "$work/single.mp4" -o "$work/j.mp4"
[ ! -e "$work/j.mp4" ] || fail "a refused join wrote its output"
echo "ok: three parts on Slurm joined as a single run (worst frame $worst dB), failures and foreign parts refused"
