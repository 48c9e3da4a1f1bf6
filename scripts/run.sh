#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on its default local application.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKYL_BUILD_TESTS=OFF -DKYL_BUILD_BENCH=OFF
program="$root/build/ConfigurableWindow/src/Application/Tulvo"
if [ -x "$program" ]; then
  exec "$program" "$@"
fi
echo "Built the libraries; the application program is not part of this build yet."
