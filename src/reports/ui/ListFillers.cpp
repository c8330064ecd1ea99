/*
 * Fills QTreeWidget lists and the pager scroll bar for the report windows. applyLayout sets the
 * header's captions, alignments, icons and widths; fillPage, appendRows and fillWholeList all go
 * through addRows, which copies each column's alignment from that header to every cell, so the
 * layout has to be applied before rows are added.
 */
#include "reports/ui/ListFillers.h"

#include "common/ui/ListViews.h"
#include "common/ui/Pictures.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <limits>

namespace {

// Layout alignment codes: 1 right, 2 centred, any other value left; all centred vertically.
Qt::Alignment alignmentFor(int code) {
    switch (code) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

void addRows(QTreeWidget* list, const QList<ListRow>& rows, bool replace = true) {
    // Painting is held off while the items are built and added in one call.
    list->setUpdatesEnabled(false);
    if (replace)
        list->clear();
    const int columns = list->columnCount();
    QList<Qt::Alignment> alignments;
    for (int c = 0; c < columns; ++c)
        alignments.append(Qt::Alignment(list->headerItem()->textAlignment(c)));
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    for (const ListRow& row : rows) {
        auto* item = new QTreeWidgetItem;
        item->setText(0, QStringLiteral("  ") + row.cells.value(0));
        item->setIcon(0, Pictures::rowIcon(row.image));
        for (int c = 1; c < columns; ++c)
            item->setText(c, row.cells.value(c));
        for (int c = 0; c < columns; ++c)
            item->setTextAlignment(c, alignments[c]);
        items.append(item);
    }
    list->addTopLevelItems(items);
    list->setUpdatesEnabled(true);
}

} // namespace

void ListFillers::applyLayout(QTreeWidget* list, const QList<ListColumn>& columns) {
    list->clear();
    list->setColumnCount(static_cast<int>(columns.size()));
    QTreeWidgetItem* header = list->headerItem();
    for (int c = 0; c < columns.size(); ++c) {
        header->setText(c, columns[c].caption);
        header->setTextAlignment(c, alignmentFor(columns[c].align));
        // A negative headerImage means no icon.
        header->setIcon(c, columns[c].headerImage >= 0 ? Pictures::rowIcon(columns[c].headerImage) : QIcon());
        list->setColumnWidth(c, columns[c].width);
    }
}

void ListFillers::fillPage(QTreeWidget* list, const QList<ListRow>& rows) {
    addRows(list, rows);
}

void ListFillers::appendRows(QTreeWidget* list, const QList<ListRow>& rows) {
    addRows(list, rows, false);
}

void ListFillers::fillWholeList(QTreeWidget* list, const QList<QStringList>& rows) {
    QList<ListRow> pictured;
    pictured.reserve(rows.size());
    for (const QStringList& cells : rows)
        pictured.append({cells, 0});
    addRows(list, pictured);
}

void ListFillers::fillRanking(QTreeWidget* ranking, const QList<RankingRow>& rows) {
    ranking->clear();
    // Rows past the tenth are dropped; rank numbers start at 1.
    const int shown = std::min<int>(10, static_cast<int>(rows.size()));
    for (int i = 0; i < shown; ++i)
        new QTreeWidgetItem(ranking, {rows[i].label, QString::number(i + 1), rows[i].name});
}

int ListFillers::rowsPerPage(const QTreeWidget* list) {
    // The rows' own area, not the list's height: the header and a horizontal
    // scroll bar would hide the last rows of a page, and paging never shows them.
    return ListViews::visibleRows(list);
}

void ListFillers::setUpPager(QScrollBar* pager, qint64 count, int rowsPerPage) {
    // The blocker keeps the range and setValue changes from emitting valueChanged, so no page is
    // read here.
    const QSignalBlocker quiet(pager);
    pager->setMinimum(1);
    // The value is a record number. A count of 0 still gives the range 1..1, and counts beyond int
    // are cut to its maximum. With 25 records and 10 rows a page: range 1..25, page step 10,
    // shown.
    pager->setMaximum(static_cast<int>(std::clamp<qint64>(count, 1, std::numeric_limits<int>::max())));
    pager->setPageStep(std::max(1, rowsPerPage));
    pager->setSingleStep(1);
    pager->setValue(1);
    pager->setVisible(count > rowsPerPage);
}
