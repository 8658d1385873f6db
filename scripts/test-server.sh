#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests.
#   scripts/test-server.sh start <env-file>   makes a cluster in a temporary folder, starts it on a socket
#                                            in that folder and a free port on 127.0.0.1, and writes
#                                            VESK_PG_HOST, VESK_PG_PORT, VESK_PG_USER, VESK_PG_DB, the
#                                            folder and a user that logs in with a password (its database
#                                            is named after it) into <env-file>
#                                            The server speaks TLS with a certificate for 127.0.0.1 and
#                                            localhost signed by a CA made for it (VESK_PG_CA), and has a
#                                            user that the server asks for a clear-text password
#                                            (VESK_PG_CLEAR_USER, VESK_PG_CLEAR_PASSWORD)
#   scripts/test-server.sh stop <env-file>    stops that server by its PID and removes its folder
#   scripts/test-server.sh pause <env-file>   stops that server and keeps its folder
#   scripts/test-server.sh resume <env-file>  starts a paused server again on its port
#   scripts/test-server.sh freeze <env-file>  stops the processes of that server with SIGSTOP (by their PIDs:
#                                            the postmaster and its children), as a cut network cable does:
#                                            connections stay open and nothing answers
#   scripts/test-server.sh thaw <env-file>    lets them go on with SIGCONT
# The server refuses to run as root: as root the cluster belongs to the user postgres (or nobody).
set -euo pipefail

cmd=${1:-}
envfile=${2:-}
if [ -z "$cmd" ] || [ -z "$envfile" ]; then
  echo "usage: $0 start|stop|pause|resume|freeze|thaw <env-file>" >&2
  exit 2
fi

bindir=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ]; then
  echo "no PostgreSQL server installed (Debian package postgresql)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u "$owner" -- "$@"
  else
    "$@"
  fi
}

stop_server() {
  local dir=$1
  local pidfile=$dir/data/postmaster.pid
  if [ -f "$pidfile" ]; then
    local pid
    pid=$(head -n 1 "$pidfile")
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
      # A frozen server (freeze) is let go first, or it ignores the request.
      kill -CONT "$pid" 2>/dev/null || true
      for child in $(ps -o pid= --ppid "$pid"); do kill -CONT "$child" 2>/dev/null || true; done
      kill -INT "$pid" 2>/dev/null || true   # fast shutdown
      for _ in $(seq 1 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  case "$dir" in
    /tmp/vesk-pg-*) rm -rf "$dir" ;;
  esac
}

case "$cmd" in
start)
  if [ -f "$envfile" ]; then
    # A server of an earlier run that was not stopped.
    old=$(sed -n 's/^VESK_PG_DIR=//p' "$envfile")
    [ -n "$old" ] && stop_server "$old"
    rm -f "$envfile"
  fi
  owner=$(id -un)
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    id -u postgres >/dev/null 2>&1 || owner=nobody
  fi
  dir=$(mktemp -d /tmp/vesk-pg-XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown "$owner" "$dir"
  user=vesk
  as_owner "$bindir/initdb" -D "$dir/data" -U "$user" -A trust -E UTF8 --locale=C.UTF-8 --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    rm -rf "$dir"
    exit 1
  }
  # A second user logs in with a password (the password window's tests),
  # over TCP and the socket alike; everyone else is trusted.
  pwuser=vesk_pw
  pwpass=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  # A user the server asks for its password in clear text: the program must not answer.
  clearuser=vesk_clear
  clearpass=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
  hba=$dir/data/pg_hba.conf
  { echo "local all $pwuser scram-sha-256"; echo "host all $pwuser 127.0.0.1/32 scram-sha-256"
    echo "local all $clearuser password"; echo "host all $clearuser 127.0.0.1/32 password"; cat "$hba"; } >"$hba.new"
  mv "$hba.new" "$hba"
  [ "$(id -u)" -eq 0 ] && chown "$owner" "$hba"
  # TLS with a CA of its own.
  ssl=$dir/ssl
  mkdir -p "$ssl"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vesklan test CA" \
    -keyout "$ssl/ca.key" -out "$ssl/ca.crt" >/dev/null 2>&1
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$ssl/server.key" -out "$ssl/server.csr" \
    >/dev/null 2>&1
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$ssl/ext.cnf"
  openssl x509 -req -in "$ssl/server.csr" -CA "$ssl/ca.crt" -CAkey "$ssl/ca.key" -CAcreateserial -days 2 \
    -extfile "$ssl/ext.cnf" -out "$ssl/server.crt" >/dev/null 2>&1
  cp "$ssl/server.crt" "$ssl/server.key" "$dir/data/"
  chmod 600 "$dir/data/server.key"
  [ "$(id -u)" -eq 0 ] && chown "$owner" "$dir/data/server.crt" "$dir/data/server.key"
  chmod 644 "$ssl/ca.crt"
  rm -f "$ssl/ca.key" "$ssl/server.key"
  {
    echo "ssl = on"
    echo "ssl_cert_file = 'server.crt'"
    echo "ssl_key_file = 'server.key'"
  } >>"$dir/data/postgresql.conf"
  started=
  for _ in 1 2 3 4 5; do
    port=$((20000 + RANDOM % 40000))
    if as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-k $dir -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null 2>&1; then
      started=1
      break
    fi
  done
  if [ -z "$started" ]; then
    cat "$dir/server.log" >&2 || true
    stop_server "$dir"
    exit 1
  fi
  as_owner "$bindir/psql" -h "$dir" -p "$port" -U "$user" -d postgres -q -v ON_ERROR_STOP=1 \
    -c "CREATE ROLE $pwuser LOGIN PASSWORD '$pwpass'" -c "CREATE DATABASE $pwuser OWNER $pwuser" \
    -c "CREATE ROLE $clearuser LOGIN PASSWORD '$clearpass'" -c "CREATE DATABASE $clearuser OWNER $clearuser" >/dev/null || {
    stop_server "$dir"
    exit 1
  }
  {
    echo "VESK_PG_HOST=$dir"
    echo "VESK_PG_PORT=$port"
    echo "VESK_PG_USER=$user"
    echo "VESK_PG_DB=postgres"
    echo "VESK_PG_DIR=$dir"
    echo "VESK_PG_PW_USER=$pwuser"
    echo "VESK_PG_PW_PASSWORD=$pwpass"
    echo "VESK_PG_CLEAR_USER=$clearuser"
    echo "VESK_PG_CLEAR_PASSWORD=$clearpass"
    echo "VESK_PG_CA=$ssl/ca.crt"
    echo "VESK_PG_OWNER=$owner"
  } >"$envfile"
  chmod 600 "$envfile"
  echo "test server on port $port, socket in $dir (PID $(head -n 1 "$dir/data/postmaster.pid"))"
  ;;
pause)
  dir=$(sed -n 's/^VESK_PG_DIR=//p' "$envfile")
  owner=$(sed -n 's/^VESK_PG_OWNER=//p' "$envfile")
  [ -n "$dir" ] || exit 1
  as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null
  ;;
resume)
  dir=$(sed -n 's/^VESK_PG_DIR=//p' "$envfile")
  port=$(sed -n 's/^VESK_PG_PORT=//p' "$envfile")
  owner=$(sed -n 's/^VESK_PG_OWNER=//p' "$envfile")
  [ -n "$dir" ] && [ -n "$port" ] || exit 1
  as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
    -o "-k $dir -p $port -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null
  ;;
freeze|thaw)
  dir=$(sed -n 's/^VESK_PG_DIR=//p' "$envfile")
  [ -n "$dir" ] && [ -f "$dir/data/postmaster.pid" ] || exit 1
  pid=$(head -n 1 "$dir/data/postmaster.pid")
  kill -0 "$pid" 2>/dev/null || exit 1
  signal=STOP
  [ "$cmd" = thaw ] && signal=CONT
  # The postmaster first, so that it makes no new child meanwhile.
  kill -"$signal" "$pid"
  for child in $(ps -o pid= --ppid "$pid"); do
    kill -"$signal" "$child" 2>/dev/null || true
  done
  ;;
stop)
  [ -f "$envfile" ] || exit 0
  dir=$(sed -n 's/^VESK_PG_DIR=//p' "$envfile")
  [ -n "$dir" ] && stop_server "$dir"
  rm -f "$envfile"
  ;;
*)
  echo "usage: $0 start|stop|pause|resume|freeze|thaw <env-file>" >&2
  exit 2
  ;;
esac
