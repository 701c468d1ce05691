#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# Batches on every core, side by side on the same generated folders:
#   1. 200 ten-second 44.1 kHz stereo WAV files -> 192 kbit/s MP3:
#      kestrov-convert -j N against xargs -P N lame -b 192 and against
#      kestrov-convert -j 1, N = the core count
#   2. the same with 1000 one-second files (per-file overhead) and with 20
#      three-minute files (uneven work)
#   3. a scaling table on the 200-file folder: N = 1, 2, 4, 8, all cores
#   4. 200 ten-second WMA files -> WAV against xargs -P N ffmpeg
#   5. start-up: kestrov-convert --version against lame --version
#   6. the windows (offscreen, kestrov-window-batch) on the 200-file folder
#      against kestrov-convert on it
# and first, one process per file, as a file manager or a shell loop runs it:
#   a. 99 one-second WAV files -> MP3 128k in a shell loop, kestrov-convert at
#      its default files at once against lame --quiet (goal >= 0.9)
#   b. a 0.1 s file at the default files at once against -j 1 (goal: within 10 ms)
#   c. a second run over 2,000 converted files, all skipped (goal < 1 s)
# A kestrov-convert without --jobs runs its rows one at a time: the script
# says so and leaves out what needs N. Ratios are theirs / ours (above 1:
# ours is faster). Builds nothing (scripts/run builds build/release).
#
#   bench/batch.sh [loop]  KESTROV_BIN: the programs' folder; RUNS: best of (3);
#                          loop: only a to c
#
# What is compared runs in turns, RUNS of them, each command once per turn.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
runs=${RUNS:-3}
window=$bin/kestrov-window-batch
[[ -x $convert ]] || { echo "build first: $convert is missing (scripts/run builds build/release)" >&2; exit 2; }
for tool in sox lame ffmpeg xargs; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup installs it)" >&2; exit 2; }
done
cores=$(nproc)

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-batch.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

# The whole help first: grep -q ending early would break the pipe, and pipefail says no.
if [[ $("$convert" --help 2>&1) == *--jobs* ]]; then
  jobs=yes
else
  jobs=no
  echo "note: this kestrov-convert has no --jobs; its rows run one at a time, and the -j N and scaling rows are left out"
fi
# kestrov-convert with N rows at once (N is ignored without --jobs).
ours() { local n=$1; shift; if [[ $jobs == yes ]]; then "$convert" -q -j "$n" "$@"; else "$convert" -q "$@"; fi; }

# `clean` runs before each run. The best wall times (ms) in turn_ms.
clean() { rm -rf "$work/out" && mkdir -p "$work/out"; find "$work/src" -name '*.mp3' -delete -o -name '*.wma.wav' -delete; }
in_turns() {
  best_in_turns "$runs" clean "$@"
  clean
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# One process per file. The loops run in turns, ours then lame, RUNS times.
loop_runs=$(( runs < 5 ? 5 : runs ))
mkdir -p "$work/loop" "$work/small"
sox -n -r 44100 -b 16 -c 2 "$work/one.wav" synth 1 sine 440 pinknoise gain -6
for (( i = 0; i < 99; ++i )); do cp "$work/one.wav" "$work/loop/$(printf 'f%02d' "$i").wav"; done
sox -n -r 44100 -b 16 -c 2 "$work/tenth.wav" synth 0.1 sine 440 gain -6
rm -f "$work/one.wav"
loop_clean() { rm -rf "$work/out" && mkdir -p "$work/out"; rm -f "$work/loop/"*.mp3; }
ours_loop() { local f; for f in "$work/loop/"*.wav; do "$convert" -q -t mp3 --mp3-bitrate 128 -o "$work/out" "$f"; done; }
lame_loop() { local f; for f in "$work/loop/"*.wav; do lame --quiet "$f"; done; }
loop_ours=(ours_loop) loop_lame=(lame_loop)
best_in_turns "$loop_runs" loop_clean loop_ours loop_lame
printf 'one process per file, 99 x 1 s WAV -> MP3 128k: kestrov-convert %6d, lame --quiet %6d | lame / ours %s (goal >= 0.90)\n' \
  "${turn_ms[0]}" "${turn_ms[1]}" "$(ratio "${turn_ms[1]}" "${turn_ms[0]}")"

# Ten runs at a time, so that the whole milliseconds of the clock tell tenths.
tenth() { local i; for (( i = 0; i < 10; ++i )); do rm -rf "$work/out"; "$convert" -q "$@" -t mp3 -o "$work/out" "$work/tenth.wav"; done; }
tenth_default=(tenth) tenth_serial=(tenth -j 1)
best_in_turns "$loop_runs" : tenth_default tenth_serial
printf 'a 0.1 s file, mean of 10 runs: default (-j %d) %s ms, -j 1 %s ms | difference %s ms (goal <= 10)\n' \
  "$cores" "$(awk -v t="${turn_ms[0]}" 'BEGIN { printf "%.1f", t / 10 }')" \
  "$(awk -v t="${turn_ms[1]}" 'BEGIN { printf "%.1f", t / 10 }')" \
  "$(awk -v a="${turn_ms[0]}" -v b="${turn_ms[1]}" 'BEGIN { printf "%.1f", (a - b) / 10 }')"

# 2,000 files converted once; the second run finds every destination there.
sox -n -r 44100 -b 16 -c 2 "$work/small.wav" synth 0.05 sine 440 gain -6
for (( i = 0; i < 2000; ++i )); do cp "$work/small.wav" "$work/small/$(printf 'f%04d' "$i").wav"; done
rm -f "$work/small.wav"
"$convert" -q -t mp3 -o "$work/small-out" "$work/small"
again=("$convert" -t mp3 -o "$work/small-out" "$work/small")
best_of "$runs" : "${again[@]}"
printf 'a second run over 2,000 converted files, all skipped: %6d ms (goal < 1000)\n' "$best_ms"
rm -rf "$work/loop" "$work/small" "$work/small-out" "$work/tenth.wav" "$work/out"
[[ ${1:-} == loop ]] && exit 0

# The folders: one file made by sox, copied.
make_folder() {  # name count seconds
  mkdir -p "$work/src/$1"
  sox -n -r 44100 -b 16 -c 2 "$work/one.wav" synth "$3" sine 440 pinknoise gain -6
  local i
  for (( i = 0; i < $2; ++i )); do cp "$work/one.wav" "$work/src/$1/$(printf 'f%04d' "$i").wav"; done
  rm -f "$work/one.wav"
}
make_folder ten 200 10
make_folder one 1000 1
make_folder long 20 180
mkdir -p "$work/src/wma"
ffmpeg -nostdin -v error -y -i "$work/src/ten/f0000.wav" -c:a wmav2 -b:a 128k "$work/one.wma"
for (( i = 0; i < 200; ++i )); do cp "$work/one.wma" "$work/src/wma/$(printf 'f%04d' "$i").wma"; done
rm -f "$work/one.wma"

# lame and ffmpeg write beside their sources; clean removes those outputs.
lame_all() { find "$work/src/$2" -name '*.wav' -print0 | xargs -0 -P "$1" -n 1 lame --quiet -b 192; }
ffmpeg_all() {
  find "$work/src/wma" -name '*.wma' -print0 |
    xargs -0 -P "$1" -I{} ffmpeg -nostdin -v error -y -i {} -c:a pcm_s16le {}.wav
}

echo "cores: $cores; best of $runs run(s); wall times in ms"
for folder in ten one long; do
  case $folder in
    ten) what="200 x 10 s" ;; one) what="1000 x 1 s" ;; long) what="20 x 3 min" ;;
  esac
  serial=(ours 1 -t mp3 --mp3-bitrate 192 -o "$work/out" "$work/src/$folder")
  lame=(lame_all "$cores" "$folder")
  parallel=(ours "$cores" -t mp3 --mp3-bitrate 192 -o "$work/out" "$work/src/$folder")
  if [[ $jobs == yes ]]; then in_turns serial lame parallel; else in_turns serial lame; fi
  serial_ms=${turn_ms[0]} lame_ms=${turn_ms[1]}
  if [[ $jobs == yes ]]; then
    parallel_ms=${turn_ms[2]}
    printf '%-11s WAV -> MP3 192k: -j %d %6d, xargs -P %d lame %6d, -j 1 %6d | xargs lame / ours %s (goal >= 1.0), speed-up over -j 1 %s\n' \
      "$what" "$cores" "$parallel_ms" "$cores" "$lame_ms" "$serial_ms" "$(ratio "$lame_ms" "$parallel_ms")" \
      "$(ratio "$serial_ms" "$parallel_ms")"
  else
    printf '%-11s WAV -> MP3 192k: one at a time %6d, xargs -P %d lame %6d | xargs lame / ours %s\n' \
      "$what" "$serial_ms" "$cores" "$lame_ms" "$(ratio "$lame_ms" "$serial_ms")"
  fi
done

if [[ $jobs == yes ]]; then
  echo "scaling, 200 x 10 s WAV -> MP3 (goal: speed-up >= 0.9 x N up to the core count)"
  printf '  %5s %8s %9s %10s\n' N ms speed-up "per core"
  ours_ten() { ours "$1" -t mp3 --mp3-bitrate 192 -o "$work/out" "$work/src/ten"; }
  counts=() names=()
  for n in 1 2 4 8 "$cores"; do
    (( n <= cores )) || continue
    [[ " ${counts[*]} " == *" $n "* ]] && continue
    counts+=("$n") names+=("at_$n")
    declare -a "at_$n=(ours_ten $n)"
  done
  in_turns "${names[@]}"
  for i in "${!counts[@]}"; do
    n=${counts[i]} ms=${turn_ms[i]}
    up=$(ratio "${turn_ms[0]}" "$ms")
    printf '  %5d %8d %9s %10s\n' "$n" "$ms" "$up" "$(awk -v u="$up" -v n="$n" 'BEGIN { printf "%.2f", u / n }')"
  done
fi

wma_ours=(ours "$cores" -t wav -o "$work/out" "$work/src/wma")
wma_ffmpeg=(ffmpeg_all "$cores")
in_turns wma_ours wma_ffmpeg
wma_ms=${turn_ms[0]} ffmpeg_ms=${turn_ms[1]}
printf '200 x 10 s  WMA -> WAV: kestrov-convert %6d, xargs -P %d ffmpeg %6d | ffmpeg / ours %s\n' \
  "$wma_ms" "$cores" "$ffmpeg_ms" "$(ratio "$ffmpeg_ms" "$wma_ms")"

# Start-up: hyperfine where installed, else a loop of 200 starts.
if command -v hyperfine >/dev/null; then
  hyperfine -N --warmup 10 --runs 300 --export-json "$work/start.json" "$convert --version" "lame --version" >/dev/null 2>&1
  read -r ours_start lame_start < <(python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"]; print(" ".join("%.2f" % (x["mean"]*1000) for x in r))' "$work/start.json")
  how="hyperfine, mean of 300"
else
  loop_ms() { local start end i; start=$(date +%s%N); for (( i = 0; i < 200; ++i )); do "$@" >/dev/null 2>&1; done; end=$(date +%s%N); awk -v d=$(( end - start )) 'BEGIN { printf "%.2f", d / 200 / 1e6 }'; }
  ours_start=$(loop_ms "$convert" --version)
  lame_start=$(loop_ms lame --version)
  how="a loop of 200"
fi
printf 'start-up (%s): kestrov-convert --version %s ms, lame --version %s ms | lame / ours %s\n' \
  "$how" "$ours_start" "$lame_start" "$(ratio "$lame_start" "$ours_start")"

if [[ -x $window ]]; then
  # The windows' own figure is the time from Convert to the run's end; the
  # command line is timed whole (start, scan, plan and run), each run right
  # beside the windows' one, so that a busy machine weighs on both alike.
  best_window=0
  best_line=0
  for (( run = 1; run <= runs; ++run )); do
    best_of 1 clean ours "$cores" -t mp3 --mp3-bitrate 192 -o "$work/out" "$work/src/ten"
    if (( run == 1 || best_ms < best_line )); then best_line=$best_ms; fi
    clean
    ms=$(QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
         "$window" "$work/src/ten" "$work/out" 2>/dev/null)
    if (( run == 1 || ms < best_window )); then best_window=$ms; fi
  done
  clean
  printf 'windows, 200 x 10 s WAV -> MP3 192k: offscreen %6d, kestrov-convert %6d | windows / command line %s (goal <= 1.10)\n' \
    "$best_window" "$best_line" "$(ratio "$best_window" "$best_line")"
else
  echo "windows case skipped: $window is not built"
fi
