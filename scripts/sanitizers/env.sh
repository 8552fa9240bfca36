# The sanitizers' options for the tests and fuzz targets of the sanitizer
# build (sourced by scripts/sanitized-tests.sh and scripts/fuzz.sh): every
# finding ends the program with a report; leaks that are not ours are
# suppressed by sanitizers/lsan.supp.
sanitizers="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizers/lsan.supp:print_suppressions=0"
# fontconfig stays loaded to the end, also in programs that only reach it
# through a library they load and unload (the PDF writer): its leaks must
# still be told as its own when the leak check runs at exit.
export LD_PRELOAD="libfontconfig.so.1${LD_PRELOAD:+:$LD_PRELOAD}"
if command -v llvm-symbolizer-14 >/dev/null 2>&1; then
  export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer-14)"
fi
