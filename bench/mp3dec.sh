#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# MP3 decoding against mpg123: the same 10-minute 192 kbit/s MP3 (lame from a
# sox synth) to WAV with our decoder and with `mpg123 -w`, in turns, best of
# three each, and the speed ratio; once writing a new file, once replacing an
# existing destination (ours through its temporary file and one rename).
#
#   bench/mp3dec.sh [MINUTES]      (default 10)
#
# Ours is kestrov-convert where it is built (in $KESTROV_BIN, else
# build/release/bin), otherwise the reader-and-writer driver
# kestrov-mp3-decode ($KESTROV_MP3_DECODE, else beside it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
minutes=${1:-10}
driver=${KESTROV_MP3_DECODE:-$bin/kestrov-mp3-decode}
for tool in sox lame mpg123; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-mp3dec.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/out"

if [[ -x $convert ]]; then
  ours_name=kestrov-convert
  ours() { "$convert" -q --overwrite -t wav -o "$work/out" "$work/long.mp3"; }
elif [[ -x $driver ]]; then
  ours_name=kestrov-mp3-decode
  ours() { "$driver" "$work/long.mp3" "$work/out/long.wav"; }
else
  echo "build first: neither $convert nor $driver exists" >&2
  exit 2
fi
theirs() { mpg123 -q -w "$work/out/mpg123.wav" "$work/long.mp3"; }

# Ours and theirs in turns, three of them: the best wall time (ms) of each in
# turn_ms. The argument runs before each run, untimed, with the command's index.
prepare_step=:
prepare_and_sync() { "$prepare_step" "$1"; sync; }
ours_run=(ours)
theirs_run=(theirs)
time_both() {
  prepare_step=$1
  best_in_turns 3 prepare_and_sync ours_run theirs_run
}

seconds=$(( minutes * 60 ))
sox -n -r 44100 -b 16 -c 2 "$work/long.wav" synth "$seconds" sine 440 pinknoise gain -6
lame --quiet -b 192 "$work/long.wav" "$work/long.mp3"
rm -f "$work/long.wav"

# The output of the command about to run (0 ours, 1 theirs) is not there.
outputs=(long.wav mpg123.wav)
no_destination() { rm -f "$work/out/${outputs[$1]}"; }
keep_ours() { [[ -f $work/out/long.wav ]] && cp "$work/out/long.wav" "$work/ours.wav"; }
# A destination of the full size is there to be replaced.
old_destination() {
  [[ -f $work/out/long.wav ]] || cp "$work/reference.wav" "$work/out/long.wav"
  [[ -f $work/out/mpg123.wav ]] || cp "$work/reference.wav" "$work/out/mpg123.wav"
}
mpg123 -q -w "$work/reference.wav" "$work/long.mp3"

report() {
  local case=$1 ours_ms=$2 theirs_ms=$3
  local ours_bytes theirs_bytes
  ours_bytes=$(stat -c %s "$work/ours.wav")
  theirs_bytes=$(stat -c %s "$work/out/mpg123.wav")
  printf '%s min 192 kbit/s MP3 -> WAV, %s: %s %d ms (%d bytes), mpg123 -w %d ms (%d bytes), ratio %s (mpg123/ours)\n' \
    "$minutes" "$case" "$ours_name" "$ours_ms" "$ours_bytes" "$theirs_ms" "$theirs_bytes" \
    "$(awk -v a="$theirs_ms" -v b="$ours_ms" 'BEGIN { printf "%.2f", a / b }')"
}

time_both no_destination
keep_ours
report "new file" "${turn_ms[0]}" "${turn_ms[1]}"

time_both old_destination
keep_ours
report "replacing a destination" "${turn_ms[0]}" "${turn_ms[1]}"
