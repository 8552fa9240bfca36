# Where the scripts may write a demo office, sourced by the scripts that write
# one. vexo-demo-office leaves a mark in each folder it makes (the name below,
# as in tools/demo-office/office_place.h) and writes an office anew only where
# that mark is, or where nothing is yet; the scripts look first, before they
# install or build anything, so that nobody waits for a build to be told.
demo_office_mark=.vexo-demo-office
demo_office_mark_text="This folder holds a demo office written by vexo-demo-office, which writes it anew when asked."

# demo_office_place_free DIR: true when DIR is free for a demo office: nothing
# there yet (and a folder above it that the user may write in), an empty
# folder, or a folder with the mark. Otherwise says what is in the way and
# what to do, on standard error, and is false.
demo_office_place_free() {
  local dir="$1" what="" above
  above="$dir"
  while [ ! -e "$above" ] && [ ! -L "$above" ]; do above="$(dirname "$above")"; done
  if [ "$above" != "$dir" ]; then
    if [ -L "$above" ]; then
      what="cannot be made: $above is a link to nothing"
    elif [ ! -d "$above" ]; then
      what="cannot be made: $above is a file, not a folder"
    elif [ ! -w "$above" ] || [ ! -x "$above" ]; then
      what="cannot be made: you may not write in $above"
    fi
  elif [ -L "$dir" ]; then
    what="is a link"
  elif [ ! -d "$dir" ]; then
    what="is a file, not a folder"
  elif [ -n "$(ls -A "$dir")" ] && { [ -L "$dir/$demo_office_mark" ] || [ ! -f "$dir/$demo_office_mark" ]; }; then
    what="holds files that no demo office written by vexo-demo-office put there (it has no $demo_office_mark)"
  elif [ ! -w "$dir" ] || [ ! -x "$dir" ]; then
    what="cannot be written by you"
  fi
  [ -z "$what" ] && return 0
  echo "$dir $what. Nothing was changed: a demo office is written only into a new or empty folder," \
       "or over a demo office written before. Move what is in the way, or name another folder." >&2
  return 1
}

# demo_office_hold DIR: takes DIR (free, as demo_office_place_free found it)
# for this script's life: makes it, marks it as a demo office's when it is
# not yet (so that another job sees the place taken, not a folder of the
# user's), and holds a lock on the mark, on the file descriptor
# $demo_office_hold_fd, which the script's children inherit; the lock goes
# when the last of them ends. Another job that holds it: says so on standard
# error and is false, having made nothing that job had not made.
# Children that may outlive the job (a server the package installer
# starts) are started with the descriptor closed: "CMD {demo_office_hold_fd}<&-".
demo_office_hold() {
  local dir="$1" mark="$1/$demo_office_mark"
  if ! mkdir -p "$dir"; then
    echo "$dir could not be made. Nothing was changed." >&2
    return 1
  fi
  # Made only where no mark is yet (noclobber: the shell makes the file
  # itself or leaves the one there), never written over.
  if [ ! -e "$mark" ] && ! (set -C && echo "$demo_office_mark_text" >"$mark") 2>/dev/null && [ ! -f "$mark" ]; then
    echo "The mark $mark could not be written. Nothing else was changed." >&2
    return 1
  fi
  if [ -L "$mark" ] || [ ! -f "$mark" ] || ! exec {demo_office_hold_fd}<"$mark"; then
    echo "The mark $mark is not a file of the demo office's own. Nothing was changed." >&2
    return 1
  fi
  if ! flock -n "$demo_office_hold_fd"; then
    exec {demo_office_hold_fd}<&-
    echo "Another demo job is writing or running the demo office in $dir (it holds $mark)." \
         "Nothing was changed: wait for it to end, or name another folder." >&2
    return 1
  fi
}
