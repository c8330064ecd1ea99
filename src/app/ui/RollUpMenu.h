#pragma once

#include <QToolBox>

// 卷帘式菜单1: stacked groups, one open at a time; groups 0 and 1 hold
// command items with 32-pixel pictures, group 2 the side panel.
class RollUpMenu : public QToolBox {
    Q_OBJECT
public:
    explicit RollUpMenu(QWidget* parent = nullptr);

    // Adds the third group "统计信息" holding the panel.
    void addPanelGroup(QWidget* panel);
    // The item button of (group, item), or nullptr.
    class QToolButton* itemButton(int group, int item) const;

signals:
    void itemChosen(int group, int item);
};
