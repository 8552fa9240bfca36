#!/usr/bin/env bash
# usage: scripts/sanitized-tests.sh
#
# Builds VEXO with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# (and the fuzz targets) into build-asan/ (or $VEXO_ASAN_BUILD_DIR) and runs
# the tests there (all but the whole sessions marked NORMAL_BUILD_ONLY, which
# the normal build runs): a read outside a buffer, a use after free, undefined
# behaviour or a leak of ours fails the test that caused it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib/arguments.sh"
takes_no_words "$@"
build="${VEXO_ASAN_BUILD_DIR:-$root/build-asan}"
VEXO_BUILD_DIR="$build" VEXO_SANITIZE=1 "$root/scripts/build.sh"
echo "== sanitizer build: $SECONDS s"
# shellcheck source=sanitizers/env.sh
source "$root/scripts/sanitizers/env.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)"
