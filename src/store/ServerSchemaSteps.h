#pragma once

#include <QString>

// Texts of the server's schema that SqlDialect's steps put together.
namespace ServerSchemaSteps {

// The money log, the reminder marks and the money log's counter column.
QString moneyLog();
QString reminderMarks();
QString moneyLogCounter();
// Every shop table tells the other counters, at commit, that it changed
// (on SqlDialect::changesChannel).
QString changeNotices();
// The kept figures' triggers made again to fire at the commit.
QString keptAtCommit();

} // namespace ServerSchemaSteps
