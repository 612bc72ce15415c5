# Sourced by the test and fuzz scripts: the sanitizer settings every run uses, unless the
# caller set its own.
# intercept_tls_get_addr=0: LeakSanitizer's end-of-process check (GCC 12's and clang 14's
# alike) can fault while it walks the dynamically allocated TLS of threads that have just
# exited, such as the library's workers joined at unload or OpenCV's threads, and aborts
# the run with a false finding; leak checking itself stays on.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
