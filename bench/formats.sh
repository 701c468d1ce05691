#!/usr/bin/env bash
# kestrov-convert's FLAC, Ogg Vorbis, Opus and AAC writers and its library
# reader against the reference tools over the same libraries, side by side on
# one MINUTES-long 44.1 kHz 16-bit stereo file (a tone with noise):
#   encoding:  flac -5, oggenc -q 5, opusenc --bitrate 128, ffmpeg -c:a aac -b:a 192k
#   decoding each of those files back to WAV: ffmpeg (and flac -d for the FLAC),
#              in the same width (16-bit for FLAC, float for the lossy ones)
# with the wall time, the peak resident size and the output size of each; then
# the peak size of ours, encoding and decoding, on a file three times as long
# (it should stay flat with length).
#
#   bench/formats.sh [MINUTES] [RUNS]      (defaults 10 and 1; the best of RUNS counts)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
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
# and the size (KB) of what it wrote into $work/out.
out_kb=0
time_it() {
  best_of_peak "$runs" fresh_out "$@"
  out_kb=$(du -k "$work"/out/* | awk '{ s += $1 } END { print s }')
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

line() {  # name, ours ms, KB, out KB, reference name, ms, KB, out KB
  printf '%-24s ours %6d ms %7d KB peak %7d KB out | %-8s %6d ms %7d KB peak %7d KB out | %s x\n' \
    "$1" "$2" "$3" "$4" "$5" "$6" "$7" "$8" "$(ratio "$6" "$2")"
}

sox -n -r 44100 -b 16 -c 2 "$work/long.wav" synth $(( minutes * 60 )) sine 1000 pinknoise gain -6

# ext, our options, then the reference's command, which writes $work/out/ref.EXT;
# its output is kept as the source of the decoding half.
encode() {
  local ext=$1 ours_args=$2
  shift 2
  # shellcheck disable=SC2086
  time_it "$convert" -q $ours_args -o "$work/out" "$work/long.wav"
  local ours=$best_ms ours_kb=$best_kb ours_size=$out_kb
  time_it "$@"
  cp "$work/out/ref.$ext" "$work/src.$ext"
  line "encode $ext" "$ours" "$ours_kb" "$ours_size" "$(basename "$1")" "$best_ms" "$best_kb" "$out_kb"
}

# ext, our wave format, ffmpeg's codec of the same width
decode() {
  local ext=$1 format=$2 codec=$3
  time_it "$convert" -q -t wav --wave-format "$format" -o "$work/out" "$work/src.$ext"
  local ours=$best_ms ours_kb=$best_kb ours_size=$out_kb
  time_it ffmpeg -nostdin -v error -y -i "$work/src.$ext" -c:a "$codec" "$work/out/ffmpeg.wav"
  line "decode $ext to WAV" "$ours" "$ours_kb" "$ours_size" ffmpeg "$best_ms" "$best_kb" "$out_kb"
  if [[ $ext == flac ]]; then
    time_it flac -s -d -f -o "$work/out/flac.wav" "$work/src.flac"
    line "decode flac to WAV" "$ours" "$ours_kb" "$ours_size" "flac -d" "$best_ms" "$best_kb" "$out_kb"
  fi
}

echo "$minutes min 44.1 kHz 16-bit stereo, best of $runs run(s); the last column is reference time / ours:"
encode flac "-t flac --flac-level 5" flac -5 -s -f -o "$work/out/ref.flac" "$work/long.wav"
encode ogg "-t ogg --vorbis-quality 5" oggenc -Q -q 5 -o "$work/out/ref.ogg" "$work/long.wav"
encode opus "-t opus --opus-bitrate 128" opusenc --quiet --bitrate 128 "$work/long.wav" "$work/out/ref.opus"
encode m4a "-t m4a --aac-bitrate 192" \
  ffmpeg -nostdin -v error -y -i "$work/long.wav" -c:a aac -b:a 192k -movflags +faststart "$work/out/ref.m4a"

decode flac pcm:44100:2:16 pcm_s16le
decode ogg float:44100:2 pcm_f32le
decode opus float:48000:2 pcm_f32le
decode m4a float:44100:2 pcm_f32le

# Peak memory against length: the same work on a file three times as long.
sox "$work/long.wav" "$work/long.wav" "$work/long.wav" "$work/triple.wav"
mv "$work/triple.wav" "$work/long.wav"
rm -f "$work"/src.*
for target in flac ogg opus m4a; do
  time_it "$convert" -q -t "$target" -o "$work/out" "$work/long.wav"
  encoded_kb=$best_kb
  cp "$work/out/long.$target" "$work/src.$target"
  time_it "$convert" -q -t wav -o "$work/out" "$work/src.$target"
  printf '%-4s on %d min: encoding %d KB peak, decoding %d KB peak\n' "$target" $(( minutes * 3 )) \
    "$encoded_kb" "$best_kb"
  rm -f "$work/src.$target"
done
