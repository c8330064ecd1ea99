#pragma once

#include <QString>

class QAbstractItemView;
class QTreeView;
class QTreeWidget;

// Report-style lists: rows of text under column headers, 18 pixels a row.
namespace ListViews {

inline constexpr int kRowHeight = 18;
// The most characters a cell shows; a longer text is cut and ends in "…". No
// column is that wide, and laying out a text of millions of characters in every
// paint takes the window down.
inline constexpr int kMaxCellLength = 1000;

// A cell's text as the list shows it.
QString shownText(const QString& text);

// No tree decoration, whole-row selection, fixed row height, cells cut to
// kMaxCellLength (the items keep the whole text).
void makeReportList(QTreeWidget* list);
// The height the rows have: inside the frame, below the header and above the
// horizontal scroll bar when the columns are wider than the list. Worked out
// from the columns as they are now; the list itself moves its rows' area only
// later, from the event loop.
int rowsAreaHeight(const QTreeView* list);
// The rows of kRowHeight that show whole in that area.
int visibleRows(const QTreeView* list);
// A picture file behind the rows, tiled or stretched; an empty path or a
// missing file removes it. Rows draw no background of their own over it.
void setBackgroundPicture(QAbstractItemView* list, const QString& path, bool tile);

} // namespace ListViews
