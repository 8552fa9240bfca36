#!/usr/bin/env bash
# usage: scripts/test.sh
#
# Sets up a fresh machine, builds VEXO and runs every test; then the checks
# that stay in the project: the tests again in the sanitizer build
# (scripts/sanitized-tests.sh) and a short run of each fuzz target
# (scripts/fuzz.sh, $VEXO_FUZZ_SECONDS each, default 30). VEXO_CHECKS=0
# leaves the checks out. Each step says how long it took and how much
# processor time (user and system) it used.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/build-settings.sh"
takes_no_words "$@"
# Both builds' settings are looked at before the first is installed or built.
if [ "${VEXO_CHECKS:-1}" != 0 ]; then refuse_build_settings sanitizer; else refuse_build_settings; fi
build="${VEXO_BUILD_DIR:-$root/build}"

# processor_seconds sets $processor to the processor time of this script's
# finished children so far, in seconds: user and system, from `times`
# ("1m2.500s 0m3.250s"), which must run in this shell itself (a pipe or
# $(...) would ask a new shell, which has no children yet).
times_file="$(mktemp)"
trap 'rm -f "$times_file"' EXIT
processor_seconds() {
  times >"$times_file"
  processor="$(tail -n 1 "$times_file" |
    awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.0f", t }')"
}

step() {
  local name="$1" start="$SECONDS" before
  processor_seconds
  before="$processor"
  shift
  "$@"
  processor_seconds
  local used=$((processor - before))
  echo "== $name: $((SECONDS - start)) s, processor $((used / 60)).$(((used % 60) * 10 / 60)) min"
}

tests() { (cd "$build" && ctest --output-on-failure -j "$(nproc)"); }

step packages "$root/scripts/install-deps.sh"
step build "$root/scripts/build.sh"
step tests tests
if [ "${VEXO_CHECKS:-1}" != 0 ]; then
  step "sanitizer build and tests" "$root/scripts/sanitized-tests.sh"
  step fuzz "$root/scripts/fuzz.sh" "${VEXO_FUZZ_SECONDS:-30}"
fi
processor_seconds
echo "== all: $SECONDS s, processor $((processor / 60)).$(((processor % 60) * 10 / 60)) min"
