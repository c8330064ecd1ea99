#!/usr/bin/env bash
# The tests' own PostgreSQL server: pg_server.sh start|stop <folder>.
# start makes a fresh cluster in <folder>/data and runs it listening only on a
# Unix socket in <folder> (no TCP); stop ends it and removes the folder.
# The server's superuser is shop_test, trusted over the socket only.
# PostgreSQL refuses to run as root: as root the cluster belongs to the
# postgres user (or nobody), as Debian's own scripts do.
set -euo pipefail

action=${1:-}
folder=${2:-}
if [[ -z "$action" || -z "$folder" ]]; then
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
fi

bindir=${PG_BINDIR:-}
if [[ -z "$bindir" ]]; then
    for candidate in /usr/lib/postgresql/*/bin; do
        [[ -x "$candidate/initdb" ]] && bindir=$candidate
    done
fi
if [[ -z "$bindir" || ! -x "$bindir/initdb" ]]; then
    echo "no PostgreSQL server programs (initdb) found" >&2
    exit 1
fi

# Runs a server program as the cluster's owner.
as_owner() {
    if [[ $(id -u) -eq 0 ]]; then
        local owner=postgres
        id -u "$owner" >/dev/null 2>&1 || owner=nobody
        runuser -u "$owner" -- "$@"
    else
        "$@"
    fi
}

data=$folder/data
case "$action" in
start)
    if [[ -f "$data/postmaster.pid" ]]; then
        as_owner "$bindir/pg_ctl" -D "$data" -m immediate stop >/dev/null 2>&1 || true
    fi
    rm -rf "$folder"
    mkdir -p "$folder"
    if [[ $(id -u) -eq 0 ]]; then
        owner=postgres
        id -u "$owner" >/dev/null 2>&1 || owner=nobody
        chown "$owner" "$folder"
    fi
    chmod 700 "$folder"
    as_owner "$bindir/initdb" -D "$data" -U shop_test --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
        --no-sync >"$folder/initdb.log" 2>&1 || { cat "$folder/initdb.log" >&2; exit 1; }
    # The socket folder is the test folder; the sockets themselves are open to
    # the tests' user (root or not), the folder only to its owner and root.
    chmod 711 "$folder"
    as_owner "$bindir/pg_ctl" -D "$data" -l "$folder/server.log" -w -t 60 \
        -o "-c listen_addresses='' -k $folder -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
        start >/dev/null || { cat "$folder/server.log" >&2; exit 1; }
    ;;
stop)
    if [[ -f "$data/postmaster.pid" ]]; then
        as_owner "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null || true
    fi
    rm -rf "$folder"
    ;;
*)
    echo "usage: $0 start|stop <folder>" >&2
    exit 2
    ;;
esac
