#pragma once

#include <QString>

class QStatusBar;
class QWidget;

// The status bar at the foot of the counter windows: a fixed-width panel
// "操作员：<name>" first; the caller adds the window's own panels after it.
namespace OperatorStatusBar {

// Places the bar across the bottom 22 pixels of a window of the given client size.
QStatusBar* create(QWidget* window, int clientWidth, int clientHeight, const QString& operatorName);

} // namespace OperatorStatusBar
