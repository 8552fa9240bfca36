#!/usr/bin/env bash
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#          TARGET: run_line comm_file definition_records product_records
#          record_files image metafile (default: all)
#
# Runs each fuzz target (fuzz/*_fuzz.cpp) on its seed corpus fuzz/corpus/<target>
# for SECONDS (default 600), as many at once as there are processors.
# The targets come from the sanitizer build (build-asan/, or
# $VEXO_ASAN_BUILD_DIR), which is made when it lacks them. Inputs that reach
# new code are kept in <build>/fuzz-corpus/<target>; an input that makes a
# target fail is saved in <build>/fuzz-findings/<target>/ and ends this
# script with a non-zero status, also when the fuzzer itself ran on (a crash
# file written by a process the target started counts as well). Each
# target's executions are listed at the end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
answer_help "$@"
build="${VEXO_ASAN_BUILD_DIR:-$root/build-asan}"
all_targets=(run_line comm_file definition_records product_records record_files image metafile)
seconds="${1:-600}"
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || refuse "SECONDS is a whole number of seconds, not \"$seconds\""
shift || true
targets=("$@")
for t in "${targets[@]}"; do
  # A target of the build that the list does not name yet is taken as well.
  [[ " ${all_targets[*]} " == *" $t "* ]] || [ -x "$build/fuzz/fuzz_$t" ] || refuse "unknown target \"$t\""
done
if [ ${#targets[@]} -eq 0 ]; then
  targets=("${all_targets[@]}")
fi
missing=0
for t in "${targets[@]}"; do
  [ -x "$build/fuzz/fuzz_$t" ] || missing=1
done
if [ "$missing" = 1 ]; then
  VEXO_BUILD_DIR="$build" VEXO_SANITIZE=1 "$root/scripts/build.sh"
fi
# shellcheck source=sanitizers/env.sh
source "$root/scripts/sanitizers/env.sh"

run_target() {
  local t="$1"
  local work="$build/fuzz-corpus/$t" findings="$build/fuzz-findings/$t" log="$build/fuzz-logs/$t.log"
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  ls -A "$findings" | sort >"$log.before"
  # New inputs go to the first folder, never into the seeds of the repository.
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$findings/" "$work" "$root/fuzz/corpus/$t" >"$log" 2>&1; then
    echo ok >"$log.result"
  else
    echo fault >"$log.result"
  fi
  # What this run saved: a fuzzer that ran to its end may still have saved
  # inputs (the crash of a process the target started). A slow input
  # ("slow-unit-...") is no fault, only worth a look.
  ls -A "$findings" | sort | comm -13 "$log.before" - >"$log.saved"
  grep -v '^slow-unit-' "$log.saved" >"$log.found" || true
}

jobs="$(nproc)"
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

faults=0
for t in "${targets[@]}"; do
  log="$build/fuzz-logs/$t.log"
  findings="$build/fuzz-findings/$t"
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  corpus="$(find "$build/fuzz-corpus/$t" -type f | wc -l)"
  result="$(cat "$log.result")"
  found="$(wc -l <"$log.found")"
  slow="$(grep -c '^slow-unit-' "$log.saved" || true)"
  earlier="$(grep -vc '^slow-unit-' "$log.before" || true)"
  faulty=1
  verdict="FAULT: $found inputs saved in $findings (see $log)"
  if [ "$result" = ok ] && [ "$found" -eq 0 ]; then
    faulty=0
    notes=""
    [ "$slow" -eq 0 ] || notes="$notes, $slow slow inputs saved"
    [ "$earlier" -eq 0 ] || notes="$notes, $earlier inputs of earlier runs remain"
    verdict="no fault${notes:+ (${notes#, } in $findings)}"
  fi
  printf 'fuzz %-20s %12s executions in %ss, %6s inputs kept: %s\n' "$t" "${runs:-?}" "$seconds" "$corpus" "$verdict"
  if [ "$faulty" = 1 ]; then
    faults=$((faults + 1))
    sed 's/^/  saved: /' "$log.found"
    tail -n 60 "$log"
  fi
done
if [ "$faults" -gt 0 ]; then
  echo "fuzz: $faults of ${#targets[@]} targets found a fault"
  exit 1
fi
echo "fuzz: ${#targets[@]} targets ran, no fault found"
