#!/usr/bin/env bash
# scripts/run.sh, as the README runs it, on a copy of the scripts beside a stub program: a second
# run on a built tree configures nothing and costs at most 2 s more than the build tool's own
# no-op on that tree; other options, or an edited build file, configure again.
# Usage: second-run.sh SOURCE_ROOT WORK_FOLDER
set -euo pipefail
source_root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/scripts"
cp "$source_root"/scripts/run.sh "$source_root"/scripts/build.sh "$source_root"/scripts/setup.sh "$work/scripts/"
cp "$source_root"/tests/Scripts/stub-program/* "$work/"
tree="$work/build"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
configurations() {
  if [ -f "$tree/configured.txt" ]; then wc -l <"$tree/configured.txt"; else echo 0; fi
}
milliseconds() { echo $(($(date +%s%N) / 1000000)); }

# Each step, then how many times the tree has been configured after it.
steps=(
  "run.sh|1|a new tree"
  "run.sh|1|a second run"
  "run.sh|1|a third run"
  "build.sh -DSTUB_OTHER=1|2|other options"
  "run.sh|3|the run's options again"
  "edit|4|an edited build file"
  "run.sh|4|a run after that"
)
for step in "${steps[@]}"; do
  IFS='|' read -r command expected name <<<"$step"
  case $command in
    run.sh)
      started=$(milliseconds)
      output=$(bash "$work/scripts/run.sh" 2>&1) || fail "$name: run.sh ended with status $?: $output"
      elapsed=$(($(milliseconds) - started))
      [[ $output == *"stub program started"* ]] || fail "$name: the program did not start: $output"
      ;;
    build.sh*)
      # shellcheck disable=SC2086 # the options are words
      bash "$work/scripts/build.sh" "$tree" ${command#build.sh } >/dev/null 2>&1 || fail "$name: build.sh failed"
      ;;
    edit)
      echo "# edited" >>"$work/CMakeLists.txt"
      output=$(bash "$work/scripts/run.sh" 2>&1) || fail "$name: run.sh ended with status $?: $output"
      ;;
  esac
  got=$(configurations)
  [ "$got" -eq "$expected" ] || fail "$name: configured $got times, $expected expected"
  if [ "$name" = "a second run" ]; then
    second_run=$elapsed
  fi
done

# The build tool's own no-op on the same tree, beside the second run.
started=$(milliseconds)
ninja -C "$tree" >/dev/null
no_op=$(($(milliseconds) - started))
echo "second run.sh: ${second_run} ms; ninja no-op: ${no_op} ms"
[ "$second_run" -le $((no_op + 2000)) ] || fail "the second run took ${second_run} ms, the no-op ${no_op} ms"

[ "$failures" -eq 0 ] || exit 1
rm -rf "$work"
