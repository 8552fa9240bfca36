# The demo job's reports and the files it writes in an office's reports
# folder, sourced by scripts/demo-reports.sh (which runs them) and
# scripts/demo.sh (which looks, before it installs or builds anything,
# whether the job may write them).
#
# The files the job writes in the reports folder are its own only as it left
# them: it lists each with its device, inode, size and time in the list
# below, and removes or writes over a file under one of its names only when
# the list holds it so. Anything else there is the user's, and the job runs
# nothing.
demo_job_list=.vexo-demo-job
demo_job_list_heading="# The outputs scripts/demo-reports.sh wrote here, as it left them"
demo_job_delayed=client-list-delayed.txt

# demo_job_reports ACTION: ACTION LABEL FILE KIND ARGUMENTS... for each sample
# report, in the order the job runs them (KIND: what the output is, as
# scripts/demo-reports.sh checks it; ARGUMENTS: vexo-run-report's, the
# manager's Print with its dialogs answered).
demo_job_reports() {
  local run="$1"
  "$run" "Client List, a text file"                 client-list.txt   text      --family c --report 1 --output text
  "$run" "Cases by Atty (sorted, subtotalled), PDF" cases-by-atty.pdf pdf       --family c --report 2 --output pdf
  "$run" "Cases by Atty, a text file"               cases-by-atty.txt text      --family c --report 2 --output text
  "$run" "Mail Labels, a text file"                 mail-labels.txt   labels    --family c --report 5 --output text \
      --mail-labels
  "$run" "Mail Labels, PDF"                         mail-labels.pdf   pdf-labels --family c --report 5 --output pdf \
      --mail-labels
  "$run" "Week Calendar (hearings), a text file"   week-calendar.txt text      --family d --report 1 --output text
  "$run" "Atty Calendar (joined entries), PDF"      atty-calendar.pdf pdf       --family d --report 2 --output pdf
  "$run" "Fee Journal (fees of the year), text"     fee-journal.txt   text      --family t --report 1 --output text
  "$run" "Billing List (invoices of the year), PDF" billing-list.pdf  pdf       --family t --report 4 --output pdf
  "$run" "Receivables (one line each), data"        receivables.csv   delimited --family c --report 4 \
      --output delimited --export-headers
  "$run" "Fee Revenue (paid fees per atty), text"   fee-revenue.txt   text      --family r --report 1 --output text
  "$run" "Cost Revenue (paid costs per group), text" cost-revenue.txt  text      --family r --report 2 --output text
  "$run" "Share of Owed (with its addendum), text"  share-of-owed.txt shares    --family c --report 6 --output text \
      --addendum
  "$run" "Share of Owed (with its addendum), PDF"   share-of-owed.pdf pdf-shares --family c --report 6 --output pdf \
      --addendum
}

# demo_job_gather_names: every name the job writes in the reports folder (each
# output and its log, the delayed run's too), in $demo_job_names.
demo_job_names=()
demo_job_note_names() { demo_job_names+=("$2" "$2.log"); }
demo_job_gather_names() {
  demo_job_names=()
  demo_job_reports demo_job_note_names
  demo_job_names+=("$demo_job_delayed" "$demo_job_delayed.log")
}

# demo_job_identities REPORTS NAMES...: "name device inode size time" of each
# (a file of the reports folder), in one call.
demo_job_identities() {
  local reports="$1"
  shift
  (cd "$reports" && stat -c '%n %d %i %s %Y' -- "$@")
}

# demo_job_outputs_free REPORTS: true when the job may write its outputs into
# the reports folder REPORTS (none there yet, or each as the job left it).
# Otherwise lists on standard output what stands in the way, and is false:
# the caller says what it did and did not do.
demo_job_outputs_free() {
  local reports="$1" list="$1/$demo_job_list" name file in_the_way=() present=()
  if [ -L "$reports" ] || { [ -e "$reports" ] && [ ! -d "$reports" ]; }; then
    in_the_way+=("$reports")
  elif [ -d "$reports" ]; then
    demo_job_gather_names
    for name in "${demo_job_names[@]}" "$demo_job_list"; do
      file="$reports/$name"
      if [ -L "$file" ] || { [ -e "$file" ] && [ ! -f "$file" ]; }; then
        in_the_way+=("$file")
      elif [ -e "$file" ] && [ "$name" != "$demo_job_list" ]; then
        present+=("$name")
      fi
    done
    if [ -f "$list" ] && [ ! -L "$list" ] && [ "$(head -n 1 "$list")" != "$demo_job_list_heading" ]; then
      in_the_way+=("$list")
    fi
    if [ ${#present[@]} -gt 0 ]; then
      while read -r name _; do
        in_the_way+=("$reports/$name")
      done < <(demo_job_identities "$reports" "${present[@]}" |
               grep -vxF -f <(if [ -f "$list" ] && [ ! -L "$list" ]; then tail -n +2 "$list"; fi))
    fi
  fi
  [ ${#in_the_way[@]} -eq 0 ] && return 0
  echo "The job writes its outputs under these names in $reports, and it did not write what stands there now:"
  printf '  %s\n' "${in_the_way[@]}"
  return 1
}
