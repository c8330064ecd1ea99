/*
 * Gives tree widgets a flat report look. A delegate fixes every row at kRowHeight and cuts long
 * cell texts through shownText, and the height helpers work out from the header and the scroll-bar
 * policies how many whole rows fit. setBackgroundPicture puts a picture into the palette's Base
 * brush behind the rows.
 */
#include "common/ui/ListViews.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

namespace {

class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The height is forced whatever the font or icon, so the count from visibleRows matches
        // the rows as painted.
        size.setHeight(ListViews::kRowHeight);
        return size;
    }
    // Painting and size hints both take the text from here.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        return ListViews::shownText(QStyledItemDelegate::displayText(value, locale));
    }
};

} // namespace

QString ListViews::shownText(const QString& text) {
    // With the limit 1000, a 1500-character text becomes its first 999 characters plus "…", 1000
    // in all; when the 999th is a high surrogate only 998 are kept.
    if (text.size() <= kMaxCellLength)
        return text;
    // Never between the halves of a character outside the basic plane.
    qsizetype cut = kMaxCellLength - 1;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

void ListViews::makeReportList(QTreeWidget* list) {
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    list->setUniformRowHeights(true);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->setItemDelegate(new FixedRowDelegate(list));
    list->setIconSize(QSize(16, 16));
}

int ListViews::rowsAreaHeight(const QTreeView* list) {
    int height = list->contentsRect().height();
    const QHeaderView* header = list->header();
    if (!list->isHeaderHidden()) {
        // As the tree view sizes its header.
        height -= std::min(std::max(header->minimumHeight(), header->sizeHint().height()), header->maximumHeight());
    }
    int width = list->contentsRect().width();
    // Only an always-on vertical bar is taken off the width; an as-needed one is not counted.
    if (list->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn)
        width -= list->verticalScrollBar()->sizeHint().width();
    const Qt::ScrollBarPolicy policy = list->horizontalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOn || (policy == Qt::ScrollBarAsNeeded && header->length() > width)) {
        height -= list->horizontalScrollBar()->sizeHint().height();
        // Styles that frame only the contents also leave a gap between the bar and the view.
        if (list->style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, list))
            height -= list->style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, list);
    }
    // Never negative, even for a list too small to hold its header.
    return std::max(0, height);
}

int ListViews::visibleRows(const QTreeView* list) {
    // A 300 px content area with a 20 px header and a 17 px horizontal bar leaves 263 px, which is
    // 14 whole rows of 18.
    return rowsAreaHeight(list) / kRowHeight;
}

void ListViews::setBackgroundPicture(QAbstractItemView* list, const QString& path, bool tile) {
    QWidget* viewport = list->viewport();
    QPalette palette = list->palette();
    // A null pixmap (empty path, missing or unreadable file) brings back the style's standard Base
    // brush.
    const QPixmap picture = !path.isEmpty() && QFileInfo(path).isFile() ? QPixmap(path) : QPixmap();
    if (picture.isNull()) {
        palette.setBrush(QPalette::Base, list->style()->standardPalette().brush(QPalette::Base));
    } else if (tile) {
        palette.setBrush(QPalette::Base, QBrush(picture));
    } else {
        // Stretched once to the viewport's size at this moment; the brush is not rescaled when the
        // list is resized later.
        palette.setBrush(QPalette::Base, QBrush(picture.scaled(viewport->size())));
    }
    list->setPalette(palette);
    // The viewport fills itself from the Base brush, so the picture shows behind the rows.
    viewport->setAutoFillBackground(true);
}
