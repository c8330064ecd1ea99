#pragma once

#include "common/Outcome.h"

#include <QList>
#include <QString>

class Database;

// One column of the main list as the shop has laid it out in 窗口设置.
struct ListColumn {
    QString caption;
    int width = 0;
    int align = 0; // 0 left, 1 right, 2 centre
    int headerImage = -1;

    friend bool operator==(const ListColumn&, const ListColumn&) = default;
};

namespace ListLayouts {

// The shown columns of a list kind (1 books, 2 members, 3 rentals) in their
// order. Column k shows field k of the list's rows, whatever its caption says.
Outcome<QList<ListColumn>> load(Database& db, int kind);

} // namespace ListLayouts
