#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# kestrov-convert's FLAC, Ogg Vorbis, Opus and AAC writers and its library
# reader against the reference tools over the same libraries, side by side on
# one MINUTES-long 44.1 kHz 16-bit stereo file (a tone with noise):
#   encoding:  flac -5, oggenc -q 5, opusenc --bitrate 128, ffmpeg -c:a aac -b:a 192k
#   decoding each of those files back to WAV: ffmpeg (and flac -d for the FLAC),
#              in the same width (16-bit for FLAC, float for the lossy ones);
#              FLAC of 0.1 s (50 processes) and 60 s against flac -d
# with the wall time, the peak resident size and the output size of each; then
# the peak size of ours, encoding and decoding, on a file three times as long
# (it should stay flat with length).
#
#   bench/formats.sh [MINUTES] [RUNS] [flac-only]
#                     (defaults 10 and 1; the best of RUNS counts; flac-only: the
#                     two FLAC to WAV rows alone, RUNS turns each, at least 3)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
minutes=${1:-10}
runs=${2:-1}
only=${3:-}
[[ -x $convert ]] || { echo "build first (scripts/run builds build/release)" >&2; exit 2; }
for tool in sox flac oggenc opusenc ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Ours and the reference in turns: the best wall time (ms) of each and the
# peak resident size (KB) of that run, in turn_ms and turn_kb.
time_both() { best_in_turns_peak "$runs" fresh_turn ours theirs; }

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
  # shellcheck disable=SC2206
  ours=("$convert" -q $ours_args -o "$work/out" "$work/long.wav")
  theirs=("$@")
  time_both
  cp "$work/out/ref.$ext" "$work/src.$ext"
  line "encode $ext" "${turn_ms[0]}" "${turn_kb[0]}" "$(out_kb "$work/out/long.$ext")" \
    "$(basename "$1")" "${turn_ms[1]}" "${turn_kb[1]}" "$(out_kb "$work/out/ref.$ext")"
}

# ext, our wave format, ffmpeg's codec of the same width; for FLAC, flac -d as well
decode() {
  local ext=$1 format=$2 codec=$3 reference
  ours=("$convert" -q -t wav --wave-format "$format" -o "$work/out" "$work/src.$ext")
  for reference in ffmpeg "flac -d"; do
    case $reference in
      ffmpeg) theirs=(ffmpeg -nostdin -v error -y -i "$work/src.$ext" -c:a "$codec" "$work/out/ref.wav") ;;
      *) [[ $ext == flac ]] || continue; theirs=(flac -s -d -f -o "$work/out/ref.wav" "$work/src.flac") ;;
    esac
    time_both
    line "decode $ext to WAV" "${turn_ms[0]}" "${turn_kb[0]}" "$(out_kb "$work/out/src.wav")" \
      "$reference" "${turn_ms[1]}" "${turn_kb[1]}" "$(out_kb "$work/out/ref.wav")"
  done
}

# A FLAC source is read by libFLAC alone: a 0.1 s file (50 processes in a row,
# as a file manager's one process per file) and a 60 s one, against flac -d.
# The load average goes with them: other work on the machine slows the
# process starts more than the decoding.
fresh_flac() { rm -f "$work/out"/*.wav; mkdir -p "$work/out"; }
flac_rows() {
  local seconds=$1 repeat=$2
  sox -n -r 44100 -b 16 -c 2 "$work/s$seconds.wav" synth "$seconds" sine 1000 pinknoise gain -6
  flac -s -f -o "$work/s$seconds.flac" "$work/s$seconds.wav"
  ours=(bash -c "for ((i = 0; i < $repeat; ++i)); do '$convert' -q --overwrite -t wav -o '$work/out' '$work/s$seconds.flac'; done")
  theirs=(bash -c "for ((i = 0; i < $repeat; ++i)); do flac -s -d -f -o '$work/out/ref.wav' '$work/s$seconds.flac'; done")
  best_in_turns "$(( runs < 3 ? 3 : runs ))" fresh_flac ours theirs
  printf '%-24s ours %6d ms | flac -d %6d ms | %s x (goal >= 0.9) | load %s\n' "FLAC $seconds s to WAV x$repeat" \
    "${turn_ms[0]}" "${turn_ms[1]}" "$(ratio "${turn_ms[1]}" "${turn_ms[0]}")" "$(cut -d ' ' -f 1-3 /proc/loadavg)"
}
if [[ $only == flac-only ]]; then
  echo "FLAC to WAV, best of $(( runs < 3 ? 3 : runs )) turns; reference time / ours:"
  flac_rows 0.1 50
  flac_rows 60 1
  exit 0
fi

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

flac_rows 0.1 50
flac_rows 60 1

# Peak memory against length: the same work on a file three times as long.
sox "$work/long.wav" "$work/long.wav" "$work/long.wav" "$work/triple.wav"
mv "$work/triple.wav" "$work/long.wav"
rm -f "$work"/src.*
for target in flac ogg opus m4a; do
  best_of_peak "$runs" fresh_out "$convert" -q -t "$target" -o "$work/out" "$work/long.wav"
  encoded_kb=$best_kb
  cp "$work/out/long.$target" "$work/src.$target"
  best_of_peak "$runs" fresh_out "$convert" -q -t wav -o "$work/out" "$work/src.$target"
  printf '%-4s on %d min: encoding %d KB peak, decoding %d KB peak\n' "$target" $(( minutes * 3 )) \
    "$encoded_kb" "$best_kb"
  rm -f "$work/src.$target"
done
