#pragma once

#include <QHash>
#include <QList>
#include <QObject>

class QTreeView;

// The column widths of a report list the clerk works with. Columns whose
// texts must show whole (dates, book numbers) grow to their longest text; a
// width the clerk sets by hand (dragging or double-clicking a header's edge)
// stays for the session: filling the list again or bringing its layout back
// does not undo it.
class ColumnWidths : public QObject {
    Q_OBJECT
public:
    // Lives as long as the list.
    explicit ColumnWidths(QTreeView* list);
    // The one a list was given, if any.
    static ColumnWidths* of(const QTreeView* list);

    void setWholeTextColumns(QList<int> columns) { m_wholeText = std::move(columns); }
    // The list now shows layout `layout` (the main list has one per kind) at
    // its designed widths: the columns sized by hand in it get those widths back.
    void useLayout(int layout);
    // Widens each whole-text column not sized by hand to its longest text
    // (and caption) from row `fromRow` on; never narrows one, so rows added
    // to those already fitted need only be measured themselves.
    void fitTexts(int fromRow = 0);
    bool sizedByHand(int column) const;
    // The width a column needs to show the texts of rows fromRow.. whole.
    int textWidth(int column, int fromRow = 0) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeView* m_list;
    QList<int> m_wholeText;
    int m_layout = 0;
    QHash<int, QHash<int, int>> m_byHand; // layout -> column -> width
    bool m_mouseDown = false;             // on the header: a resize now is the clerk's
};
