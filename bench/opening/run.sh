#!/usr/bin/env bash
# Times the opening of "Accueil" (menu "Cabinet" > "Patients") of one or more Release builds
# beside Kexi 3.2 opening the same 100,000 patients' table, on one Xvfb under openbox, with
# opening-time.c (from the click to the screen's last change). Per build and set: the
# program started on the application, two untimed openings, then OPENINGS openings in
# turns with Kexi's, each window activated first; sets of several builds in turns (A B A B).
# Prints per set the medians, the ratio ours/Kexi, the ranges and the load average; raw
# times go to DATA/logs/. A screenshot of each side's first timed opening goes there too.
#
#   bash bench/opening/run.sh BUILD...
#   BUILD: a folder holding bin/Tulvo (a `cmake --install` prefix or a Release build tree).
#   Environment: BENCH_DATA (DATA here; default /work/wt/rig: p.kexi, app/, xdg*/, logs/),
#   BENCH_DISPLAY (default :177), SETS (default 2), OPENINGS (default 8).
# The rows and the Kexi project are made when missing (patients.py, kexi-project.py); the
# application (DATA/app) is made by make-app.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
data=${BENCH_DATA:-/work/wt/rig}
display=${BENCH_DISPLAY:-:177}
sets=${SETS:-2}
openings=${OPENINGS:-8}
warm=2
quiet_ms=500

usage() { echo "usage: $0 BUILD..." >&2; exit 2; }
[ $# -ge 1 ] || usage
case $sets$openings in *[!0-9]*) usage ;; esac
[ "$sets" -ge 1 ] && [ "$openings" -ge 1 ] || usage

# The timing tool's headers and the programs the run drives.
missing=()
for package in libx11-dev libxtst-dev libxdamage-dev libxfixes-dev xvfb openbox xdotool \
  x11-utils imagemagick gcc kexi; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}" >&2
  apt-get install -y --no-install-recommends "${missing[@]}" >&2
fi

programs=()
labels=()
letters=(A B C D E F G H)
[ $# -le ${#letters[@]} ] || { echo "at most ${#letters[@]} builds" >&2; exit 2; }
for build in "$@"; do
  program=$(realpath -e "$build")/bin/Tulvo
  [ -x "$program" ] || { echo "$build: no bin/Tulvo (install prefix or build tree)" >&2; exit 1; }
  labels+=("${letters[${#programs[@]}]}-$(basename "$(realpath "$build")")")
  programs+=("$program")
done

[ -f "$data/patients.csv" ] || python3 "$here/patients.py" "$data/patients.csv"
[ -f "$data/p.kexi" ] || python3 "$here/kexi-project.py" "$data/patients.csv" "$data/p.kexi"
[ -d "$data/app/Applications" ] ||
  { echo "$data/app: no application; make it with bench/opening/make-app.sh" >&2; exit 1; }
mkdir -p "$data/logs" "$data/xdg" "$data/xdg-data" "$data/xdg-cache"

number=${display#:}
case $number in ''|*[!0-9]*) echo "BENCH_DISPLAY=$display: give :N" >&2; exit 2 ;; esac
if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
  echo "display $display is in use (/tmp/.X$number-lock): stop what runs there first" >&2
  exit 1
fi

work=$(mktemp -d /tmp/opening-run.XXXXXX)
pids=()
ours=
cleanup() {
  [ -n "$ours" ] && kill "$ours" 2>/dev/null || true
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

stamp=$(date -u +%Y%m%dT%H%M%SZ)
log=$data/logs/opening-$stamp.log
tool=$work/opening-time
gcc -O2 -o "$tool" "$here/opening-time.c" -lX11 -lXtst -lXdamage

export DISPLAY=$display
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb $display did not start" >&2; exit 1; }
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
sleep 1
unset SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

# As root WebKit cannot sandbox itself; the program never switches it off on its own.
if [ "$(id -u)" -eq 0 ]; then
  export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
fi
# The program's single-instance lock lives in XDG_RUNTIME_DIR: with a private one, an
# instance another user of the machine runs does not stop the run. GTK's theme animations (an entry's focus fades for
# 200 ms) and the caret's blinking are screen changes that are not the opening: off.
mkdir -m 700 "$work/run"
mkdir -p "$data/xdg-ours/gtk-3.0"
printf '[Settings]\ngtk-enable-animations=false\ngtk-cursor-blink=false\n' \
  >"$data/xdg-ours/gtk-3.0/settings.ini"

settle() { "$tool" -s -q "${1:-$quiet_ms}" >/dev/null || true; }

# Waits up to 60 s for a visible window of PID matching xdotool's criterion (--name RE or
# --class RE); prints its id.
window_of() {
  local pid=$1 criterion=$2 pattern=$3 id
  for _ in $(seq 600); do
    id=$(xdotool search --all --onlyvisible --pid "$pid" "$criterion" "$pattern" 2>/dev/null |
      head -n 1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window ($criterion $pattern) of process $pid" >&2
  return 1
}

# Prints "X Y WIDTH HEIGHT" of a window's inside on the screen (xdotool's geometry counts the
# frame's offset twice under openbox).
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /^ +Width:/ { w = $NF } /^ +Height:/ { h = $NF } END { print x, y, w, h }'
}

# The root's children shown now (a menu opens as one of them).
mapped_windows() {
  local w
  for w in $(xwininfo -root -children | awk '/^ +0x/ { print $1 }'); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"
  done | sort
}

log_line() { echo "$*" >>"$log"; }

{
  echo "# opening-time run $stamp on $display, sets $sets, openings $openings"
  for b in "${!programs[@]}"; do echo "# build ${labels[b]}: ${programs[b]}"; done
  echo "# kexi: $(dpkg-query -W -f='${Version}' kexi)  data: $data"
} >"$log"

# Kexi on its project, its configuration kept in DATA (no first-start questions).
XDG_CONFIG_HOME=$data/xdg XDG_DATA_HOME=$data/xdg-data XDG_CACHE_HOME=$data/xdg-cache \
  XDG_RUNTIME_DIR=$work/run kexi-3.2 "$data/p.kexi" >"$work/kexi.log" 2>&1 &
kexi=$!
pids+=($kexi)
# Kexi's title is UTF-8 only, which xdotool does not match: its class.
kexi_window=$(window_of "$kexi" --class '^kexi$')
settle 1000
read -r kx ky _ _ < <(geometry "$kexi_window")
# Inside Kexi's window: the table "patient" in the project navigator, and its view's tab
# close button (Kexi 3.2's layout at 1024x768; Ctrl+W does not close the view).
kexi_item=($((kx + ${KEXI_ITEM_DX:-48})) $((ky + ${KEXI_ITEM_DY:-131})))
kexi_close=($((kx + ${KEXI_CLOSE_DX:-355})) $((ky + ${KEXI_CLOSE_DY:-115})))

# One opening of Kexi's table; prints the tool's line.
kexi_opening() {
  local line
  xdotool windowactivate --sync "$kexi_window"
  settle 300
  line=$("$tool" -2 -q "$quiet_ms" "${kexi_item[@]}") || true
  [ -n "${1:-}" ] && import -window root "$1"
  xdotool mousemove "${kexi_close[@]}" click 1
  settle
  echo "$line"
}

# One opening of "Accueil" from the main window's menu; prints the tool's line.
ours_opening() {
  local line before popup accueil px py pw ph
  xdotool windowactivate --sync "$main_window"
  settle 300
  before=$(mapped_windows)
  "$tool" -q 300 "${cabinet[@]}" >/dev/null || true
  popup=$(comm -13 <(echo "$before") <(mapped_windows) | head -n 1)
  [ -n "$popup" ] || { echo "the menu \"Cabinet\" did not open" >&2; return 1; }
  # "Patients" is the menu's only item: the middle of its window.
  read -r px py pw ph < <(geometry "$popup")
  line=$("$tool" -q "$quiet_ms" $((px + pw / 2)) $((py + ph / 2))) || true
  [ -n "${1:-}" ] && import -window root "$1"
  accueil=$(window_of "$ours" --name '^Accueil$') || return 1
  xdotool windowactivate --sync "$accueil" key alt+F4
  settle
  echo "$line"
}

# The time to the last change of a tool's line; stops the run when nothing changed.
last_of() {
  local t
  t=$(awk '{ for (i = 1; i < NF; i++) if ($i == "last") print $(i + 1) }' <<<"$1")
  case $t in
    '' | -*) echo "no opening seen (the tool's output: \"$1\")" >&2; exit 1 ;;
  esac
  echo "$t"
}

for ((i = 0; i < warm; i++)); do kexi_opening >/dev/null; done

summary=$work/summary
: >"$summary"
for ((s = 1; s <= sets; s++)); do
  for b in "${!programs[@]}"; do
    label=${labels[b]}
    # Each process starts on the same application (a run stores window places in it).
    if [ -d "$data/app.pristine" ]; then
      rm -rf "$data/app"
      cp -a "$data/app.pristine" "$data/app"
    fi
    KYL_HOME=$data/app XDG_CONFIG_HOME=$data/xdg-ours XDG_RUNTIME_DIR=$work/run \
      "${programs[b]}" >"$work/ours-$s-$b.log" 2>&1 &
    ours=$!
    main_window=$(window_of "$ours" --name '^Zorvane$')
    settle 1000
    read -r mx my _ _ < <(geometry "$main_window")
    # The menu bar's title "Cabinet", inside the main window.
    cabinet=($((mx + ${OURS_CABINET_DX:-33})) $((my + ${OURS_CABINET_DY:-12})))
    for ((i = 0; i < warm; i++)); do ours_opening >/dev/null; done
    load_before=$(cut -d' ' -f1-3 /proc/loadavg)
    log_line "# set $s build $label load $load_before"
    ours_times=() kexi_times=()
    for ((i = 1; i <= openings; i++)); do
      shot_ours= shot_kexi=
      if [ "$i" -eq 1 ]; then
        shot_ours=$data/logs/opening-$stamp-set$s-$label-ours.png
        shot_kexi=$data/logs/opening-$stamp-set$s-$label-kexi.png
      fi
      line=$(ours_opening "$shot_ours")
      log_line "set $s build $label opening $i ours $line"
      t=$(last_of "$line")
      ours_times+=("$t")
      line=$(kexi_opening "$shot_kexi")
      log_line "set $s build $label opening $i kexi $line"
      t=$(last_of "$line")
      kexi_times+=("$t")
    done
    load_after=$(cut -d' ' -f1-3 /proc/loadavg)
    log_line "# set $s build $label load after $load_after"
    echo "$s $label ${ours_times[*]} | ${kexi_times[*]} | $load_before | $load_after" >>"$summary"
    # SIGTERM takes the program's orderly exit; one that hangs is killed after 10 s.
    kill "$ours" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$ours" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$ours" 2>/dev/null || true
    wait "$ours" 2>/dev/null || true
    ours=
    settle
  done
done

python3 - "$summary" <<'EOF' | tee -a "$log"
import statistics, sys
print("%-4s %-20s %9s %9s %6s %15s %15s  %s" % ("set", "build", "ours ms", "kexi ms", "ratio",
                                            "ours range", "kexi range", "load 1/5/15 before, after"))
for line in open(sys.argv[1]):
    head, kexi, before, after = [part.strip() for part in line.split("|")]
    fields = head.split()
    s, label, ours = fields[0], fields[1], [float(v) for v in fields[2:]]
    kexi = [float(v) for v in kexi.split()]
    mo, mk = statistics.median(ours), statistics.median(kexi)
    print("%-4s %-20s %9.1f %9.1f %6.2f %15s %15s  %s, %s" % (
        s, label, mo, mk, mo / mk if mk > 0 else float("nan"),
        "%.1f-%.1f" % (min(ours), max(ours)), "%.1f-%.1f" % (min(kexi), max(kexi)),
        before, after))
EOF
echo "raw times: $log"
