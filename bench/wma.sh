#!/usr/bin/env bash
# WMA speed against ffmpeg: a 10-minute WAV to WMA at 128 kbit/s, and that
# WMA back to WAV, each with Kestrov and with ffmpeg, printing the ratios
# (ffmpeg's time / ours: 1.0 = as fast, above = faster).
# Uses build/release/bin/kestrov-convert when it converts WMA, otherwise the
# library driver wma_convert. KESTROV_BUILD_DIR overrides the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTROV_BUILD_DIR:-$root/build/release}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$build/bin/wma_convert" ] && [ ! -x "$build/bin/kestrov-convert" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target wma_convert >/dev/null
fi

ffmpeg -nostdin -v error -y -f lavfi -i "sine=f=440:r=44100:d=600" -f lavfi -i "anoisesrc=c=pink:r=44100:a=0.2:d=600" \
  -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -c:a pcm_s16le "$work/source.wav"

seconds() { local start=$(date +%s.%N); "$@" >/dev/null 2>&1; echo "$(date +%s.%N) - $start" | bc; }

cli="$build/bin/kestrov-convert"
if [ -x "$cli" ] && "$cli" --help 2>&1 | grep -q -- '--wma-quality'; then
  mkdir -p "$work/k"
  ours_encode() { "$cli" -q --overwrite -t wma --wma-quality 1 -o "$work/k" "$work/source.wav"; mv "$work/k/source.wma" "$work/ours.wma"; }
  ours_decode() { cp "$work/ref.wma" "$work/k/ref.wma"; "$cli" -q --overwrite -t wav --wave-format PCM:44100:2:16 -o "$work/k" "$work/k/ref.wma"; }
  tool="kestrov-convert"
else
  ours_encode() { "$build/bin/wma_convert" encode "$work/source.wav" "$work/ours.wma" 128 44100; }
  ours_decode() { "$build/bin/wma_convert" decode "$work/ref.wma" "$work/ours.wav"; }
  tool="wma_convert"
fi
ffmpeg_encode() { ffmpeg -nostdin -v error -y -i "$work/source.wav" -c:a wmav2 -b:a 128k -ar 44100 "$work/ref.wma"; }
ffmpeg_decode() { ffmpeg -nostdin -v error -y -i "$work/ref.wma" -c:a pcm_s16le "$work/ffmpeg.wav"; }

best() {  # the fastest of three runs
  local best=""
  for _ in 1 2 3; do
    local t; t=$(seconds "$@")
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

fe=$(best ffmpeg_encode)
oe=$(best ours_encode)
fd=$(best ffmpeg_decode)
od=$(best ours_decode)
printf 'tool: %s, 10 min of 44.1 kHz stereo\n' "$tool"
printf 'WAV -> WMA 128k  ffmpeg %6.2f s  ours %6.2f s  ratio %.2f\n' "$fe" "$oe" "$(echo "$fe / $oe" | bc -l)"
printf 'WMA -> WAV       ffmpeg %6.2f s  ours %6.2f s  ratio %.2f\n' "$fd" "$od" "$(echo "$fd / $od" | bc -l)"
