#pragma once

#include "common/Outcome.h"
#include "store/SqlDialect.h"

#include <QHash>
#include <QString>

#include <optional>

class Database;

// Counts and sums the status panel and the statistics show, kept in the table
// kept_figure by triggers in the same transaction as every write of the rows
// they count, so reading them costs the same on any size of shop. The names:
//   zjk.hf=<hf>, zjk.qf=<qf>, zjk.qf.hf=未清已还   rentals by flag
//   tsk.cjh=<state>                                 books by state
//   hyk, hyk.hylx=<type>                            members, and by type
//   zjk.hjzj.qf=已清, zjk.bsyj, hyk.zfje            sums in ten-thousandths of a yuan
namespace KeptFigures {

// The migration step that makes the table, fills it by a full count and adds
// its triggers.
QString migrationScript(SqlDialect::Engine engine);
// The later step that adds the count of rentals whose book or member row is
// missing to a file kept by the first one (the file engine only).
QString withoutBookOrMemberScript();
// The name of that count.
inline constexpr char kWithoutBookOrMember[] = "zjk.without_book_or_member";

// The figures as kept.
Outcome<QHash<QString, qint64>> read(Database& db);
// How many rentals carry a returned flag (zjk.hf) and a settled flag (zjk.qf),
// an empty one meaning any, from the kept counts: nothing when they cannot say
// (a pair of flags not kept). The whole table adds the rentals whose returned
// flag is neither of the program's two, found by the flag's index.
Outcome<std::optional<qint64>> rentalCount(Database& db, const QString& returned, const QString& settled);
// The figures counted afresh from the tables.
Outcome<QHash<QString, qint64>> count(Database& db);
// Whether the kept figures equal a full count; the failure names the first that differs.
Outcome<> verify(Database& db);
// The repair: every figure counted again from the tables, in one transaction.
Outcome<> recount(Database& db);
// Turns the server's triggers that keep the figures off, or on again, for
// the rest of the caller's transaction: a load of many rows that counts the
// figures afresh at its end (see recount) need not keep them row by row.
// Nothing on the file engine.
Outcome<> keepOnServer(Database& db, bool on);
// On a server, from now to the end of the caller's transaction, rentals it
// deletes are left out of the kept figures by the trigger: the caller takes
// them off itself (rentalsTakenOut), one statement for many rows. Once per
// row at the commit, each update would walk every earlier version of the same
// few kept_figure rows. Nothing on the file engine.
Outcome<> rentalDeletesKeptByCaller(Database& db);
// The statement that takes the figures of the rentals that condition (SQL
// over zjk's columns, its values bound from the first ?) selects off the kept
// figures; run it just before deleting them.
QString rentalsTakenOut(const QString& condition);

} // namespace KeptFigures
