# The scripts' command lines, sourced by each script: --help (or -h) as the
# first word shows the script's usage and does nothing else; a word the script
# does not take is refused before it does anything.

# usage: the script's header comment (the lines after "#!" up to the first
# line that is not a comment), without its comment signs.
usage() {
  sed -n '2,${/^#/!q;s/^# \{0,1\}//p}' "$0"
}

# answer_help WORDS...: ends the script with its usage (status 0) when the
# first word asks for help.
answer_help() {
  case "${1:-}" in
    -h | --help)
      usage
      exit 0
      ;;
  esac
}

# refuse WHY: says why the command line cannot be taken and shows the usage,
# on standard error; ends the script with status 2.
refuse() {
  {
    echo "$(basename "$0"): $1"
    usage
  } >&2
  exit 2
}

# takes_no_words WORDS...: refuses any word.
takes_no_words() {
  answer_help "$@"
  [ $# -eq 0 ] || refuse "unknown word \"$1\": this script takes none"
}

# refuse_options WORDS...: refuses a word that begins with "-" (none of these
# scripts' folders, files or arguments does).
refuse_options() {
  local word
  for word in "$@"; do
    case "$word" in -*) refuse "unknown option \"$word\"" ;; esac
  done
}
