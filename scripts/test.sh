#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# starts the services the tests need (a throwaway PostgreSQL cluster, an X server) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
build="$root/build-test"
bash "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DKYL_SANITIZE=ON -DKYL_BUILD_TESTS=ON -DKYL_BUILD_BENCH=ON
# The tree above compiles in unity batches; a tree configured by hand does not. Every source (the
# program's, the tests', the benchmarks') is compiled on its own as well (syntax only), so an
# include that only an earlier source of a batch brought fails here.
bash "$root/scripts/check-sources.sh" "$root/build-alone"

# Sanitizer findings end the test that made them with a failure.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/ubsan-suppressions.txt"
# GTK and fontconfig keep allocations for the life of the process (system libraries only).
export LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0"

# The tests' programs run on displays of their own: the desktop session's managers are not theirs
# to register with (the logout's cases start managers and a session bus of their own). The
# program follows only the session bus that the variable names.
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# WebKit's sandbox cannot start as root (bubblewrap); the program itself never switches it off.
if [ "$(id -u)" -eq 0 ]; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
fi

work=$(mktemp -d /tmp/tulvo-test.XXXXXX)
chmod 755 "$work"
cleanup() {
  bash "$root/scripts/pg-test-cluster.sh" stop "$work/pg" || true
  rm -rf "$work"
}
trap cleanup EXIT
# Through a variable: a failed start then stops the run (an eval of nothing would not).
cluster=$(bash "$root/scripts/pg-test-cluster.sh" start "$work/pg")
eval "$cluster"

cd "$build"
# KYL_TEST_JOBS, when set, bounds how many tests run at once (default: the cores).
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --parallel "${KYL_TEST_JOBS:-$(nproc)}" --timeout 300 "$@"
