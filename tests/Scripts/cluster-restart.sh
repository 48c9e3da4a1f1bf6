#!/usr/bin/env bash
# scripts/pg-test-cluster.sh as the README uses it, on a folder of its own: start, a row written,
# stop, start again on the same folder (the row is still there, at a port that answers), a second
# start while running (the same server), and a folder it did not make (one line, status 1).
# Usage: cluster-restart.sh SOURCE_ROOT WORK_FOLDER
set -uo pipefail
script="$1/scripts/pg-test-cluster.sh"
work=$2
dir="$work/pg"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cleanup() { bash "$script" stop "$dir"; rm -rf "$work"; }
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
trap cleanup EXIT

psql_at() { PGPASSWORD=tulvo-test psql -X -q -t -A -h 127.0.0.1 -p "$1" -U postgres -d postgres -c "$2" 2>&1; }
start() {
  local out
  out=$(bash "$script" start "$dir" 2>"$work/start.err") || { fail "$1: start ended with status $?: $(cat "$work/start.err")"; return 1; }
  eval "$out"
  [ -n "${KYL_TEST_PG_PORT:-}" ] || { fail "$1: no port printed: $out"; return 1; }
}

start "a new folder" || exit 1
psql_at "$KYL_TEST_PG_PORT" "CREATE TABLE kept (v text); INSERT INTO kept VALUES ('still here')" >/dev/null
first_port=$KYL_TEST_PG_PORT

start "a second start while running" || exit 1
[ "$KYL_TEST_PG_PORT" = "$first_port" ] || fail "a second start while running: port $KYL_TEST_PG_PORT, the server listens at $first_port"

bash "$script" stop "$dir"
[ -f "$dir/data/PG_VERSION" ] || fail "stop removed the cluster's data"
unset KYL_TEST_PG_PORT
start "a start after a stop" || exit 1
row=$(psql_at "$KYL_TEST_PG_PORT" "SELECT v FROM kept")
[ "$row" = "still here" ] || fail "a start after a stop: the stored row reads \"$row\""

# A folder whose data directory is not a cluster: one line that says why and what to do.
mkdir -p "$work/other/data"
touch "$work/other/data/something"
out=$(bash "$script" start "$work/other" 2>"$work/other.err")
status=$?
[ "$status" -eq 1 ] || fail "a foreign data folder: status $status"
[ -z "$out" ] || fail "a foreign data folder printed variables: $out"
lines=$(wc -l <"$work/other.err")
{ [ "$lines" -eq 1 ] && grep -q "remove it or give another folder" "$work/other.err"; } ||
  fail "a foreign data folder: the message is not one line saying what to do: $(cat "$work/other.err")"

[ "$failures" -eq 0 ] || exit 1
echo "all cluster starts behave"
