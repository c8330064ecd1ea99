#!/bin/sh
# Starts the installed program with the user's own program folder
# ($BOOKSHOP_DIR, default ~/bookshop): the shop's database, settings and
# backups live there, never in the installed tree. The first start makes the
# folder and the delivered database; later starts keep what is there.
set -e
# The shop's folder, database and backups are this user's alone.
umask 077
folder=${BOOKSHOP_DIR:-$HOME/bookshop}
mkdir -p "$folder/备份"
/usr/lib/bookshop/bookshop-makedb "$folder" >/dev/null
exec /usr/lib/bookshop/bookshop --folder "$folder" "$@"
