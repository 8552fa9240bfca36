# Where the scripts may write a demo office, sourced by the scripts that write
# one. vexo-demo-office leaves a mark in each folder it makes (the name below,
# as in tools/demo-office/main.cpp) and writes an office anew only where that
# mark is, or where nothing is yet; the scripts look first, before they
# install or build anything, so that nobody waits for a build to be told.
demo_office_mark=.vexo-demo-office

# demo_office_place_free DIR: true when DIR is free for a demo office: nothing
# there, an empty folder, or a folder with the mark. Otherwise says what is in
# the way and what to do, on standard error, and is false.
demo_office_place_free() {
  local dir="$1" what=""
  if [ -L "$dir" ]; then
    what="is a link"
  elif [ -e "$dir" ] && [ ! -d "$dir" ]; then
    what="is a file, not a folder"
  elif [ -d "$dir" ] && [ -n "$(ls -A "$dir")" ] &&
       { [ -L "$dir/$demo_office_mark" ] || [ ! -f "$dir/$demo_office_mark" ]; }; then
    what="holds files that no demo office written by vexo-demo-office put there (it has no $demo_office_mark)"
  fi
  [ -z "$what" ] && return 0
  echo "$dir $what. Nothing was changed: a demo office is written only into a new or empty folder," \
       "or over a demo office written before. Move $dir away, or name another folder." >&2
  return 1
}
