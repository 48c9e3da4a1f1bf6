#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on its default local application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKYL_BUILD_TESTS=OFF -DKYL_BUILD_BENCH=OFF
# WebKit's sandbox cannot start as root (bubblewrap); the program itself never switches it off.
if [ "$(id -u)" -eq 0 ]; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
fi
program="$root/build/ConfigurableWindow/src/Application/Tulvo"
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "Built the libraries; the application program is not part of this build yet."
