#pragma once

#include <QString>
#include <QStringList>

class AppContext;
class Database;

// A counter day for the crash test: the work a clerk does through the logic
// layer, picked at random from a seed. The same code fills the starting shop.
namespace CrashDay {

inline const QString Operator = QStringLiteral("书店员工");
// Ledger clearing is the owner's.
inline const QString Owner = QStringLiteral("书店老板");

// Fills a delivered shop with books and members with opening balances.
bool generateShop(AppContext& ctx, int books, int members);

// Runs steps of the counter day until the count is done (or the process is
// killed). Each step advances the clock a little. Gives the number of steps
// whose change was committed.
int run(AppContext& ctx, unsigned seed, int steps);

// What must hold in any shop the program has left behind, however it ended:
// lent books and unreturned rentals match one to one; loan counts equal the
// rentals naming the book or member, live or archived by ledger clearing; each
// clearing's log matches what it archived; every balance is what its money log
// adds up to, entry by entry; the engine's integrity check passes. Gives one
// line per breach, none when the shop is whole.
QStringList violations(Database& db);

} // namespace CrashDay
