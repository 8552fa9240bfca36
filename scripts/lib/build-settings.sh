# The build's settings (scripts/build.sh), sourced by the scripts that build:
# a setting the build cannot take is refused before anything is installed
# or built.

# refuse_build_settings [sanitizer]: refuses (lib/arguments.sh's refuse) a
# VEXO_COMPILER other than clang or gcc, and gcc for the sanitizer build
# (VEXO_SANITIZE=1, or "sanitizer": the script builds that too).
refuse_build_settings() {
  local compiler="${VEXO_COMPILER:-}"
  case "$compiler" in
    "" | clang | gcc) ;;
    *) refuse "VEXO_COMPILER is clang or gcc, not \"$compiler\"" ;;
  esac
  if [ "$compiler" = gcc ] && { [ "${VEXO_SANITIZE:-0}" = 1 ] || [ "${1:-}" = sanitizer ]; }; then
    refuse "the sanitizer build needs clang (VEXO_COMPILER=clang), not \"$compiler\""
  fi
}
