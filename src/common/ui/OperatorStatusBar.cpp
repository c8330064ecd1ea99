/*
 * Creates a status bar placed by hand across the bottom 22 pixels of the window, outside any
 * layout, holding a 130-pixel operator panel first; the size grip is off.
 */
#include "common/ui/OperatorStatusBar.h"

#include <QLabel>
#include <QStatusBar>

namespace OperatorStatusBar {

QStatusBar* create(QWidget* window, int clientWidth, int clientHeight, const QString& operatorName) {
    constexpr int kHeight = 22;
    auto* bar = new QStatusBar(window);
    bar->setObjectName(QStringLiteral("状态条1"));
    bar->setSizeGripEnabled(false);
    // A 640×480 client area puts the bar at y 458, 640 pixels wide.
    bar->setGeometry(0, clientHeight - kHeight, clientWidth, kHeight);
    auto* operatorPanel = new QLabel(QStringLiteral("操作员：") + operatorName, bar);
    operatorPanel->setObjectName(QStringLiteral("操作员面板"));
    operatorPanel->setFixedWidth(130);
    bar->addWidget(operatorPanel);
    return bar;
}

} // namespace OperatorStatusBar
