#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# What loudness costs a 10-minute 44.1 kHz stereo wave file converted to MP3
# (192 kbit/s) by kestrov-convert: plain, measured while converting
# (--replaygain track) and normalised (--normalize -16, which reads the
# source twice). Best wall time of three turns, the three
# runs of a turn one after another. Targets: measuring adds
# at most 10 %, normalising at most doubles the plain time. Then album gain:
# a FLAC batch of one folder (-j 4) with --replaygain album, paired in turns
# with the same batch without it, keeps at least 0.8 of its speed; and 2,000
# one-second files in one album folder peak under 150 MB. Builds nothing
# (scripts/run builds build/release).
#
#   bench/loudness.sh [MINUTES]      (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
minutes=${1:-10}
if [[ ! -x $convert ]]; then
  echo "build first: $convert does not exist (scripts/run builds build/release)" >&2
  exit 2
fi
command -v sox >/dev/null || { echo "sox is missing (scripts/setup installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-loudness.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Music-like material: pink noise under a few tones, with a slow swell.
sox -n -r 44100 -b 16 -c 2 "$work/long.wav" synth "$((minutes * 60))" pinknoise synth sine mix 220 \
  synth sine mix 660 tremolo 0.1 40 gain -n -3

common=(-q -j 1 -t mp3 --mp3-bitrate 192 -o "$work/out" "$work/long.wav")
# The three in turns, so that a change in the machine's load meets each alike.
plain_run=("$convert" "${common[@]}")
scan_run=("$convert" --replaygain track "${common[@]}")
norm_run=("$convert" --normalize -16 "${common[@]}")
best_in_turns 3 fresh_out plain_run scan_run norm_run
plain=${turn_ms[0]} scan=${turn_ms[1]} norm=${turn_ms[2]}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "${minutes}-minute WAV -> MP3 192 kbit/s, best of 3:"
printf '  plain          %6d ms\n' "$plain"
printf '  --replaygain   %6d ms  (%sx plain; target at most 1.10x)\n' "$scan" "$(ratio "$scan" "$plain")"
printf '  --normalize    %6d ms  (%sx plain; target at most 2x)\n' "$norm" "$(ratio "$norm" "$plain")"

# Album gain on a FLAC batch: 24 files of 20 s in one folder, four at once.
mkdir -p "$work/album"
for i in $(seq 1 24); do
  sox -n -r 44100 -b 16 -c 2 "$work/album/$i.wav" synth 20 pinknoise synth sine mix $((200 + i * 10)) gain -n -$((3 + i % 7))
done
batch=(-q -j 4 -t flac -o "$work/out" "$work/album")
flac_plain=("$convert" "${batch[@]}")
flac_album=("$convert" --replaygain album "${batch[@]}")
best_in_turns 3 fresh_out flac_plain flac_album
speed=$(ratio "${turn_ms[0]}" "${turn_ms[1]}")
echo "24 x 20 s WAV -> FLAC, -j 4, best of 3 in turns:"
printf '  plain               %6d ms\n' "${turn_ms[0]}"
printf '  --replaygain album  %6d ms  (speed %sx plain; target at least 0.80x)\n' "${turn_ms[1]}" "$speed"

# Memory of one album of many files: 2,000 one-second files in one folder.
rm -rf "$work/album" && mkdir -p "$work/many"
sox -n -r 44100 -b 16 -c 2 "$work/one.wav" synth 1 pinknoise gain -n -6
for i in $(seq 1 2000); do cp "$work/one.wav" "$work/many/$i.wav"; done
best_of_peak 1 fresh_out "$convert" --replaygain album -q -t flac -o "$work/out" "$work/many"
many_album_kb=$best_kb
best_of_peak 1 fresh_out "$convert" --replaygain track -q -t flac -o "$work/out" "$work/many"
echo "2,000 one-second files in one folder -> FLAC:"
printf '  --replaygain album  peak %6d KB  (target under 150 MB = 153600 KB)\n' "$many_album_kb"
printf '  --replaygain track  peak %6d KB\n' "$best_kb"
