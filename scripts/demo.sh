#!/usr/bin/env bash
# The main job: sets up a fresh machine, builds VEXO, writes the demo law
# office and runs a set of its sample reports through the report processor
# (Kestrun), unattended and without a display, checks each output
# (scripts/demo-reports.sh) and says where the outputs are.
#
#   scripts/demo.sh [FOLDER]      (default: build/demo)
#
# Exit status: 0 when every report ran and its output is whole; 1 when one
# failed or its output lacks what a finished report holds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${VEXO_BUILD_DIR:-$root/build}"
demo="$(realpath -m "${1:-$build/demo}")"
office="$demo/office"

echo "== The demo office"
rm -rf "$office"
"$build/bin/vexo-demo-office" --out "$office" --size small | tail -n 1
exec "$root/scripts/demo-reports.sh" "$build/bin" "$office"
