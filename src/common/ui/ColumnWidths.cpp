#include "common/ui/ColumnWidths.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QHeaderView>
#include <QStyleOptionViewItem>
#include <QTreeView>

#include <algorithm>

ColumnWidths::ColumnWidths(QTreeView* list) : QObject(list), m_list(list) {
    QHeaderView* header = list->header();
    // The header resizes sections for its own reasons too (columns added, a
    // layout applied): only a resize while the mouse is down on it is the clerk's.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        if (m_mouseDown)
            m_byHand[m_layout][column] = size;
    });
}

ColumnWidths* ColumnWidths::of(const QTreeView* list) {
    return list->findChild<ColumnWidths*>(QString(), Qt::FindDirectChildrenOnly);
}

bool ColumnWidths::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_mouseDown = true;
        break;
    case QEvent::MouseButtonRelease:
        m_mouseDown = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ColumnWidths::useLayout(int layout) {
    m_layout = layout;
    const QHash<int, int> widths = m_byHand.value(layout);
    for (auto it = widths.cbegin(); it != widths.cend(); ++it) {
        if (it.key() < m_list->header()->count())
            m_list->setColumnWidth(it.key(), it.value());
    }
}

bool ColumnWidths::sizedByHand(int column) const {
    return m_byHand.value(m_layout).contains(column);
}

int ColumnWidths::textWidth(int column, int fromRow) const {
    const QAbstractItemModel* model = m_list->model();
    int width = m_list->header()->sectionSizeHint(column);
    if (!model)
        return width;
    // Every row, not only those in view: the view's own hint reads only what
    // is on screen, and a longer text further down would still be cut.
    QStyleOptionViewItem option;
    option.initFrom(m_list);
    option.font = m_list->font();
    option.fontMetrics = m_list->fontMetrics();
    option.decorationSize = m_list->iconSize();
    option.widget = m_list;
    for (int row = std::max(0, fromRow); row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        if (const QAbstractItemDelegate* delegate = m_list->itemDelegateForIndex(index))
            width = std::max(width, delegate->sizeHint(option, index).width());
    }
    return width;
}

void ColumnWidths::fitTexts(int fromRow) {
    for (int column : std::as_const(m_wholeText)) {
        if (column >= m_list->header()->count() || sizedByHand(column))
            continue;
        const int needed = textWidth(column, fromRow);
        if (needed > m_list->columnWidth(column))
            m_list->setColumnWidth(column, needed);
    }
}
