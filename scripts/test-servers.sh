#!/usr/bin/env bash
# Starts the database servers the server tests use and exports their connection
# data (KV_TEST_PG_*, KV_TEST_MY_*). Sourced by scripts/run-tests.sh; may also be run alone.
# A throwaway PostgreSQL 15 cluster lives in a temporary folder, listens on
# 127.0.0.1 only, and is reused when it already runs (idempotent). It speaks TLS
# only through a certificate made here at the first start, signed by a private
# authority whose certificate the tests get (KV_TEST_PG_SSLROOTCERT).

# One random password per server, kept in a file readable only by its owner.
kv_test_password() {
  [ -s "$1" ] || (umask 077; openssl rand -hex 16 > "$1")
  cat "$1"
}

kv_start_postgres() {
  local bin=/usr/lib/postgresql/15/bin
  local base="${KV_TEST_SERVER_DIR:-${TMPDIR:-/tmp}/klarventa-test-servers}"
  local data="$base/pg15"
  local port="${KV_TEST_PG_PORT:-55432}"
  if [ ! -x "$bin/initdb" ]; then
    echo "test-servers: PostgreSQL 15 is not installed; server tests will be skipped" >&2
    return 0
  fi
  local runas=()
  if [ "$(id -u)" -eq 0 ]; then
    id postgres >/dev/null 2>&1 || useradd --system --home-dir /var/lib/postgresql postgres
    runas=(runuser -u postgres --)
  fi
  mkdir -p "$base"
  chmod 0700 "$base"
  [ "$(id -u)" -eq 0 ] && chown postgres "$base"

  local password
  password="$(kv_test_password "$base/test-password")"

  if [ ! -f "$data/PG_VERSION" ]; then
    "${runas[@]}" "$bin/initdb" -D "$data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
      -E UTF8 --locale=C.UTF-8 --lc-messages=C >"$base/initdb.log" 2>&1 || {
      echo "test-servers: initdb failed, see $base/initdb.log" >&2; return 1; }
    cat >>"$data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$base'
max_connections = 200
fsync = off
synchronous_commit = off
full_page_writes = off
ssl = on
CONF
  fi

  # The server certificate (IP 127.0.0.1, name localhost) and its authority.
  if [ ! -s "$base/root.crt" ] || [ ! -s "$data/server.crt" ] || [ ! -s "$data/server.key" ]; then
    (
      umask 077
      openssl req -new -x509 -nodes -days 3650 -subj "/CN=Klarventa Test-CA" \
        -keyout "$base/root.key" -out "$base/root.crt" &&
      openssl req -new -nodes -subj "/CN=127.0.0.1" -keyout "$data/server.key" -out "$base/server.csr" &&
      printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$base/server.ext" &&
      openssl x509 -req -in "$base/server.csr" -CA "$base/root.crt" -CAkey "$base/root.key" \
        -CAcreateserial -days 3650 -extfile "$base/server.ext" -out "$data/server.crt"
    ) >"$base/openssl.log" 2>&1 || { echo "test-servers: certificate failed, see $base/openssl.log" >&2; return 1; }
    chmod 0644 "$base/root.crt"
    [ "$(id -u)" -eq 0 ] && chown postgres "$data/server.key" "$data/server.crt"
  fi
  if ! "${runas[@]}" "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; then
    # The port given now, also for a cluster kept from a run with another one.
    "${runas[@]}" "$bin/pg_ctl" -D "$data" -l "$base/postgres.log" -o "-p $port" -w -t 30 start >/dev/null || {
      echo "test-servers: PostgreSQL did not start, see $base/postgres.log" >&2; return 1; }
  fi
  local psql=("${runas[@]}" "$bin/psql" -h "$base" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1 -q -X)
  "${psql[@]}" -v pw="$password" >/dev/null <<'SQL' || { echo "test-servers: role setup failed" >&2; return 1; }
SELECT format('CREATE ROLE kvtest LOGIN CREATEDB PASSWORD %L', :'pw')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kvtest') \gexec
SELECT format('ALTER ROLE kvtest PASSWORD %L', :'pw') \gexec
SELECT format('CREATE ROLE kvlimit LOGIN CONNECTION LIMIT 1 PASSWORD %L', :'pw')
 WHERE NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'kvlimit') \gexec
SELECT 'CREATE DATABASE kvtest OWNER kvtest'
 WHERE NOT EXISTS (SELECT 1 FROM pg_database WHERE datname = 'kvtest') \gexec
GRANT CONNECT ON DATABASE kvtest TO kvlimit;
ALTER SYSTEM SET ssl = on;
SELECT pg_reload_conf();
SQL
  # A cluster made before TLS was switched on takes it with the reload above.
  local tries=0
  until [ "$("${psql[@]}" -At -c 'SHOW ssl')" = "on" ]; do
    tries=$((tries + 1))
    [ "$tries" -gt 50 ] && { echo "test-servers: TLS could not be switched on, see $base/postgres.log" >&2; return 1; }
    sleep 0.1
  done
  export KV_TEST_PG_HOST=127.0.0.1
  export KV_TEST_PG_PORT="$port"
  export KV_TEST_PG_USER=kvtest
  export KV_TEST_PG_PASSWORD="$password"
  export KV_TEST_PG_DATABASE=kvtest
  export KV_TEST_PG_LIMIT_USER=kvlimit
  export KV_TEST_PG_LIMIT_PASSWORD="$password"
  export KV_TEST_PG_SSLROOTCERT="$base/root.crt"
  echo "test-servers: PostgreSQL 15 on 127.0.0.1:$port with TLS ($data)"
}

# Stops the throwaway cluster (kv_stop_postgres when run by hand).
kv_stop_postgres() {
  local base="${KV_TEST_SERVER_DIR:-${TMPDIR:-/tmp}/klarventa-test-servers}"
  local runas=()
  [ "$(id -u)" -eq 0 ] && runas=(runuser -u postgres --)
  "${runas[@]}" /usr/lib/postgresql/15/bin/pg_ctl -D "$base/pg15" -m fast stop >/dev/null 2>&1 || true
}

# A throwaway MariaDB on 127.0.0.1 for the school-administration import: one
# database and one user with a random password; the tests load their fixture.
kv_start_mariadb() {
  local base="${KV_TEST_SERVER_DIR:-${TMPDIR:-/tmp}/klarventa-test-servers}"
  local data="$base/mariadb"
  local port="${KV_TEST_MY_PORT:-53306}"
  local sock="$data/mariadb.sock"
  if [ ! -x /usr/sbin/mariadbd ] || ! command -v mariadb-install-db >/dev/null; then
    echo "test-servers: MariaDB is not installed; its tests will be skipped" >&2
    return 0
  fi
  local user
  user="$(id -un)"
  mkdir -p "$base"
  chmod 0711 "$base"
  if [ "$(id -u)" -eq 0 ]; then
    id mysql >/dev/null 2>&1 || useradd --system --home-dir /nonexistent mysql
    user=mysql
  fi
  local password
  password="$(kv_test_password "$base/test-password-mariadb")"
  if [ ! -d "$data/mysql" ]; then
    mkdir -p "$data"
    [ "$(id -u)" -eq 0 ] && chown mysql "$data"
    mariadb-install-db --no-defaults --user="$user" --datadir="$data" --auth-root-authentication-method=socket \
      --skip-test-db >"$base/mariadb-install.log" 2>&1 || {
      echo "test-servers: mariadb-install-db failed, see $base/mariadb-install.log" >&2; return 1; }
  fi
  if ! mariadb-admin --no-defaults --socket="$sock" -u root ping >/dev/null 2>&1; then
    # In a session of its own (as pg_ctl starts PostgreSQL), so the server outlives
    # the shell that first sourced this script and the process group it belonged to.
    setsid -f nohup /usr/sbin/mariadbd --no-defaults --user="$user" --datadir="$data" --bind-address=127.0.0.1 \
      --port="$port" --socket="$sock" --pid-file="$data/mariadb.pid" --skip-name-resolve \
      --innodb-flush-log-at-trx-commit=0 --log-error="$data/mariadb.log" </dev/null >/dev/null 2>&1
    local tries=0
    until mariadb-admin --no-defaults --socket="$sock" -u root ping >/dev/null 2>&1; do
      tries=$((tries + 1))
      [ "$tries" -gt 100 ] && { echo "test-servers: MariaDB did not start, see $data/mariadb.log" >&2; return 1; }
      sleep 0.2
    done
  fi
  mariadb --no-defaults --socket="$sock" -u root >/dev/null <<SQL || { echo "test-servers: MariaDB setup failed" >&2; return 1; }
CREATE DATABASE IF NOT EXISTS kvdanis CHARACTER SET utf8mb4;
CREATE USER IF NOT EXISTS 'kvtest'@'127.0.0.1' IDENTIFIED BY '$password';
ALTER USER 'kvtest'@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL ON kvdanis.* TO 'kvtest'@'127.0.0.1';
SQL
  export KV_TEST_MY_HOST=127.0.0.1
  export KV_TEST_MY_PORT="$port"
  export KV_TEST_MY_USER=kvtest
  export KV_TEST_MY_PASSWORD="$password"
  export KV_TEST_MY_DATABASE=kvdanis
  echo "test-servers: MariaDB on 127.0.0.1:$port ($data)"
}

kv_stop_mariadb() {
  local base="${KV_TEST_SERVER_DIR:-${TMPDIR:-/tmp}/klarventa-test-servers}"
  mariadb-admin --no-defaults --socket="$base/mariadb/mariadb.sock" -u root shutdown >/dev/null 2>&1 || true
}

if [ "${1:-}" = "stop" ]; then
  kv_stop_postgres
  kv_stop_mariadb
else
  kv_start_postgres || { [ "${CI:-}" = "true" ] && echo "test-servers: server tests will fail under CI" >&2; true; }
  kv_start_mariadb || { [ "${CI:-}" = "true" ] && echo "test-servers: MariaDB tests will fail under CI" >&2; true; }
fi
