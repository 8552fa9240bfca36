#!/usr/bin/env bash
# usage: scripts/docs-screenshots.sh
#
# Refreshes the pictures in docs/screenshots from the acceptance test: it
# runs a user's session with VEXOS under a virtual X server and keeps a
# picture of every window it passes through (build/screenshots/InAFolder/
# VexosSession: the office in a folder).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
takes_no_words "$@"
build="${VEXO_BUILD_DIR:-$root/build}"
(cd "$build" && ctest -R vexos_acceptance_test --output-on-failure)
shots="$build/screenshots/InAFolder/VexosSession"
mkdir -p "$root/docs/screenshots"
for name in manager-cases designer-new-report field-editor-sort fees-ranges-tab fees-calculated-field \
            fees-designed text-header-comment pdf-printing-choices delayed-time manager-scheduled; do
  cp "$shots/$name.png" "$root/docs/screenshots/$name.png"
done
echo "docs/screenshots refreshed from $shots"
