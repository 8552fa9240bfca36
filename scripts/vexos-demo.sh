#!/usr/bin/env bash
# Opens VEXOS on the demo office for a person to use: sets up the machine
# and builds the first time (later starts only bring an existing build up to
# date, which takes seconds when nothing changed), writes the demo office
# with a second workstation into build/demo/desk (kept between starts;
# --fresh writes it anew) and starts the report manager on it with the
# working date 31 December 2024 and the family menu.
#
#   scripts/vexos-demo.sh [--fresh] [FAMILY_DIGIT]    (1 cases, 2 transactions, ...)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fresh=0
if [ "${1:-}" = "--fresh" ]; then fresh=1; shift; fi
build="${VEXO_BUILD_DIR:-$root/build}"
if [ -x "$build/bin/vexos" ] && [ -f "$build/build.ninja" ]; then
  cmake --build "$build" -j "${VEXO_JOBS:-$(nproc)}" >/dev/null
else
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh"
fi
office="$build/demo/desk"
if [ "$fresh" = 1 ] || [ ! -f "$office/registry.ini" ]; then
  rm -rf "$office"
  "$build/bin/vexo-demo-office" --out "$office" --size small --second-workstation | tail -n 1
fi
export VEXO_REGISTRY="$office/registry.ini" VEXO_WINDOWS_DIR="$office"
exec "$build/bin/vexos" 441231 "$@"
