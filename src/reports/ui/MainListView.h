#pragma once

#include <QTreeWidget>

class QScrollBar;

// 超级列表框1, the main window's big list: one page of the book, member or
// rental list at a time. It does not scroll itself; its pager 纵向滚动条1
// stands beside it in the same parent and moves over the records, a page a
// step. The main window places both; MainListController fills them.
class MainListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit MainListView(QWidget* parent);

    QScrollBar* pager() const { return m_pager; } // 纵向滚动条1
    // Rows of 18 pixels that show whole below the header with the columns as they are now.
    int rowsPerPage() const;
    // The columns' captions, in order.
    QStringList columnCaptions() const;
    // Nothing read from a database stays: no rows, no pager.
    void clearShown();

private:
    QScrollBar* m_pager = nullptr;
};
