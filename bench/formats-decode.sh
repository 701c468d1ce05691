#!/usr/bin/env bash
# Decoding to WAV, kestrov-convert against the reference tools, side by side
# on the same source: a MINUTES-long 44.1 kHz stereo tone with noise, as FLAC
# (level 5), Ogg Vorbis (q 5), Opus (128 kbit/s) and AAC in M4A (192 kbit/s),
# each decoded to 16-bit WAV (float for the lossy ones, their own width) by
# kestrov-convert and by ffmpeg, and the FLAC also by flac -d. Then the peak
# memory of kestrov-convert decoding the FLAC of MINUTES and of LONG_MINUTES.
#
#   bench/formats-decode.sh [MINUTES] [LONG_MINUTES]      (defaults 10 and 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
long_minutes=${2:-60}
convert=${KESTROV_CONVERT:-$root/build/release/bin/kestrov-convert}
[[ -x $convert ]] || { echo "build first (scripts/run builds build/release)" >&2; exit 2; }
for tool in sox ffmpeg flac opusenc /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Best wall time (ms) of three runs and the peak resident size (KB) of that run.
best_ms=0 best_kb=0
time_it() {
  best_ms=0 best_kb=0
  local run start end ms
  for run in 1 2 3; do
    rm -rf "$work/out" && mkdir -p "$work/out"
    start=$(date +%s%N)
    /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if (( run == 1 || ms < best_ms )); then
      best_ms=$ms
      best_kb=$(tail -n 1 "$work/time.txt")
    fi
  done
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

make_sources() {  # seconds, name prefix
  sox -n -r 44100 -b 16 -c 2 "$work/$2.wav" synth "$1" sine 1000 pinknoise gain -6
  flac -s -5 -f -o "$work/$2.flac" "$work/$2.wav"
}

seconds=$(( minutes * 60 ))
make_sources "$seconds" src
ffmpeg -nostdin -v error -y -i "$work/src.wav" -c:a libvorbis -q:a 5 "$work/src.ogg"
opusenc --quiet --bitrate 128 "$work/src.wav" "$work/src.opus"
ffmpeg -nostdin -v error -y -i "$work/src.wav" -c:a aac -b:a 192k "$work/src.m4a"
rm -f "$work/src.wav"

# source, wave format for ours, ffmpeg's codec for the same width
rows=(
  "flac pcm:44100:2:16 pcm_s16le"
  "ogg float:44100:2 pcm_f32le"
  "opus float:48000:2 pcm_f32le"
  "m4a float:44100:2 pcm_f32le"
)
for row in "${rows[@]}"; do
  read -r ext format codec <<<"$row"
  time_it "$convert" -q -t wav --wave-format "$format" -o "$work/out" "$work/src.$ext"
  ours=$best_ms ours_kb=$best_kb
  time_it ffmpeg -nostdin -v error -y -i "$work/src.$ext" -c:a "$codec" "$work/out/ffmpeg.wav"
  theirs=$best_ms theirs_kb=$best_kb
  printf '%s min %-4s -> WAV: kestrov-convert %d ms (%d KB), ffmpeg %d ms (%d KB), ratio %s (ffmpeg/ours)\n' \
    "$minutes" "$ext" "$ours" "$ours_kb" "$theirs" "$theirs_kb" "$(ratio "$theirs" "$ours")"
  if [[ $ext == flac ]]; then
    flac_kb=$ours_kb
    time_it flac -s -d -f -o "$work/out/flac.wav" "$work/src.flac"
    printf '%s min flac -> WAV: flac -d %d ms, ratio %s (flac/ours)\n' "$minutes" "$best_ms" "$(ratio "$best_ms" "$ours")"
  fi
done

rm -f "$work"/src.*
make_sources $(( long_minutes * 60 )) long
rm -f "$work/long.wav"
time_it "$convert" -q -t wav -o "$work/out" "$work/long.flac"
printf 'peak memory decoding FLAC: %s min %d KB, ' "$minutes" "$flac_kb"
printf '%s min %d KB\n' "$long_minutes" "$best_kb"
