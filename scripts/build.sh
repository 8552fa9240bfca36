#!/usr/bin/env bash
# Configures and builds VEXO into build/ (or $VEXO_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VEXO_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VEXO_BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build" -j "$(nproc)"
