#!/usr/bin/env bash
# Compiles every source (the program's, the tests', the benchmarks') on its own, without unity
# batches, syntax only: a header that leans on what an earlier source of a batch included fails
# here, as it would in a tree configured by hand. Stops at the first error. Usage: check-sources.sh DIR (a build tree
# of its own, kept between runs); KYL_BUILD_JOBS, when set, fixes the number of parallel compiles.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
dir=$(cd "$1" && pwd)
# Release: the NDEBUG side of every assertion is compiled too.
configuration=$(printf '%s\n' "$root" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYL_UNITY_BUILD=OFF \
  -DKYL_BUILD_TESTS=ON -DKYL_BUILD_BENCH=ON)
stamp="$dir/kyl-configured-with.txt"
if [ ! -f "$dir/build.ninja" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$configuration" ]; then
  rm -f "$stamp"
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKYL_UNITY_BUILD=OFF \
    -DKYL_BUILD_TESTS=ON -DKYL_BUILD_BENCH=ON >/dev/null
  printf '%s' "$configuration" >"$stamp"
fi
# The generated headers the sources include (tables, bindings); generating them compiles nothing.
mapfile -t headers < <(ninja -C "$dir" -t targets all | awk -F': ' '$2 == "CUSTOM_COMMAND" {print $1}' |
  grep -v '^/' | grep -E '\.(h|hpp|inc)$' || true)
if [ "${#headers[@]}" -gt 0 ]; then
  ninja -C "$dir" --quiet "${headers[@]}" >/dev/null
fi
jobs=${KYL_BUILD_JOBS:-$(nproc)}
python3 - "$root" "$dir/compile_commands.json" "$jobs" "$dir/kyl-alone" <<'PY'
import concurrent.futures, hashlib, json, os, shlex, subprocess, sys
root, commands, jobs, stamps = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
os.makedirs(stamps, exist_ok=True)
build = os.path.dirname(os.path.abspath(commands))
entries = []
for entry in json.load(open(commands)):
    source = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    # The project's own sources only; generated ones come from tools that are checked elsewhere.
    if not source.startswith(root + os.sep) or source.startswith(build + os.sep):
        continue
    words = shlex.split(entry["command"])
    kept, skip = [], False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-MD", "-MMD", "-c"):
            kept.append(word)
    # A source passed before is checked again only when it, a file it includes or its command
    # changed: the stamp is named after the command and lists what the source included.
    stamp = os.path.join(stamps, hashlib.sha1(" ".join(kept).encode()).hexdigest())
    entries.append((source, entry["directory"], kept + ["-fsyntax-only", "-MD", "-MF", stamp + ".d"], stamp))

def up_to_date(stamp, directory):
    try:
        checked = os.path.getmtime(stamp + ".ok")
        with open(stamp + ".d") as listed:
            text = listed.read().replace("\\\n", " ")
    except OSError:
        return False
    files = shlex.split(text.split(":", 1)[1]) if ":" in text else []
    try:
        return bool(files) and all(os.path.getmtime(os.path.join(directory, f)) <= checked for f in files)
    except OSError:
        return False

def check(item):
    source, directory, command, stamp = item
    if up_to_date(stamp, directory):
        return source, 0, ""
    result = subprocess.run(command, cwd=directory, capture_output=True, text=True)
    if result.returncode == 0:
        open(stamp + ".ok", "w").close()
    return source, result.returncode, result.stderr

failed = None
with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
    futures = [pool.submit(check, item) for item in entries]
    for future in concurrent.futures.as_completed(futures):
        source, status, errors = future.result()
        if status != 0:
            failed = (source, errors)
            for other in futures:
                other.cancel()
            break
if failed:
    source, errors = failed
    sys.stderr.write("%s does not compile on its own:\n%s" % (os.path.relpath(source, root), errors))
    sys.exit(1)
print("%d sources compile on their own" % len(entries))
PY
