#!/usr/bin/env bash
# What a person meets on the terminal: the SOAP generator's banners kept out of a build's output
# (in a log of the build tree) but its errors shown; every generator rule of the real tree goes
# through that wrapper; the README's set-up commands run psql quietly and without its pager; the test
# command's parallelism comes from the variable the README names.
# Usage: quiet-terminal.sh SOURCE_ROOT WORK_FOLDER BUILD_TREE
set -euo pipefail
source_root=$1
work=$2
tree=$3
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
banner='soapcpp2 release|Compilation successful|Saving '
soapcpp2=$(command -v soapcpp2)

# A sound header: nothing of the generator on the build's output; its banner in the log.
build() { # header folder
  cmake -S "$source_root/tests/Scripts/quiet-generator" -B "$2" -G Ninja -DSOAPCPP2="$soapcpp2" \
    -DHEADER="$1" -DKYL_SOURCE_ROOT="$source_root" >/dev/null
  cmake --build "$2" 2>&1
}
output=$(build "$source_root/ConfigurableWindow/src/OnlineServices/SoapEnvelope.h" "$work/sound") ||
  fail "the sound header did not build: $output"
if grep -Eq "$banner" <<<"$output"; then fail "the build showed the generator's banner: $output"; fi
grep -q "soapcpp2 release" "$work/sound/env.log" || fail "the log holds no banner"
[ -f "$work/sound/envC.cpp" ] || fail "nothing generated"

# A broken header: the build fails and shows the generator's error.
printf 'int broken(\n' >"$work/broken.h"
if output=$(build "$work/broken.h" "$work/broken"); then fail "a broken header built"; fi
grep -q "Syntax error" <<<"$output" || fail "the generator's error was not shown: $output"

# The real tree: soapcpp2 runs only through the wrapper.
if [ -f "$tree/build.ninja" ]; then
  unwrapped=$(grep -E "^ *COMMAND = .*soapcpp2" "$tree/build.ninja" | grep -v "RunLogged.cmake" || true)
  [ -z "$unwrapped" ] || fail "a rule runs soapcpp2 with its output on the terminal: $unwrapped"
  grep -Eq "^ *COMMAND = .*soapcpp2" "$tree/build.ninja" || fail "no soapcpp2 rule found in $tree/build.ninja"
fi

# The README: every psql of its shell blocks without the pager; the test variable named.
readme="$source_root/README.md"
while IFS= read -r line; do
  [[ $line == *"-P pager=off"* ]] || fail "a README command runs psql with its pager: $line"
  [[ $line == *"psql -q "* ]] || fail "a README command runs psql without -q (its every statement echoed): $line"
done < <(awk '/^```sh/{block=1; next} /^```/{block=0} block && /(^|[ ;|&])psql /' "$readme")
grep -q 'KYL_TEST_JOBS' "$readme" || fail "the README does not name KYL_TEST_JOBS"
grep -q 'KYL_BUILD_JOBS' "$readme" || fail "the README does not name KYL_BUILD_JOBS"
grep -q -- '--parallel "${KYL_TEST_JOBS:-$(nproc)}"' "$source_root/scripts/test.sh" ||
  fail "scripts/test.sh does not take its parallelism from KYL_TEST_JOBS"

[ "$failures" -eq 0 ] || exit 1
rm -rf "$work"
