#!/usr/bin/env bash
# Sets up a fresh machine, builds VEXO and runs every test; then the checks
# that stay in the project: every test again in the sanitizer build
# (scripts/sanitized-tests.sh) and a short run of each fuzz target
# (scripts/fuzz.sh, $VEXO_FUZZ_SECONDS each, default 30). VEXO_CHECKS=0
# leaves the checks out.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${VEXO_BUILD_DIR:-$root/build}"
(cd "$build" && ctest --output-on-failure -j "$(nproc)")
if [ "${VEXO_CHECKS:-1}" != 0 ]; then
  "$root/scripts/sanitized-tests.sh"
  "$root/scripts/fuzz.sh" "${VEXO_FUZZ_SECONDS:-30}"
fi
