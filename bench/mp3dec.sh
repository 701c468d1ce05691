#!/usr/bin/env bash
# MP3 decoding against mpg123: the same 10-minute 192 kbit/s MP3 (lame from a
# sox synth) to WAV with our decoder and with `mpg123 -w`, best of three runs
# each, and the speed ratio.
#
#   bench/mp3dec.sh [MINUTES]      (default 10)
#
# Ours is kestrov-convert where it is built ($KESTROV_CONVERT, else
# build/release/bin/kestrov-convert), otherwise the reader-and-writer driver
# kestrov-mp3-decode ($KESTROV_MP3_DECODE, else build/release/bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
bin=${KESTROV_BIN:-$root/build/release/bin}
convert=${KESTROV_CONVERT:-$bin/kestrov-convert}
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

# Best wall time (ms) of three runs.
best_ms=0
time_it() {
  best_ms=0
  local run start end ms
  for run in 1 2 3; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if (( run == 1 || ms < best_ms )); then best_ms=$ms; fi
  done
}

seconds=$(( minutes * 60 ))
sox -n -r 44100 -b 16 -c 2 "$work/long.wav" synth "$seconds" sine 440 pinknoise gain -6
lame --quiet -b 192 "$work/long.wav" "$work/long.mp3"
rm -f "$work/long.wav"

time_it ours
ours_ms=$best_ms
time_it theirs
theirs_ms=$best_ms

ours_bytes=$(stat -c %s "$work/out/long.wav")
theirs_bytes=$(stat -c %s "$work/out/mpg123.wav")
printf '%s min 192 kbit/s MP3 -> WAV: %s %d ms (%d bytes), mpg123 -w %d ms (%d bytes), ratio %s (mpg123/ours)\n' \
  "$minutes" "$ours_name" "$ours_ms" "$ours_bytes" "$theirs_ms" "$theirs_bytes" \
  "$(awk -v a="$theirs_ms" -v b="$ours_ms" 'BEGIN { printf "%.2f", a / b }')"
