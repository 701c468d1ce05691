# shellcheck shell=bash disable=SC2034,SC2154  # the scripts read what is set here and set root and work
# What the benchmark scripts share (bash, sourced after `set -euo pipefail`
# with $root set): where the programs are, and the timing helpers.

# The programs' folder: KESTROV_BIN, else the release build's. KESTROV_CONVERT
# names kestrov-convert itself, as it did in some scripts before.
bin=${KESTROV_BIN:-$root/build/release/bin}
convert=${KESTROV_CONVERT:-$bin/kestrov-convert}

# The wall time (ms) of one run of a command, its output thrown away, in last_ms.
timed_run() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  last_ms=$(( (end - start) / 1000000 ))
}

# Commands compared with each other are timed in turns: each of COUNT turns
# runs every command once, in the order given, so that a change in the
# machine's load meets them all alike. Each command is an array named on the
# line; PREPARE runs untimed before each run with the command's index (0 for
# the first). The best wall time (ms) of the i-th command is ${turn_ms[i]};
# best_in_turns_peak also measures the peak resident size (KB) of that run
# into ${turn_kb[i]} (with /usr/bin/time, into $work/time.txt: the commands
# are programs then, not shell functions).
#
#   ours=("$convert" -q -t flac ...) theirs=(flac -5 ...)
#   best_in_turns COUNT PREPARE ours theirs; echo "${turn_ms[0]} ${turn_ms[1]}"
turn_ms=()
turn_kb=()
best_in_turns() { turns_of_runs 0 "$@"; }
best_in_turns_peak() { turns_of_runs 1 "$@"; }
turns_of_runs() {
  # Names of our own that no script's command array takes.
  local _peak=$1 _count=$2 _prepare=$3 _run _i _words
  shift 3
  local _names=("$@")
  turn_ms=() turn_kb=()
  for (( _run = 1; _run <= _count; ++_run )); do
    for _i in "${!_names[@]}"; do
      _words="${_names[_i]}[@]"
      "$_prepare" "$_i"
      if (( _peak )); then
        timed_run /usr/bin/time -f '%M' -o "$work/time.txt" "${!_words}"
      else
        timed_run "${!_words}"
      fi
      if (( _run == 1 || last_ms < turn_ms[_i] )); then
        turn_ms[_i]=$last_ms
        if (( _peak )); then turn_kb[_i]=$(tail -n 1 "$work/time.txt"); fi
      fi
    done
  done
}

# One command alone (nothing to compare it with in the same breath): its best
# wall time (ms) of COUNT runs in best_ms, and with best_of_peak the peak
# resident size (KB) of that run in best_kb.    best_of COUNT PREPARE COMMAND...
best_ms=0
best_kb=0
best_of() { one_of_runs 0 "$@"; }
best_of_peak() { one_of_runs 1 "$@"; }
one_of_runs() {
  local _peak=$1 _count=$2 _prepare=$3
  shift 3
  local _alone=("$@")
  turns_of_runs "$_peak" "$_count" "$_prepare" _alone
  best_ms=${turn_ms[0]}
  best_kb=${turn_kb[0]:-0}
}

# An empty $work/out for the next run (takes and ignores the index).
fresh_out() { rm -rf "$work/out" && mkdir -p "$work/out"; }
# An empty $work/out before the first command of each turn only, so that
# every command's output is there to be measured afterwards.
fresh_turn() { if (( $1 == 0 )); then fresh_out; fi; }
# The size (KB) of files in $work/out.
out_kb() { du -k "$@" | awk '{ s += $1 } END { print s + 0 }'; }
