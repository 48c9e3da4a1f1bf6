#!/usr/bin/env bash
# scripts/pg-test-cluster.sh as the README uses it, on a folder of its own: start, a row written,
# stop, start again on the same folder (the row is still there, at the same port), a second start
# while running (the same server), a folder whose path is longer than a Unix socket's, a server
# that refuses to start (its own reason in one line) and a folder it did not make (one line,
# status 1).
# Usage: cluster-restart.sh SOURCE_ROOT WORK_FOLDER
set -uo pipefail
script="$1/scripts/pg-test-cluster.sh"
work=$2
dir="$work/pg"
deep=$work/unused
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cleanup() { bash "$script" stop "$dir"; bash "$script" stop "$deep"; rm -rf "$work"; }
rm -rf "$work"
mkdir -p "$work"
chmod 755 "$work"
trap cleanup EXIT

psql_at() { PGPASSWORD=tulvo-test psql -X -q -t -A -h 127.0.0.1 -p "$1" -U postgres -d postgres -c "$2" 2>&1; }
start() {
  local out
  out=$(bash "$script" start "${2:-$dir}" 2>"$work/start.err") || { fail "$1: start ended with status $?: $(cat "$work/start.err")"; return 1; }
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
[ "$KYL_TEST_PG_PORT" = "$first_port" ] || fail "a start after a stop: port $KYL_TEST_PG_PORT, it had $first_port"

# A folder deeper than the 107 bytes a Unix socket's path may hold.
deep="$work/a-folder-name-of-some-length/another-folder-name-of-some-length/and-a-third-one-to-pass-the-limit/and-a-fourth-one/pg"
[ "${#deep}" -ge 120 ] || fail "the deep folder is only ${#deep} characters"
if start "a folder of ${#deep} characters" "$deep"; then
  row=$(psql_at "$KYL_TEST_PG_PORT" "SELECT 'answers'")
  [ "$row" = "answers" ] || fail "a folder of ${#deep} characters: the server answers \"$row\""
  bash "$script" stop "$deep"
  # A configuration the server refuses: its FATAL line, on the one line of the failure.
  echo "shared_buffers = 'not a size'" >>"$deep/data/postgresql.conf"
  out=$(bash "$script" start "$deep" 2>"$work/refused.err")
  status=$?
  [ "$status" -eq 1 ] || fail "a refused start: status $status"
  [ -z "$out" ] || fail "a refused start printed variables: $out"
  { [ "$(wc -l <"$work/refused.err")" -eq 1 ] && grep -q "FATAL: " "$work/refused.err"; } ||
    fail "a refused start: the message is not one line with the server's reason: $(cat "$work/refused.err")"
fi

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
