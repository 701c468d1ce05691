# shellcheck shell=bash disable=SC2034,SC2154  # the scripts read best_ms and best_kb and set work
# Timing helpers that the benchmark scripts source (bash, after `set -euo pipefail`).

# The wall time (ms) of one run of a command, its output thrown away, in last_ms.
timed_run() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  last_ms=$(( (end - start) / 1000000 ))
}

# The best wall time (ms) of COUNT runs of a command in best_ms; PREPARE runs
# untimed before each.    best_of COUNT PREPARE COMMAND...
best_ms=0
best_of() {
  local count=$1 prepare=$2 run
  shift 2
  best_ms=0
  for (( run = 1; run <= count; ++run )); do
    "$prepare"
    timed_run "$@"
    if (( run == 1 || last_ms < best_ms )); then best_ms=$last_ms; fi
  done
}

# As best_of, and the peak resident size (KB) of the best run in best_kb
# (measured by /usr/bin/time into $work/time.txt).
best_kb=0
best_of_peak() {
  local count=$1 prepare=$2 run
  shift 2
  best_ms=0 best_kb=0
  for (( run = 1; run <= count; ++run )); do
    "$prepare"
    timed_run /usr/bin/time -f '%M' -o "$work/time.txt" "$@"
    if (( run == 1 || last_ms < best_ms )); then
      best_ms=$last_ms
      best_kb=$(tail -n 1 "$work/time.txt")
    fi
  done
}

# An empty $work/out for the next run.
fresh_out() { rm -rf "$work/out" && mkdir -p "$work/out"; }
