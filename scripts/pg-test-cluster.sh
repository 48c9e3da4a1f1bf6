#!/usr/bin/env bash
# A throwaway PostgreSQL 15 cluster on 127.0.0.1 for the tests.
#   pg-test-cluster.sh start DIR   prints the KYL_TEST_PG_* variables to eval
#   pg-test-cluster.sh stop DIR    stops the server; DIR keeps the cluster's data for the next start
# A start on a DIR this script made starts that cluster again, with its data, at the port it had
# (kept in DIR/port) when that port is free, else at a free one. The server listens on TCP only
# (no Unix socket), so DIR's path may be of any length.
# Anything that stops a start says so in one line on stderr and ends with status 1, so an
# `eval "$(...)"` never goes on with empty variables unnoticed.
set -euo pipefail
action=${1:-} dir=${2:-}
bin=/usr/lib/postgresql/15/bin
password=tulvo-test
# PostgreSQL refuses to run as root: run it as the postgres user then.
as_owner() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
fail() { echo "pg-test-cluster.sh: $*" >&2; exit 1; }
exports() {
  echo "export KYL_TEST_PG_HOST=127.0.0.1 KYL_TEST_PG_PORT=$1 KYL_TEST_PG_USER=postgres KYL_TEST_PG_PASSWORD=$password"
}

[ -n "$dir" ] || fail "usage: pg-test-cluster.sh start|stop DIR"
case $action in
start)
  data="$dir/data"
  if [ -e "$data" ] && [ ! -f "$data/PG_VERSION" ]; then
    fail "$data exists but holds no cluster; remove it or give another folder"
  fi
  if [ -f "$data/PG_VERSION" ] && [ "$(cat "$data/PG_VERSION")" != 15 ]; then
    fail "$data holds a PostgreSQL $(cat "$data/PG_VERSION") cluster, not 15; remove it or give another folder"
  fi
  # Already running (a second start without a stop): the same server, at its port.
  if [ -f "$data/PG_VERSION" ] && as_owner "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    port=$(sed -n 4p "$data/postmaster.pid" 2>/dev/null || true)
    [ -n "$port" ] || fail "the cluster in $data runs but its port cannot be read; stop it first"
    exports "$port"
    exit 0
  fi
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
  # The port of the last start when nothing holds it: a program left running finds its server again.
  port=$(python3 - "$dir/port" <<'PICK'
import socket, sys
def free(port):
    s = socket.socket()
    # As the server binds: a port whose last connections linger in TIME_WAIT is free to it.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        return s.getsockname()[1]
    except OSError:
        return None
    finally:
        s.close()
try:
    kept = int(open(sys.argv[1]).read().strip())
except (OSError, ValueError):
    kept = 0
print((0 < kept < 65536 and free(kept)) or free(0))
PICK
)
  if [ ! -f "$data/PG_VERSION" ]; then
    pwfile="$dir/pw"
    echo "$password" > "$pwfile"
    if [ "$(id -u)" -eq 0 ]; then chown postgres "$pwfile"; fi
    if ! as_owner "$bin/initdb" -D "$data" -U postgres -A scram-sha-256 --pwfile="$pwfile" \
         -E UTF8 --locale=C >"$dir/initdb.log" 2>&1; then
      fail "initdb failed in $data: $(grep -m1 -i error "$dir/initdb.log" || tail -n1 "$dir/initdb.log") (whole log: $dir/initdb.log)"
    fi
  fi
  # The port is given at each start, never written into the cluster's configuration. No Unix
  # socket: its path is bounded (107 bytes) and the clients connect over TCP.
  logged=$(stat -c %s "$dir/server.log" 2>/dev/null || echo 0)
  if ! as_owner "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w \
       -o "-p $port -k '' -c listen_addresses=127.0.0.1 -c fsync=off" start >/dev/null 2>&1; then
    # The server's own reason, from what this start logged: its FATAL or PANIC line, not the
    # shutdown line that follows it.
    this_start=$(tail -c +$((logged + 1)) "$dir/server.log" 2>/dev/null || true)
    reason=$(grep -m1 -E '(FATAL|PANIC): ' <<<"$this_start" || tail -n1 <<<"$this_start" || true)
    fail "the server in $data did not start: ${reason:-no reason in its log} (whole log: $dir/server.log)"
  fi
  echo "$port" >"$dir/port"
  exports "$port"
  ;;
stop)
  if [ -d "$dir/data" ]; then as_owner "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true; fi
  ;;
*)
  fail "usage: pg-test-cluster.sh start|stop DIR"
  ;;
esac
