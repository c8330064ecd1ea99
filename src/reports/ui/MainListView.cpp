#include "reports/ui/MainListView.h"

#include "common/ui/ListViews.h"
#include "reports/ui/ListFillers.h"

#include <QHeaderView>
#include <QScrollBar>

MainListView::MainListView(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("超级列表框1"));
    ListViews::makeReportList(this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // 纵向滚动条1 pages the list
    setHeaderHidden(false);
    // Every column keeps its layout width; on a wide window the space right of
    // the last one stays empty instead of pushing its text far from the row.
    header()->setStretchLastSection(false);
    setColumnCount(0);

    m_pager = new QScrollBar(Qt::Vertical, parent);
    m_pager->setObjectName(QStringLiteral("纵向滚动条1"));
    m_pager->hide();
}

int MainListView::rowsPerPage() const {
    return ListFillers::rowsPerPage(this);
}

QStringList MainListView::columnCaptions() const {
    QStringList captions;
    const QTreeWidgetItem* header = headerItem();
    for (int c = 0; c < columnCount(); ++c)
        captions.append(header->text(c));
    return captions;
}

void MainListView::clearShown() {
    clear();
    m_pager->hide();
}
