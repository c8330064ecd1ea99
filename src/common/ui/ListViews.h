#pragma once

#include <QString>

class QAbstractItemView;
class QTreeWidget;

// Report-style lists: rows of text under column headers, 18 pixels a row.
namespace ListViews {

inline constexpr int kRowHeight = 18;

// No tree decoration, whole-row selection, fixed row height.
void makeReportList(QTreeWidget* list);
// A picture file behind the rows, tiled or stretched; an empty path or a
// missing file removes it. Rows draw no background of their own over it.
void setBackgroundPicture(QAbstractItemView* list, const QString& path, bool tile);

} // namespace ListViews
