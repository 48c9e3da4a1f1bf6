#!/usr/bin/env bash
# Configures and builds one build tree. Usage: build.sh DIR [cmake options...]
# KYL_BUILD_JOBS, when set, fixes the number of parallel compile jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
# A compiler cache, when there is one, serves a second tree or a fresh clone of the same sources;
# a CI run starts with an empty one, which would only cost it time.
launcher=()
if [ -z "${CI:-}" ] && command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# Configuring again costs many seconds even when nothing changed: done only for a new tree or
# other options (kept in the tree); an edited build file makes the build re-run CMake itself.
configuration=$(printf '%s\n' "$root" -G Ninja "${launcher[@]}" "$@")
stamp="$dir/kyl-configured-with.txt"
if [ ! -f "$dir/CMakeCache.txt" ] || [ ! -f "$dir/build.ninja" ] ||
   [ "$(cat "$stamp" 2>/dev/null)" != "$configuration" ]; then
  rm -f "$stamp"
  cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  printf '%s' "$configuration" >"$stamp"
fi
# A sanitized compile of the larger test sources takes up to about 3 GiB: size the parallelism
# by the memory free now as well as by the cores, so the build is never killed for memory.
avail_kib=$(awk '/^MemAvailable:/ {print $2}' /proc/meminfo)
jobs=$(( avail_kib / (3 * 1024 * 1024) ))
cores=$(nproc)
[ "$jobs" -gt "$cores" ] && jobs=$cores
[ "$jobs" -lt 1 ] && jobs=1
jobs=${KYL_BUILD_JOBS:-$jobs}
cmake --build "$dir" --parallel "$jobs"
