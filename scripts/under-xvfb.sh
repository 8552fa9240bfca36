#!/usr/bin/env bash
# usage: scripts/under-xvfb.sh PROGRAM [ARGUMENT...]
#
# Runs a program under a virtual X server of its own (Xvfb, a 1280x800
# screen on a free display) with a window manager (openbox), as a desktop
# has one: the acceptance tests and the key tests drive VEXOS under a real
# window system rather than Qt's offscreen platform. Without a window
# manager Qt leaves some new windows unpainted and unfocused on Xvfb, which
# says nothing of the program.
set -euo pipefail
source "$(dirname "$0")/lib/arguments.sh"
answer_help "$@"
[ $# -gt 0 ] || refuse "no program to run"
case "$1" in -*) refuse "unknown option \"$1\"" ;; esac
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: scripts/install-deps.sh installs it (package xvfb)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=xcb
if [ "${VEXO_UNDER_XVFB:-}" != inside ]; then
  export VEXO_UNDER_XVFB=inside
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$0" "$@"
fi

# Inside the X server: the window manager first, the program once it manages
# the screen (it runs its start-up command then), the manager ended after.
if ! command -v openbox >/dev/null 2>&1; then
  echo "openbox is not installed (scripts/install-deps.sh installs it): running without a window manager" >&2
  exec "$@"
fi
ready="$(mktemp -d)"
trap 'rm -rf "$ready"' EXIT
openbox --sm-disable --startup "touch $ready/managing" >/dev/null 2>&1 &
manager=$!
for _ in $(seq 1 300); do
  [ -e "$ready/managing" ] && break
  if ! kill -0 "$manager" 2>/dev/null; then
    echo "openbox ended before it managed the screen" >&2
    exit 1
  fi
  sleep 0.1
done
if [ ! -e "$ready/managing" ]; then
  echo "openbox did not manage the screen within 30 seconds" >&2
  exit 1
fi
status=0
"$@" || status=$?
kill "$manager" 2>/dev/null || true
wait "$manager" 2>/dev/null || true
exit "$status"
