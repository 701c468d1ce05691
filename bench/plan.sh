#!/usr/bin/env bash
# shellcheck disable=SC2034  # the command arrays are read by name (bench/common.sh)
# The plan of a large batch before its first row: a tree of FILES tiny WAV
# files (100 artists x 10 albums x FILES/1000 tracks), then
#   1. kestrov-plan-batch: listing, destinations and clash check, folder
#      checks and the free-space estimate, as kestrov-convert plans them;
#   2. kestrov-convert --dry-run over the same tree, plan printed to /dev/null.
# Targets: under 2 s and under 3 s for 100,000 files. The two run in turns,
# best of three each. KESTROV_BIN names the programs' folder
# (KESTROV_BUILD_DIR, a build folder, is still taken).
#
#   bench/plan.sh [FILES]      (default 100000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
: "${KESTROV_BIN:=${KESTROV_BUILD_DIR:+$KESTROV_BUILD_DIR/bin}}"
# shellcheck source=bench/common.sh
source "$root/bench/common.sh"
files=${1:-100000}
plan=${KESTROV_PLAN_BATCH:-$bin/kestrov-plan-batch}
for tool in "$convert" "$plan"; do
  [[ -x $tool ]] || { echo "$tool is missing: build first (scripts/run builds build/release)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrov-plan.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A 44-byte header of an empty CD-quality wave file, copied into every track.
python3 - "$work/in" "$files" <<'PY'
import os, struct, sys
top, files = sys.argv[1], int(sys.argv[2])
header = b"RIFF" + struct.pack("<I", 36) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 2, 44100, 176400, 4, 16) \
    + b"data" + struct.pack("<I", 0)
tracks = max(1, files // 1000)
made = 0
for artist in range(100):
    for album in range(10):
        folder = os.path.join(top, "Artist %03d" % artist, "Album %02d" % album)
        os.makedirs(folder)
        for track in range(tracks):
            with open(os.path.join(folder, "%03d Track.wav" % track), "wb") as f:
                f.write(header)
            made += 1
print("made %d files in %s" % (made, top))
PY

echo "plan (one run):"
"$plan" -q -t mp3 -o "$work/out" "$work/in"
plan_run=("$plan" -q -t mp3 -o "$work/out" "$work/in")
dry_run=("$convert" --dry-run -q -t mp3 -o "$work/out" "$work/in")
best_in_turns 3 : plan_run dry_run
echo "plan, best of 3:               ${turn_ms[0]} ms (target 2000)"
echo "kestrov-convert --dry-run, best of 3: ${turn_ms[1]} ms (target 3000)"
lines=$("$convert" --dry-run -q -t mp3 -o "$work/out" "$work/in" | wc -l)
echo "dry-run lines: $lines"
