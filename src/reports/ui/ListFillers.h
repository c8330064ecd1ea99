#pragma once

#include "reports/MainLists.h"
#include "reports/StatusFigures.h"
#include "store/ListLayouts.h"

#include <QList>
#include <QStringList>

class QScrollBar;
class QTreeWidget;

// Filling report-style lists: columns from a layout, a page of rows with
// their pictures, whole small lists, the ranking, and the pager scroll bar.
namespace ListFillers {

// Replaces every column (and row) by the layout's columns.
void applyLayout(QTreeWidget* list, const QList<ListColumn>& columns);
// Replaces the rows: the label is two spaces and field 0, then one field per
// further column; each cell takes its column's alignment.
void fillPage(QTreeWidget* list, const QList<ListRow>& rows);
// Adds rows after those shown, filled as fillPage fills them.
void appendRows(QTreeWidget* list, const QList<ListRow>& rows);
// The same for small lists read whole (book types, lookup, reminder): field 0
// is the id, every row has picture 0.
void fillWholeList(QTreeWidget* list, const QList<QStringList>& rows);
// The top ten: the hidden label, the rank from 1 and the name.
void fillRanking(QTreeWidget* ranking, const QList<RankingRow>& rows);

// Rows of 18 pixels that show whole below the header (and above a horizontal
// scroll bar) with the list's columns as they are now.
int rowsPerPage(const QTreeWidget* list);
// The scroll bar stands for the records: from 1 to count, a page of rows per
// step of its track, back at 1, shown only when the records need more than one page.
// Setting it up does not signal a position change.
void setUpPager(QScrollBar* pager, qint64 count, int rowsPerPage);

} // namespace ListFillers
