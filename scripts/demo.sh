#!/usr/bin/env bash
# usage: scripts/demo.sh [FOLDER]      (default: build/demo)
#
# The main job: sets up a fresh machine, builds VEXO, writes the demo law
# office into FOLDER/office and runs a set of its sample reports through the
# report processor (Kestrun), unattended and without a display, checks each
# output (scripts/demo-reports.sh) and says where the outputs are.
# FOLDER/office must be new, empty, or a demo office written before (it
# carries vexo-demo-office's mark): anything else there is left as it is and
# the job refuses at once.
#
# Exit status: 0 when every report ran and its output is whole; 1 when one
# failed or its output lacks what a finished report holds, or FOLDER/office
# holds something else; 2 for words it does not take.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/demo-office.sh"
answer_help "$@"
refuse_options "$@"
[ $# -le 1 ] || refuse "one folder at most, not $#"
build="${VEXO_BUILD_DIR:-$root/build}"
demo="$(realpath -m "${1:-$build/demo}")"
office="$demo/office"
demo_office_place_free "$office" || exit 1

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

echo "== The demo office"
"$build/bin/vexo-demo-office" --out "$office" --size small | tail -n 1
exec "$root/scripts/demo-reports.sh" "$build/bin" "$office"
