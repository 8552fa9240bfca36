#!/usr/bin/env bash
# usage: scripts/guide-pictures.sh
#
# Refreshes the pictures of the user guide (resources/guide/images) from the
# window tests: each runs its windows offscreen or under a virtual X server
# and keeps a picture of every window under build/screenshots/<test>/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
takes_no_words "$@"
build="${VEXO_BUILD_DIR:-$root/build}"
(cd "$build" && ctest -R 'vexos_acceptance_test|vexo_manager_windows_manager_wiring_test|vexo_manager_windows_printer_queue_test' \
  --output-on-failure)
shots="$build/screenshots"
images="$root/resources/guide/images"
mkdir -p "$images"
# guide picture <- test suite/picture
while read -r picture source; do
  cp "$shots/$source.png" "$images/$picture.png"
done <<'LIST'
manager InAFolder/VexosSession/manager-cases
designer InAFolder/VexosSession/fees-designed
header-comment InAFolder/VexosSession/text-header-comment
printing-choices-pdf InAFolder/VexosSession/pdf-printing-choices
printing-choices-printer PrinterQueueTest/printing-choices-print-queue
delayed-time InAFolder/VexosSession/delayed-time
manager-scheduled InAFolder/VexosSession/manager-scheduled
email-settings ManagerWiringTest/email-settings
LIST
echo "resources/guide/images refreshed from $shots"
