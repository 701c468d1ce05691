#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# kestrov-convert against the reference tools on WAV work, side by side:
#   1. 48 kHz 24-bit stereo to 44.1 kHz 16-bit stereo, against sox (rate -h)
#   2. 44.1 kHz 16-bit stereo to IMA ADPCM, against ffmpeg
#   3. peak memory of kestrov-convert for a short and a long file
#
#   bench/wav.sh [MINUTES] [LONG_MINUTES]      (defaults 10 and 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
minutes=${1:-10}
long_minutes=${2:-60}
[[ -x $convert ]] || { echo "build first (scripts/run builds build/release)" >&2; exit 2; }
for tool in sox ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-wav.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Ours and theirs in turns, three of them: the best wall time (ms) of each
# and the peak resident size (KB) of that run, in turn_ms and turn_kb.
time_both() { best_in_turns_peak 3 fresh_out ours theirs; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

seconds=$(( minutes * 60 ))
sox -n -r 48000 -b 24 -c 2 "$work/hi.wav" synth "$seconds" sine 1000 pinknoise gain -6
sox -n -r 44100 -b 16 -c 2 "$work/cd.wav" synth "$seconds" sine 1000 pinknoise gain -6

ours=("$convert" -q -t wav -o "$work/out" "$work/hi.wav")
theirs=(sox -D "$work/hi.wav" -b 16 "$work/out/sox.wav" rate -h 44100)
time_both
ours_kb=${turn_kb[0]}
printf '%s min 48 kHz 24-bit -> 44.1 kHz 16-bit: kestrov-convert %d ms, sox %d ms, ratio %s (sox/ours)\n' \
  "$minutes" "${turn_ms[0]}" "${turn_ms[1]}" "$(ratio "${turn_ms[1]}" "${turn_ms[0]}")"

ours=("$convert" -q -t wav --wave-format ima-adpcm:44100:2 -o "$work/out" "$work/cd.wav")
theirs=(ffmpeg -nostdin -v error -y -i "$work/cd.wav" -c:a adpcm_ima_wav "$work/out/ffmpeg.wav")
time_both
printf '%s min 44.1 kHz 16-bit -> IMA ADPCM: kestrov-convert %d ms, ffmpeg %d ms, ratio %s (ffmpeg/ours)\n' \
  "$minutes" "${turn_ms[0]}" "${turn_ms[1]}" "$(ratio "${turn_ms[1]}" "${turn_ms[0]}")"

sox -n -r 48000 -b 24 -c 2 "$work/long.wav" synth $(( long_minutes * 60 )) sine 1000 gain -6
rm -f "$work/cd.wav"
best_of_peak 3 fresh_out "$convert" -q -t wav -o "$work/out" "$work/long.wav"
printf 'peak memory of kestrov-convert: %d KB for %s min, %d KB for %s min\n' \
  "$ours_kb" "$minutes" "$best_kb" "$long_minutes"
