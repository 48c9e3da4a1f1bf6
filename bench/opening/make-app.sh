#!/usr/bin/env bash
# Makes the application the opening of "Accueil" is timed on, in APP (used as KYL_HOME):
# the README's "First steps" 1 to 7 taken through the program's windows by the end-to-end
# run's own starts (Install, then ReadmeDesign as administrator) of a tests tree, then the
# fields "Prenom" and "Notes" and the rows of CSV stored by OpeningFill of a Release tree with
# the benchmarks. APP must not exist yet. Takes some minutes; needs Xvfb.
#
#   bash bench/opening/make-app.sh TESTS_TREE RELEASE_TREE CSV APP
#   e.g. bash bench/opening/make-app.sh build-dev build-release patients.csv app
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -eq 4 ] || { echo "usage: $0 TESTS_TREE RELEASE_TREE CSV APP" >&2; exit 2; }
starts=$(realpath "$1")/tests/ConfigurableWindow/EndToEnd/EndToEndTests
fill=$(realpath "$2")/bench/opening/OpeningFill
csv=$(realpath "$3")
app=$4
for program in "$starts" "$fill"; do
  [ -x "$program" ] || { echo "$program: not built" >&2; exit 1; }
done
[ -f "$csv" ] || { echo "$csv: no such file" >&2; exit 1; }
[ ! -e "$app" ] || { echo "$app exists: give a new folder" >&2; exit 1; }
mkdir -p "$app"
app=$(realpath "$app")

work=$(mktemp -d /tmp/opening-app.XXXXXX)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$(head -n 1 "$work/display")

for folder in HOME TMPDIR XDG_RUNTIME_DIR output; do mkdir -m 700 -p "$work/$folder"; done
# What the test command gives a tests tree's programs; as root WebKit cannot sandbox itself.
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/tests/ubsan-suppressions.txt"
export LSAN_OPTIONS="suppressions=$root/tests/lsan-suppressions.txt:print_suppressions=0"
if [ "$(id -u)" -eq 0 ]; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
fi
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS
export DISPLAY=$display KYL_HOME=$app HOME=$work/HOME TMPDIR=$work/TMPDIR XDG_RUNTIME_DIR=$work/XDG_RUNTIME_DIR
export KYL_TEST_SOURCE_DIR=$root KYL_E2E_MODE=local KYL_E2E_OUTPUT=$work/output KYL_TEST_OUTPUT_DIR=$work/output

configuration=$app/Applications/Zorvane/config.txt
# Sets KEY=VALUE in the section [General] of the configuration, as the README has it edited.
set_general() {
  python3 - "$configuration" "$1" "$2" <<'EOF'
import sys
path, key, value = sys.argv[1:]
lines = open(path, encoding="latin-1").read().splitlines()
out, section, done = [], None, False
for line in lines:
    stripped = line.strip()
    if stripped.startswith("[") and stripped.endswith("]"):
        if section == "General" and not done:
            at = len(out)
            while at > 0 and not out[at - 1].strip():
                at -= 1
            out.insert(at, f"{key}={value}")
            done = True
        section = stripped[1:-1]
    elif section == "General" and stripped.split("=", 1)[0].strip() == key:
        if not done:
            out.append(f"{key}={value}")
            done = True
        continue
    out.append(line)
if not done:
    if section != "General":
        out.append("[General]")
    out.append(f"{key}={value}")
open(path, "w", encoding="latin-1").write("\n".join(out) + "\n")
EOF
}

start() {
  echo "== start $1"
  KYL_E2E_START=$1 "$starts" --gtest_filter=EndToEndStart.Run >"$work/$1.log" 2>&1 ||
    { tail -n 40 "$work/$1.log" >&2; echo "the start $1 failed" >&2; exit 1; }
}
start Install
set_general AdminMode 1
start ReadmeDesign
set_general AdminMode 0
echo "== fill"
"$fill" "$csv"
echo "made $app"
