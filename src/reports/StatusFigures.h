#pragma once

#include "common/Outcome.h"
#include "reports/MainLists.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class Database;

// One line of the ranking: the record's id (the hidden label) and the name or title.
struct RankingRow {
    QString label;
    QString name;
    friend bool operator==(const RankingRow&, const RankingRow&) = default;
};

// The status panel beside the main list: five counters and the top ten.
struct StatusFigures {
    QString title;                   // 分组框3's caption
    std::array<QString, 5> captions; // 提示框1..5
    std::array<qint64, 5> numbers{}; // 标签1..5
    QList<RankingRow> ranking;       // at most ten rows, best first
};

namespace StatusPanelQueries {

// The captions, counters and ranking of a kind. Books' counter 5 counts the
// books stocked after newBookCutoff.
Outcome<StatusFigures> figures(Database& db, ListKind kind, const QDate& newBookCutoff);
// The ranking alone: books lent most, members who borrowed most, the oldest
// rentals not returned. Equal counts: the later entry first; equal dates: the earlier rental first.
Outcome<QList<RankingRow>> ranking(Database& db, ListKind kind);

} // namespace StatusPanelQueries
