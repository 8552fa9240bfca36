#!/usr/bin/env bash
# Sets up a fresh machine, builds VEXO and runs every test; then the checks
# that stay in the project: every test again in the sanitizer build
# (scripts/sanitized-tests.sh) and a short run of each fuzz target
# (scripts/fuzz.sh, $VEXO_FUZZ_SECONDS each, default 30). VEXO_CHECKS=0
# leaves the checks out. Each step says how long it took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VEXO_BUILD_DIR:-$root/build}"

step() {
  local name="$1" start="$SECONDS"
  shift
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

tests() { (cd "$build" && ctest --output-on-failure -j "$(nproc)"); }

step packages "$root/scripts/install-deps.sh"
step build "$root/scripts/build.sh"
step tests tests
if [ "${VEXO_CHECKS:-1}" != 0 ]; then
  step "sanitizer build and tests" "$root/scripts/sanitized-tests.sh"
  step fuzz "$root/scripts/fuzz.sh" "${VEXO_FUZZ_SECONDS:-30}"
fi
echo "== all: $SECONDS s"
