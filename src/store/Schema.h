#pragma once

#include "common/Outcome.h"

class Database;

// The shop's tables, their migrations and the delivered seed rows.
namespace Schema {

// The step that added the money log.
constexpr int kMoneyLogVersion = 4;
// The step that added the reminder marks.
constexpr int kReminderMarksVersion = 5;
// The step that added the index of a member's rentals by day.
constexpr int kMemberDaysVersion = 6;
// The step that added the kept counts and sums (kept_figure and its triggers).
constexpr int kKeptFiguresVersion = 7;
constexpr int kWithoutBookOrMemberVersion = 8;
// The step that added the counter's name to the money log.
constexpr int kMoneyLogCounterVersion = 9;
// The step that made the server tell every counter which tables another one
// wrote (SqlDialect::changesChannel); nothing on the file.
constexpr int kShopChangesVersion = 10;
// The step that keeps the figures on a server at each commit instead of at each write.
constexpr int kKeptAtCommitVersion = 11;
// The step that lets a caller deleting many rentals on a server take their
// kept figures off itself, in one statement, instead of once per row.
constexpr int kRentalDeletesByCallerVersion = 12;
constexpr int kCurrentVersion = 12;

// Brings an opened database up to the current version, one step at a time.
Outcome<> migrate(Database& db);

// Makes in an empty database the tables, indexes and triggers the program
// made at that version, without seed rows: what a file of that version holds.
Outcome<> buildVersion(Database& db, int version);

// Whether an opened database is a shop the program can work in: no newer than
// this program, all seven tables, and both operators' rows that a login reads.
Outcome<> verifyShop(Database& db);

// Creates the delivered database file: every table, index and seed row,
// encrypted with the key. Refuses to touch an existing file.
Outcome<> createDelivered(const QString& path, const QString& key);

// Makes the shop in an empty database on a server, opened in db: every
// table, index and seed row, in one transaction.
Outcome<> createOnServer(Database& db);

} // namespace Schema
