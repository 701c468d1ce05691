#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# WMA speed against ffmpeg: a MINUTES-long WAV to WMA at 128 kbit/s, and that
# WMA back to WAV, each with Kestrov and with ffmpeg in turns, best of three,
# printing the ratios (ffmpeg's time / ours: 1.0 = as fast, above = faster).
# Uses kestrov-convert (in $KESTROV_BIN, else build/release/bin) when it
# converts WMA, otherwise the library driver wma_convert beside it, which it
# builds when neither is there. KESTROV_BUILD_DIR, a build folder, is still taken.
#
#   bench/wma.sh [MINUTES]      (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
: "${KESTROV_BIN:=${KESTROV_BUILD_DIR:+$KESTROV_BUILD_DIR/bin}}"
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
seconds=$(( ${1:-10} * 60 ))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -x "$bin/wma_convert" ] && [ ! -x "$convert" ]; then
  build=$(dirname "$bin")
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j2 --target wma_convert >/dev/null
fi

ffmpeg -nostdin -v error -y -f lavfi -i "sine=f=440:r=44100:d=$seconds" -f lavfi -i "anoisesrc=c=pink:r=44100:a=0.2:d=$seconds" \
  -filter_complex "[0][1]amix=inputs=2,aformat=channel_layouts=stereo" -c:a pcm_s16le "$work/source.wav"

cli=$convert
# The whole help first: grep -q ending early would break the pipe, and pipefail says no.
if [ -x "$cli" ] && [[ $("$cli" --help 2>&1) == *--wma-quality* ]]; then
  mkdir -p "$work/k"
  ours_encode() { "$cli" -q --overwrite -t wma --wma-quality 1 -o "$work/k" "$work/source.wav"; mv "$work/k/source.wma" "$work/ours.wma"; }
  ours_decode() { cp "$work/ref.wma" "$work/k/ref.wma"; "$cli" -q --overwrite -t wav --wave-format PCM:44100:2:16 -o "$work/k" "$work/k/ref.wma"; }
  tool="kestrov-convert"
else
  ours_encode() { "$bin/wma_convert" encode "$work/source.wav" "$work/ours.wma" 128 44100; }
  ours_decode() { "$bin/wma_convert" decode "$work/ref.wma" "$work/ours.wav"; }
  tool="wma_convert"
fi
ffmpeg_encode() { ffmpeg -nostdin -v error -y -i "$work/source.wav" -c:a wmav2 -b:a 128k -ar 44100 "$work/ref.wma"; }
ffmpeg_decode() { ffmpeg -nostdin -v error -y -i "$work/ref.wma" -c:a pcm_s16le "$work/ffmpeg.wav"; }

# Seconds from the best wall time (ms), and the ratio of two times.
s() { awk -v ms="$1" 'BEGIN { printf "%6.2f", ms / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# The decoding half reads ffmpeg's WMA, so ffmpeg encodes first in each turn.
encode_ffmpeg=(ffmpeg_encode) encode_ours=(ours_encode)
best_in_turns 3 : encode_ffmpeg encode_ours
fe=${turn_ms[0]} oe=${turn_ms[1]}
decode_ffmpeg=(ffmpeg_decode) decode_ours=(ours_decode)
best_in_turns 3 : decode_ffmpeg decode_ours
fd=${turn_ms[0]} od=${turn_ms[1]}
printf 'tool: %s, %d min of 44.1 kHz stereo\n' "$tool" $(( seconds / 60 ))
printf 'WAV -> WMA 128k  ffmpeg %s s  ours %s s  ratio %s\n' "$(s "$fe")" "$(s "$oe")" "$(ratio "$fe" "$oe")"
printf 'WMA -> WAV       ffmpeg %s s  ours %s s  ratio %s\n' "$(s "$fd")" "$(s "$od")" "$(ratio "$fd" "$od")"
