#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on its default local application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# Compiled in the unity batches of the test command's tree, so the program runs the code as the
# tests compiled it (and the build takes a third less time).
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKYL_BUILD_TESTS=OFF -DKYL_BUILD_BENCH=OFF \
  -DKYL_UNITY_BUILD=ON
# WebKit's sandbox cannot start as root (bubblewrap); the program itself never switches it off.
if [ "$(id -u)" -eq 0 ]; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
fi
program="$root/build/bin/Tulvo"
if [ ! -x "$program" ]; then
  echo "run.sh: the build ended without the program $program; nothing was started." >&2
  exit 1
fi
exec "$program" "$@"
