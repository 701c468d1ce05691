#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# What copying tags costs a row: one tagged 3-minute MP3 (ffmpeg's metadata and
# a 300 KB JPEG cover) converted by kestrov-convert with and without
# --no-tags, the two alternating in one run; the best of RUNS each.
# The target is TARGET, or FLAC when the program writes it, else the first
# of wma, mp3, wav that it does. Builds nothing (scripts/run builds
# build/release).
#
#   bench/tags.sh [MINUTES] [RUNS] [TARGET]      (defaults 3, 5 and flac)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
minutes=${1:-3}
runs=${2:-5}
if [[ ! -x $convert ]]; then
  echo "build first: $convert does not exist (scripts/run builds build/release)" >&2
  exit 2
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing (scripts/setup installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-tags.XXXXXX")
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -v error -y -f lavfi -i "nullsrc=s=800x600,geq=lum='random(1)*255':cb=128:cr=128" \
  -frames:v 1 -q:v 3 "$work/cover.jpg"
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$(( minutes * 60 ))" \
  -i "$work/cover.jpg" -map 0:a -map 1:v -ac 2 -c:a libmp3lame -b:a 192k -c:v copy -id3v2_version 4 \
  -metadata title='Pašta – 日本 ✓' -metadata artist='Ärne Ñ' -metadata album='Ålbum' -metadata track=3/12 \
  -metadata disc=1/2 -metadata date=2004 -metadata genre=Folk -metadata REPLAYGAIN_TRACK_GAIN='-7.25 dB' \
  -metadata REPLAYGAIN_TRACK_PEAK=0.998871 "$work/song.mp3"

target=
for t in ${3:-} flac wma mp3 wav; do
  mkdir -p "$work/probe"
  if "$convert" -q -t "$t" -o "$work/probe" "$work/song.mp3" >/dev/null 2>&1; then target=$t; break; fi
done
[[ -n $target ]] || { echo "kestrov-convert converts to none of flac, wma, mp3, wav" >&2; exit 1; }

with_tags=("$convert" -q -t "$target" -o "$work/out" "$work/song.mp3")
without_tags=("$convert" -q -t "$target" --no-tags -o "$work/out" "$work/song.mp3")
best_in_turns "$runs" fresh_out with_tags without_tags
awk -v m="$minutes" -v t="$target" -v a="${turn_ms[0]}" -v b="${turn_ms[1]}" 'BEGIN {
  printf "%s min MP3 -> %s: with tags %d ms, --no-tags %d ms, tag copy %.1f %% of the row (goal < 5 %%)\n",
         m, t, a, b, (b > 0 ? 100 * (a - b) / b : 0) }'
