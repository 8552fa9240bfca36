#!/usr/bin/env bash
# usage: scripts/vexos-demo.sh [--fresh] [FAMILY_DIGIT [MORE...]]
#          FAMILY_DIGIT: 1 cases, 2 transactions, 3 revenue allocation,
#          4 docket calendar, 5 case manager (MORE: its category, as "Intake")
#
# Opens VEXOS on the demo office for a person to use: sets up the machine
# and builds the first time (later starts only bring an existing build up to
# date, which takes seconds when nothing changed), writes the demo office
# with a second workstation into build/demo/desk (kept between starts;
# --fresh writes it anew) and starts the report manager on it with the
# working date 31 December 2024 and the family menu (or the family given).
# The office is only ever written over where a demo office was written
# before: anything else in build/demo/desk is left as it is, and the script
# says so and ends.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/demo-office.sh"
answer_help "$@"
fresh=0
arguments=()
for word in "$@"; do
  if [ "$word" = --fresh ]; then fresh=1; else arguments+=("$word"); fi
done
refuse_options "${arguments[@]}"
build="${VEXO_BUILD_DIR:-$root/build}"
office="$build/demo/desk"
write=0
if [ "$fresh" = 1 ] || [ ! -f "$office/registry.ini" ]; then
  write=1
  demo_office_place_free "$office" || exit 1
fi
if [ -x "$build/bin/vexos" ] && [ -f "$build/build.ninja" ]; then
  cmake --build "$build" -j "${VEXO_JOBS:-$(nproc)}" >/dev/null
else
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh"
fi
if [ "$write" = 1 ]; then
  "$build/bin/vexo-demo-office" --out "$office" --size small --second-workstation | tail -n 1
fi
export VEXO_REGISTRY="$office/registry.ini" VEXO_WINDOWS_DIR="$office"
exec "$build/bin/vexos" 441231 "${arguments[@]}"
