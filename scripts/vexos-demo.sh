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
# says so and ends. VEXOS is a window program: without a display (DISPLAY or
# WAYLAND_DISPLAY; scripts/under-xvfb.sh gives it a virtual one) the script
# says so and ends, as it does for a word it does not take, before it
# installs, builds or writes anything.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/build-settings.sh"
source "$root/scripts/lib/demo-office.sh"
answer_help "$@"
fresh=0
arguments=()
for word in "$@"; do
  if [ "$word" = --fresh ]; then fresh=1; else arguments+=("$word"); fi
done
refuse_options "${arguments[@]}"
# VEXOS opens the family menu for any other word: it would say nothing.
if [ ${#arguments[@]} -gt 0 ]; then
  case "${arguments[0]}" in
    [1-5]) ;;
    *) refuse "unknown family \"${arguments[0]}\": FAMILY_DIGIT is 1, 2, 3, 4 or 5" ;;
  esac
fi
refuse_build_settings
# A Qt platform that needs no display server (QT_QPA_PLATFORM=offscreen,
# vnc, ...) is the user's choice; X and Wayland need theirs.
case "${QT_QPA_PLATFORM:-}" in
  "" | xcb* | wayland*) display_named="${DISPLAY:-}${WAYLAND_DISPLAY:-}" ;;
  *) display_named="$QT_QPA_PLATFORM" ;;
esac
if [ -z "$display_named" ]; then
  echo "$(basename "$0"): VEXOS is a window program and needs a display: neither DISPLAY nor WAYLAND_DISPLAY" \
       "is set. Start it in a desktop session, or, for a run that nobody watches, on a virtual display:" \
       "scripts/under-xvfb.sh $0${*:+ $*}. Nothing was installed, built or written." >&2
  exit 1
fi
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
