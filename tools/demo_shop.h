#pragma once

#include "common/Outcome.h"

#include <QDate>

class Database;

// A small shop as it looks after a few months at the counter: about fifty
// books of every type (some out, two lost, a few new), two dozen members of
// every kind and the rentals between them (out, returned and paid, returned
// on credit). The pictures of the lists, the status panel and the statistics
// are taken of it. Dates are counted back from `today`.
namespace DemoShop {

Outcome<> fill(Database& db, const QDate& today);

} // namespace DemoShop
