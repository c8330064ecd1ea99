#pragma once

#include "common/Outcome.h"
#include "store/Database.h"

#include <QString>
#include <QStringList>

// Backups of a shop kept on a PostgreSQL server, made by the server's own
// tools: pg_dump's custom format into an archive file, pg_restore into a
// fresh database beside the shop's, which is checked and then swapped in by
// renaming the two databases. The tools run as processes of their own with
// argument lists, never through a shell; the password reaches them only as
// libpq's own files and environment (~/.pgpass, pg_service.conf, PGPASSFILE).
namespace ServerBackup {

// The installed pg_dump or pg_restore: the one on PATH, else the newest of
// /usr/lib/postgresql/*/bin. Empty when none is installed.
QString tool(const QString& name);

// The address as one libpq connection string, every value quoted.
QString connectionString(const ServerAddress& address);

// Writes the whole database at address into archive (custom format),
// written aside and renamed into place, so a failed dump leaves no archive.
Outcome<> dump(const ServerAddress& address, const QString& archive);

// Whether archive is a dump pg_restore reads, holding the shop's tables.
Outcome<> check(const QString& archive);

// Other connections to the shop's database: the other counters still working in it.
Outcome<int> otherConnections(Database& db);

// Restores archive into a fresh database on the server, brings it to this
// program's version, checks it (a shop's tables and operators, every table
// read, the kept figures counted afresh), then dumps the shop's current
// database into safetyCopy and swaps the two by renaming; the replaced one
// is dropped. Refused while another counter is connected. The shop's
// database must not be open in this program. Nothing changes on failure.
Outcome<> restore(const ServerAddress& address, const QString& archive, const QString& safetyCopy);

// The rule for the backup at exit, where several counters share the
// server: only the counter that takes the exit backup's advisory lock and
// finds no other connection to the shop's database makes it; the others
// leave it to the last one to close. The lock is held by db's session until
// it closes.
Outcome<bool> isLastCounter(Database& db);

} // namespace ServerBackup
