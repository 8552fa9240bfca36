#!/usr/bin/env bash
# usage: scripts/demo.sh [FOLDER]      (default: build/demo)
#
# The main job: sets up a fresh machine, builds VEXO, writes the demo law
# office into FOLDER/office and runs a set of its sample reports through the
# report processor (Kestrun), unattended and without a display, checks each
# output (scripts/demo-reports.sh) and says where the outputs are.
# FOLDER/office must be new, empty, or a demo office written before (it
# carries vexo-demo-office's mark), and the files of FOLDER/office/reports
# under the job's output names must be the job's own, as it left them:
# anything else is left as it is and the job refuses at once, before it
# installs or builds anything. One job at a time runs on a FOLDER: the job
# holds FOLDER/office for its length, and another job there ends at once.
#
# Exit status: 0 when every report ran and its output is whole; 1 when one
# failed or its output lacks what a finished report holds, FOLDER/office
# holds something else, or another job holds it; 2 for words it does not take.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/build-settings.sh"
source "$root/scripts/lib/demo-office.sh"
source "$root/scripts/lib/demo-job.sh"
answer_help "$@"
refuse_options "$@"
[ $# -le 1 ] || refuse "one folder at most, not $#"
refuse_build_settings
build="${VEXO_BUILD_DIR:-$root/build}"
demo="$(realpath -m "${1:-$build/demo}")"
office="$demo/office"
demo_office_place_free "$office" || exit 1
if ! demo_job_outputs_free "$office/reports"; then
  echo "Nothing was installed, built, written or run. Move these files away, or name another folder."
  exit 1
fi
demo_office_hold "$office" || exit 1

# Neither outlives the job with its hold: the installer may start servers.
"$root/scripts/install-deps.sh" {demo_office_hold_fd}<&-
"$root/scripts/build.sh" {demo_office_hold_fd}<&-

# A file put under an output name while the job built stops it still.
if ! demo_job_outputs_free "$office/reports"; then
  echo "VEXO was built; the demo office was not written and no report was run." \
       "Move these files away, or name another folder."
  exit 1
fi
echo "== The demo office"
"$build/bin/vexo-demo-office" --out "$office" --size small | tail -n 1
exec "$root/scripts/demo-reports.sh" "$build/bin" "$office"
