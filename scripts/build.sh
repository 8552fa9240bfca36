#!/usr/bin/env bash
# Configures and builds VEXO into build/ (or $VEXO_BUILD_DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VEXO_BUILD_DIR:-$root/build}"
launcher=()
# A compiler cache, where the machine has one, makes rebuilds of other work trees cheap.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VEXO_BUILD_TYPE:-RelWithDebInfo}" "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"
