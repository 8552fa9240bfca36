#!/usr/bin/env bash
# The main job: sets up a fresh machine, builds VEXO, writes the demo law
# office and runs a set of its sample reports through the report processor
# (Kestrun), unattended and without a display, then says where the outputs are.
#
#   scripts/demo.sh [FOLDER]      (default: build/demo)
#
# Exit status: 0 when every report ran; 1 when one failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build="${VEXO_BUILD_DIR:-$root/build}"
bin="$build/bin"
demo="$(realpath -m "${1:-$build/demo}")"
office="$demo/office"
reports="$office/reports"

echo "== The demo office"
rm -rf "$office"
"$bin/vexo-demo-office" --out "$office" --size small | tail -n 1
mkdir -p "$reports"

# The programs find the office through its registry and ini files. Kestrun
# runs off screen; an unattended run shows no dialog (messages go to
# standard error) and starts no viewer.
export VEXO_REGISTRY="$office/registry.ini"
export VEXO_WINDOWS_DIR="$office"
export QT_QPA_PLATFORM=offscreen
workdate=441231  # the office's data are as of 31 December 2024

failed=0
outputs=()
# run LABEL FILE ARGUMENTS...: one report through vexo-run-report.
run() {
  local label="$1" file="$2"
  shift 2
  local status=0
  "$bin/vexo-run-report" --data "$office" --set 01 --unattended --work-date "$workdate" \
      --path "$reports/$file" "$@" 2>"$reports/$file.log" || status=$?
  case "$status" in
    0)
      echo "  ok       $label -> $reports/$file"
      outputs+=("$reports/$file")
      rm -f "$reports/$file.log"
      ;;
    250)
      # Kestrun's "not part of this build yet" (exit code -6).
      echo "  skipped  $label (not part of this build yet; see $reports/$file.log)"
      ;;
    *)
      echo "  FAILED   $label (status $status; see $reports/$file.log)"
      failed=1
      ;;
  esac
}

echo "== Sample reports"
run "Client List, a text file"                 client-list.txt   --family c --report 1 --output text
run "Cases by Atty (sorted, subtotalled), PDF" cases-by-atty.pdf --family c --report 2 --output pdf
run "Cases by Atty, a text file"               cases-by-atty.txt --family c --report 2 --output text
run "Mail Labels, a text file"                 mail-labels.txt   --family c --report 5 --output text \
    --mail-labels --label-tabs 5,45,0
run "Week Calendar (hearings), a text file"   week-calendar.txt --family d --report 1 --output text
run "Atty Calendar (joined entries), PDF"      atty-calendar.pdf --family d --report 2 --output pdf
run "Fee Journal (fees of the year), text"     fee-journal.txt   --family t --report 1 --output text
run "Billing List (invoices of the year), PDF" billing-list.pdf  --family t --report 4 --output pdf
run "Client List, delimited data"              client-list.csv   --family c --report 1 --output delimited \
    --export-headers
run "Fee Revenue (paid fees per atty), text"   fee-revenue.txt   --family r --report 1 --output text
run "Cost Revenue (paid costs per group), text" cost-revenue.txt  --family r --report 2 --output text

echo "== A delayed run"
# Scheduled a few seconds ahead as the report manager schedules it; the
# delayed-run program waits for the time, runs the report and ends.
at="$(date -d '+5 seconds' '+%-I:%M:%S %p')"
status=0
{ "$bin/vexo-run-report" --data "$office" --set 01 --family c --report 1 --output text \
      --path "$reports/client-list-delayed.txt" --schedule "$at" &&
  "$bin/vexo-delayed-run"; } >"$reports/client-list-delayed.txt.log" 2>&1 || status=$?
if [ "$status" = 0 ] && [ -f "$reports/client-list-delayed.txt" ]; then
  echo "  ok       Client List at $at -> $reports/client-list-delayed.txt"
  outputs+=("$reports/client-list-delayed.txt")
  rm -f "$reports/client-list-delayed.txt.log"
else
  echo "  FAILED   Client List at $at (status $status; see $reports/client-list-delayed.txt.log)"
  failed=1
fi

for pdf in cases-by-atty.pdf atty-calendar.pdf billing-list.pdf; do
  if command -v qpdf >/dev/null && [ -f "$reports/$pdf" ]; then
    qpdf --check "$reports/$pdf" >/dev/null && echo "  qpdf --check: $pdf is a valid PDF"
  fi
done

echo "== The outputs are in $reports"
for file in "${outputs[@]}"; do
  printf '  %-40s %8s bytes\n' "$(basename "$file")" "$(stat -c %s "$file")"
done
exit "$failed"
