#!/usr/bin/env bash
# Runs a program under a virtual X server of its own (Xvfb, a 1280x800
# screen on a free display): the acceptance tests drive VEXOS under a real
# window system rather than Qt's offscreen platform.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: scripts/install-deps.sh installs it (package xvfb)" >&2
  exit 1
fi
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
