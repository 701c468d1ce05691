#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# The MP3 writer against the encoder's command line (lame, the same LAME):
#   1. one 10-minute 44.1 kHz stereo wave file to 192 kbit/s, and to VBR
#      quality 2 (lame -V2)
#   2. a folder of 200 ten-second files (kestrov-convert only), against a
#      shell loop of lame calls
# kestrov-convert is timed when it is built; otherwise kestrov-mp3-encode,
# which drives the MP3 writer directly. Builds nothing (scripts/run builds
# build/release).
#
#   bench/mp3.sh [MINUTES] [FILES]      (defaults 10 and 200)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
minutes=${1:-10}
files=${2:-200}
encode=$bin/kestrov-mp3-encode
if [[ ! -x $convert && ! -x $encode ]]; then
  echo "build first: neither $convert nor $encode exists (scripts/run builds build/release)" >&2
  exit 2
fi
for tool in sox lame; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-mp3.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Ours and lame in turns, three of them: the best wall time (ms) of each in turn_ms.
time_both() { best_in_turns 3 fresh_out ours_run lame_run; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

sox -n -r 44100 -b 16 -c 2 "$work/long.wav" synth $(( minutes * 60 )) sine 1000 pinknoise gain -6

if [[ -x $convert ]]; then
  ours_name=kestrov-convert
  ours() { "$convert" -q -t mp3 --mp3-bitrate 192 -o "$work/out" "$work/long.wav"; }
else
  ours_name=kestrov-mp3-encode
  ours() { "$encode" "$work/long.wav" "$work/out/long.mp3" 192; }
fi
ours_run=(ours)
lame_run=(lame --quiet -b 192 "$work/long.wav" "$work/out/lame.mp3")
time_both
ours_ms=${turn_ms[0]} lame_ms=${turn_ms[1]}
printf '%s min 44.1 kHz stereo -> 192 kbit/s: %s %d ms, lame %d ms, speed ratio %s (lame/ours; goal >= 0.97)\n' \
  "$minutes" "$ours_name" "$ours_ms" "$lame_ms" "$(ratio "$lame_ms" "$ours_ms")"

if [[ -x $convert ]]; then
  ours_run=("$convert" -q -t mp3 --mp3-vbr 2 -o "$work/out" "$work/long.wav")
  lame_run=(lame --quiet -V2 "$work/long.wav" "$work/out/lame.mp3")
  # Both outputs stay for their sizes: out/ is emptied before each turn only.
  best_in_turns 3 fresh_turn ours_run lame_run
  ours_ms=${turn_ms[0]} lame_ms=${turn_ms[1]}
  ours_kb=$(out_kb "$work/out/long.mp3") lame_kb=$(out_kb "$work/out/lame.mp3")
  printf '%s min 44.1 kHz stereo -> VBR V2: kestrov-convert %d ms %d KB, lame -V2 %d ms %d KB, speed ratio %s (lame/ours; goal >= 0.95)\n' \
    "$minutes" "$ours_ms" "$ours_kb" "$lame_ms" "$lame_kb" "$(ratio "$lame_ms" "$ours_ms")"
else
  echo "VBR case skipped: kestrov-convert is not built"
fi

if [[ ! -x $convert ]]; then
  echo "folder case skipped: kestrov-convert is not built"
  exit 0
fi
rm -f "$work/long.wav"
mkdir -p "$work/folder"
sox -n -r 44100 -b 16 -c 2 "$work/ten.wav" synth 10 sine 440 pinknoise gain -6
for (( i = 0; i < files; ++i )); do cp "$work/ten.wav" "$work/folder/$(printf 'f%03d' "$i").wav"; done
rm -f "$work/ten.wav"

lame_loop() { local f; for f in "$work"/folder/*.wav; do lame --quiet -b 192 "$f" "$work/out/$(basename "$f" .wav).mp3"; done; }
ours_run=("$convert" -q -t mp3 --mp3-bitrate 192 -o "$work/out" "$work/folder")
lame_run=(lame_loop)
time_both
ours_ms=${turn_ms[0]} lame_ms=${turn_ms[1]}
printf '%d x 10 s files -> 192 kbit/s: kestrov-convert on the folder %d ms, loop of lame %d ms, speed ratio %s (loop/ours; goal > 1)\n' \
  "$files" "$ours_ms" "$lame_ms" "$(ratio "$lame_ms" "$ours_ms")"
