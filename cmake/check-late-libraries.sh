#!/bin/sh
# check-late-libraries.sh PROGRAM LIBRARY...: fails when a library needs a symbol that neither
# the libraries it links nor PROGRAM define, naming the symbols.
set -eu
program=$1
shift
defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
nm -D --defined-only --format=just-symbols "$program" | sort -u >"$defined"
status=0
for library in "$@"; do
  missing=$(ldd -r "$library" 2>&1 | sed -n 's/^undefined symbol: \([^[:space:]]*\).*/\1/p' | sort -u |
    comm -23 - "$defined")
  if [ -n "$missing" ]; then
    echo "$library needs symbols that $program does not define:" >&2
    echo "$missing" | c++filt >&2
    status=1
  fi
done
exit $status
