#!/usr/bin/env bash
# kestrov-convert's FLAC, Ogg Vorbis, Opus and AAC writers against the
# reference encoders over the same libraries, on one 44.1 kHz stereo file:
#   flac -5, oggenc -q 5, opusenc --bitrate 128, ffmpeg -c:a aac -b:a 192k
# with the wall time, the peak resident size and the output size of each, and
# the peak size of ours on a file of three times the length (flat with length).
#
#   bench/formats.sh [MINUTES] [RUNS]      (defaults 10 and 1; the best of RUNS counts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
runs=${2:-1}
convert=${KESTROV_CONVERT:-$root/build/release/bin/kestrov-convert}
[[ -x $convert ]] || { echo "build first (scripts/run builds build/release)" >&2; exit 2; }
for tool in sox flac oggenc opusenc ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Best wall time (ms) of the runs, the peak resident size (KB) of that run
# and the size (KB) of the one file it wrote into $work/out.
best_ms=0 best_kb=0 out_kb=0
time_it() {
  best_ms=0 best_kb=0
  local run start end ms
  for (( run = 1; run <= runs; ++run )); do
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
  out_kb=$(du -k "$work"/out/* | awk '{ s += $1 } END { print s }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

sox -n -r 44100 -b 16 -c 2 "$work/long.wav" synth $(( minutes * 60 )) sine 1000 pinknoise gain -6

compare() {
  local name=$1 ours_args=$2
  shift 2
  # shellcheck disable=SC2086
  time_it "$convert" -q $ours_args -o "$work/out" "$work/long.wav"
  local ours=$best_ms ours_kb=$best_kb ours_size=$out_kb
  time_it "$@"
  printf '%-22s ours %6d ms %6d KB peak %7d KB out | reference %6d ms %6d KB peak %7d KB out | speed %s (reference/ours)\n' \
    "$name" "$ours" "$ours_kb" "$ours_size" "$best_ms" "$best_kb" "$out_kb" "$(ratio "$best_ms" "$ours")"
}

echo "$minutes min 44.1 kHz 16-bit stereo, best of $runs run(s):"
compare "FLAC level 5" "-t flac --flac-level 5" flac -5 -s -f -o "$work/out/ref.flac" "$work/long.wav"
compare "Vorbis quality 5" "-t ogg --vorbis-quality 5" oggenc -Q -q 5 -o "$work/out/ref.ogg" "$work/long.wav"
compare "Opus 128 kbit/s" "-t opus --opus-bitrate 128" opusenc --quiet --bitrate 128 "$work/long.wav" "$work/out/ref.opus"
compare "AAC 192 kbit/s" "-t m4a --aac-bitrate 192" \
  ffmpeg -nostdin -v error -y -i "$work/long.wav" -c:a aac -b:a 192k -movflags +faststart "$work/out/ref.m4a"

# Peak memory against length: the same targets on a file three times as long.
sox "$work/long.wav" "$work/long.wav" "$work/long.wav" "$work/triple.wav"
mv "$work/triple.wav" "$work/long.wav"
for target in flac ogg opus m4a; do
  time_it "$convert" -q -t "$target" -o "$work/out" "$work/long.wav"
  printf '%s on %d min: %d KB peak\n' "$target" $(( minutes * 3 )) "$best_kb"
done
