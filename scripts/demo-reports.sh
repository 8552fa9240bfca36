#!/usr/bin/env bash
# usage: scripts/demo-reports.sh BIN OFFICE [SERVER]
#
# Runs a set of the demo office's sample reports as the report manager's Print
# runs them (its run dispatch and processor launch start Kestrun, twice for a
# report with an addendum), unattended and without a display, and checks what
# each one wrote: a report that fails, or whose output lacks what a finished report
# holds (its count line, its labels, its data lines), fails the job.
#
# BIN holds vexo-run-report (and Kestrun); OFFICE is a demo office written by
# vexo-demo-office. The outputs go to OFFICE/reports. SERVER names the
# database server location of an office written with --server (its records
# lie there; OFFICE holds its settings and reports).
# The job writes over only the outputs it wrote there before, as it left them
# (it lists them in OFFICE/reports/.vexo-demo-job): a file of the user's under
# one of its output names stops it before any run.
# Exit status: 0 when every report ran and its output is whole; 1 otherwise;
# 2 for words it does not take.
set -euo pipefail
source "$(dirname "$0")/lib/arguments.sh"
source "$(dirname "$0")/lib/demo-job.sh"
answer_help "$@"
refuse_options "$@"
if [ $# -ne 2 ] && [ $# -ne 3 ]; then refuse "BIN and OFFICE are needed, and SERVER at most besides"; fi
bin="$(realpath -m "$1")"
office="$(realpath -m "$2")"
data="${3:-$office}"
reports="$office/reports"
# A print file outside the data folder (every one of a server office's)
# carries its whole path in the run line, at most 42 characters: a reports
# folder too long for the longest output name fails the job before any run.
longest="$demo_job_delayed"
if [ $# -eq 3 ] && [ $(( ${#reports} + 1 + ${#longest} )) -gt 42 ]; then
  echo "The reports folder $reports is too long for a server office's print files: a print file's" \
       "folder and name together may have at most 42 characters ($longest needs a folder of at most" \
       "$(( 41 - ${#longest} ))). Please write the office to a folder with a shorter path."
  exit 1
fi
# The programs find the office through its registry and ini files. Kestrun
# runs off screen; an unattended run shows no dialog (messages go to
# standard error) and starts no viewer.
export VEXO_REGISTRY="$office/registry.ini"
export VEXO_WINDOWS_DIR="$office"
export QT_QPA_PLATFORM=offscreen
workdate=441231  # the office's data are as of 31 December 2024

failed=0
outputs=()
declare -A counts  # output file -> the records it says it holds

# note_count FILE FOUND: keeps the record count that content found in FILE
# ("41 records ..."); content itself runs in a subshell, which keeps nothing.
note_count() {
  if [[ "$2" =~ ^([0-9]+)\ records ]]; then counts["$1"]="${BASH_REMATCH[1]}"; fi
}

# The count line that ends a finished report: "<n> records printed." (n > 0).
count_of() { LC_ALL=C sed -n -E 's/^[[:space:]]*([1-9][0-9]*) records printed\.[[:space:]]*$/\1/p' | tail -n 1; }

# content FILE KIND: says what the output holds ("41 records"), or why it is
# not whole (and fails).
#   text        a report text file, ending with its count line
#   pdf         a PDF file that qpdf finds sound, whose text holds the count line
#   labels      mailing labels in a text file: labels, and no count line
#   pdf-labels  mailing labels in a PDF file that qpdf finds sound
#   delimited   a data file: its header line and one line per record, no count line
#   addendum    a report run twice: its count line, then the addendum of the records
#               the financial range left out ("<n> records excluded."), its pages
#               numbered on from the main report's (Pg 1, Pg 2, ...)
#   shares      an addendum report whose last column is each record's share of the
#               column before it: every record shows its share, the records of the
#               Exclude range are in the addendum alone, and all shares add up to
#               100 % (each rounded to 0.01 %)
#   pdf-shares  the same report printed to PDF: one file that qpdf finds sound, the
#               main report and then the addendum ("EXCLUDED VALUES"; a PDF's count
#               lines both say "printed"), pages numbered on, the shares as above
content() {
  local file="$1" kind="$2" text n
  if [ ! -s "$file" ]; then echo "no output"; return 1; fi
  case "$kind" in
    pdf | pdf-labels | pdf-shares)
      qpdf --check "$file" >/dev/null 2>&1 || { echo "qpdf --check finds faults"; return 1; }
      text="$(pdftotext -layout "$file" - 2>/dev/null)"
      ;;
    *) text="$(tr -d '\r' <"$file")" ;;
  esac
  case "$kind" in
    text)
      n="$(grep -av '^[[:space:]]*$' <<<"$text" | tail -n 1 | count_of)"
      [ -n "$n" ] || { echo "no count line at its end"; return 1; }
      ;;
    pdf)
      n="$(count_of <<<"$text")"
      [ -n "$n" ] || { echo "no count line in its text"; return 1; }
      ;;
    labels | pdf-labels)
      if [ -n "$(count_of <<<"$text")" ]; then echo "a count line among the labels"; return 1; fi
      n="$(grep -ac '[^[:space:]]' <<<"$text" || true)"
      [ "$n" -gt 0 ] || { echo "no labels"; return 1; }
      echo "$n label lines"
      return 0
      ;;
    addendum | shares | pdf-shares)
      local excluded pages expected shared="" printed
      if [ "$kind" = pdf-shares ]; then
        printed="$(LC_ALL=C sed -n -E 's/^[[:space:]]*([0-9]+) records printed\.[[:space:]]*$/\1/p' <<<"$text")"
        [ "$(wc -l <<<"$printed")" -eq 2 ] || { echo "not the main report and its addendum"; return 1; }
        grep -q "EXCLUDED VALUES" <<<"$text" || { echo "no addendum"; return 1; }
        n="$(head -n 1 <<<"$printed")"
        excluded="$(tail -n 1 <<<"$printed")"
      else
        n="$(count_of <<<"$text")"
        [ -n "$n" ] || { echo "no count line in its text"; return 1; }
        excluded="$(LC_ALL=C sed -n -E 's/^[[:space:]]*([0-9]+) records excluded\.[[:space:]]*$/\1/p' <<<"$text" | tail -n 1)"
        [ -n "$excluded" ] || { echo "no addendum"; return 1; }
      fi
      pages="$(grep -aoE 'Pg [0-9]+' <<<"$text" | awk '{printf "%s ", $2}')"
      expected="$(seq 1 "$(wc -w <<<"$pages")" | awk '{printf "%s ", $1}')"
      [ "$pages" = "$expected" ] || { echo "pages numbered ${pages:-nowhere}"; return 1; }
      if [ "$kind" != addendum ]; then shared=", $(shares <<<"$text")" || { echo "${shared#, }"; return 1; }; fi
      echo "$n records, $excluded in the addendum, pages ${pages% }$shared"
      return 0
      ;;
    delimited)
      if [ -n "$(count_of <<<"$text")" ]; then echo "a count line among the data"; return 1; fi
      n="$(( $(grep -ac '[^[:space:]]' <<<"$text" || true) - 1 ))"  # the header line leads
      [ "$n" -gt 0 ] || { echo "no data lines"; return 1; }
      ;;
    *)
      echo "unknown kind $kind"
      return 1
      ;;
  esac
  echo "$n records"
}

# shares: reads a report of kind shares on standard input; says what its shares
# add up to, or what is wrong with them (and fails).
shares() {
  LC_ALL=C awk '
    function cents(t,   v) { gsub(",", "", t); v = t; sub(/-$/, "", v); split(v, p, "."); v = p[1] * 100 + p[2]
                             return t ~ /-$/ ? -v : v }
    function amount(t) { return t ~ /^[0-9][0-9,]*\.[0-9][0-9]-?$/ }
    BEGIN { part = "main"; ranged = 0 }
    !ranged && /Exclude .* from [0-9,.]+ to [0-9,.]+/ {
      from = cents($(NF - 2)); to = cents($NF); ranged = 1; next
    }
    /^[[:space:]]*[0-9]+ records printed\.[[:space:]]*$/ { if (part == "main") printed = $1; part = "addendum"; next }
    /^[^[:space:]]/ && NF >= 3 && amount($(NF - 1)) {
      if (!amount($NF)) { bare++; next }
      n[part]++; sum += cents($NF)
      left = cents($(NF - 1)) >= from && cents($(NF - 1)) <= to
      if (left != (part == "addendum")) misplaced++
    }
    END {
      all = n["main"] + n["addendum"]
      if (!ranged) { print "no Exclude range"; exit 1 }
      if (bare || n["main"] != printed) { print "records without their share"; exit 1 }
      if (misplaced) { print misplaced " records on the wrong side of the range"; exit 1 }
      if (2 * (sum > 10000 ? sum - 10000 : 10000 - sum) > all) {
        printf "shares adding up to %.2f %%\n", sum / 100; exit 1
      }
      printf "shares adding up to %.2f %%\n", sum / 100
    }'
}

# run LABEL FILE KIND ARGUMENTS...: one report through vexo-run-report (the
# manager's Print with the dialogs answered by the arguments).
run() {
  local label="$1" file="$2" kind="$3"
  shift 3
  local path="$reports/$file" status=0 found
  rm -f "$path"  # the job's own (checked below); a text report is appended to an existing file
  "$bin/vexo-run-report" --data "$data" --set 01 --unattended --work-date "$workdate" \
      --path "$path" "$@" >"$path.log" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "  FAILED   $label (status $status; see $path.log)"
    failed=1
  elif ! found="$(content "$path" "$kind")"; then
    echo "  FAILED   $label: $found (see $path.log)"
    failed=1
  else
    echo "  ok       $label -> $path ($found)"
    outputs+=("$path")
    note_count "$path" "$found"
    rm -f "$path.log"
  fi
}

# same_count A B: one report written twice holds the same records in both
# (a run that failed has been told already).
same_count() {
  local a="$reports/$1" b="$reports/$2"
  [ -n "${counts[$a]:-}" ] && [ -n "${counts[$b]:-}" ] || return 0
  if [ "${counts[$a]}" != "${counts[$b]}" ]; then
    echo "  FAILED   $1 holds ${counts[$a]} records, $2 ${counts[$b]}"
    failed=1
  else
    echo "  same     $1 and $2 hold ${counts[$a]} records each"
  fi
}

# What stands under the job's names in the reports folder stops it before any run.
if ! demo_job_outputs_free "$reports"; then
  echo "No report was run, and nothing in $reports was changed." \
       "Move these files away, or run the job on another office."
  exit 1
fi
mkdir -p "$reports"
# Whatever ends the job, the list holds what it leaves.
list_what_the_job_left() {
  local list name left=()
  demo_job_gather_names
  for name in "${demo_job_names[@]}"; do
    if [ -f "$reports/$name" ] && [ ! -L "$reports/$name" ]; then left+=("$name"); fi
  done
  list="$(mktemp "$reports/$demo_job_list.XXXXXX")"
  {
    echo "$demo_job_list_heading"
    if [ ${#left[@]} -gt 0 ]; then demo_job_identities "$reports" "${left[@]}"; fi
  } >"$list"
  mv -f "$list" "$reports/$demo_job_list"
}
trap list_what_the_job_left EXIT

echo "== Sample reports"
demo_job_reports run
same_count cases-by-atty.txt cases-by-atty.pdf
same_count share-of-owed.txt share-of-owed.pdf

echo "== A delayed run"
# Scheduled a few seconds ahead as the report manager schedules it; the
# delayed-run program waits for the time, runs the report and ends.
delayed="$reports/$demo_job_delayed"
rm -f "$delayed"
# The 24-hour form: a locale without AM and PM would print no %p, and the
# time would be read as the morning's. A schedule that took longer than its
# margin would wait until the same time tomorrow: the wait is bounded.
at="$(LC_ALL=C date -d '+5 seconds' '+%H:%M:%S')"
status=0
{ "$bin/vexo-run-report" --data "$data" --set 01 --family c --report 1 --output text \
      --path "$delayed" --schedule "$at" &&
  timeout 300 "$bin/vexo-delayed-run"; } >"$delayed.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "  FAILED   Client List at $at (status $status; see $delayed.log)"
  failed=1
elif ! found="$(content "$delayed" text)"; then
  echo "  FAILED   Client List at $at: $found (see $delayed.log)"
  failed=1
else
  echo "  ok       Client List at $at -> $delayed ($found)"
  outputs+=("$delayed")
  note_count "$delayed" "$found"
  rm -f "$delayed.log"
  same_count client-list.txt "$demo_job_delayed"
fi

echo "== The outputs are in $reports"
for file in "${outputs[@]}"; do
  printf '  %-40s %8s bytes\n' "$(basename "$file")" "$(stat -c %s "$file")"
done
exit "$failed"
