#!/usr/bin/env bash
# usage: scripts/build.sh
#
# Configures and builds VEXO into build/ (or $VEXO_BUILD_DIR). The build is
# told by VEXO_SANITIZE=1 (the sanitizer build), VEXO_DEBUG_INFO=lines (line
# tables only), VEXO_COMPILER (clang or gcc), VEXO_BUILD_TYPE and VEXO_JOBS
# (compile steps at once).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/build-settings.sh"
takes_no_words "$@"
refuse_build_settings
build="${VEXO_BUILD_DIR:-$root/build}"
launcher=()
# A compiler cache, where the machine has one, makes rebuilds of other work trees cheap.
# It keeps the precompiled headers (cmake/pch.cmake) and the files built with
# them only when told to ignore what a precompiled header cannot show: the
# macros it defines, time macros (unused here) and the times of the header files.
if command -v ccache >/dev/null 2>&1; then
  cache="env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;ccache"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER="$cache" -DCMAKE_CXX_COMPILER_LAUNCHER="$cache")
fi
# VEXO_COMPILER: clang where the machine has it (scripts/install-deps.sh
# installs it), else gcc. clang builds VEXO in half the processor time gcc
# takes, which keeps a first build and CI short on a busy machine; both
# build it without a warning.
# VEXO_SANITIZE=1: the sanitizer build (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, the fuzz targets); see scripts/sanitized-tests.sh.
sanitize="${VEXO_SANITIZE:-0}"
compiler="${VEXO_COMPILER:-}"
if [ -z "$compiler" ]; then
  if [ "$sanitize" = 1 ] || command -v clang++ >/dev/null 2>&1; then compiler=clang; else compiler=gcc; fi
fi
if [ "$compiler" = clang ] && ! { command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; }; then
  if [ "$sanitize" = 1 ]; then
    asked="the sanitizer build (VEXO_SANITIZE=1) needs it"
    packages="clang libclang-rt-14-dev llvm-14"
  else
    asked="VEXO_COMPILER=clang asks for it"
    packages=clang
  fi
  as_root=""
  if [ "$(id -u)" -ne 0 ]; then as_root="sudo "; fi
  echo "$(basename "$0"): clang is not installed, and $asked. scripts/install-deps.sh installs it with" \
       "everything else the build needs (or: ${as_root}apt-get install $packages). Nothing was configured or built." >&2
  exit 1
fi
checks=()
if [ "$sanitize" = 1 ]; then checks=(-DVEXO_SANITIZE=ON -DVEXO_FUZZ=ON); fi
if [ "$compiler" = clang ]; then
  tools=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
else
  tools=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
fi
# VEXO_DEBUG_INFO=lines: line tables only (-g1), as CI builds: a third less
# compiling and linking; stack traces and sanitizer reports still name file
# and line, a debugger no longer shows variables.
debug=()
if [ "${VEXO_DEBUG_INFO:-full}" = lines ]; then
  debug=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VEXO_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}" \
  "${tools[@]}" "${checks[@]}" "${debug[@]}"
# VEXO_JOBS: how many compile and link steps at once (default: one per processor).
cmake --build "$build" -j "${VEXO_JOBS:-$(nproc)}"
