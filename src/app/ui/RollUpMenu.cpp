/*
 * Builds the roll-up menu as a QToolBox. Two pages of command buttons are made from MainCommands'
 * captions and pictures, and addPanelGroup appends the side panel afterwards as the third page.
 * Each button emits itemChosen with its group and item. Its object name encodes the same pair, so
 * itemButton can find it again.
 */
#include "app/ui/RollUpMenu.h"

#include "app/MainCommands.h"
#include "common/ui/Pictures.h"

#include <QToolButton>
#include <QVBoxLayout>

RollUpMenu::RollUpMenu(QWidget* parent) : QToolBox(parent) {
    setObjectName(QStringLiteral("卷帘式菜单1"));
    setFrameShape(QFrame::StyledPanel);
    // Only groups 0 and 1 are built here; group 2 is whatever addPanelGroup is given.
    for (int group = 0; group < 2; ++group) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("卷帘组%1").arg(group));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(2, 4, 2, 4);
        layout->setSpacing(2);
        for (int item = 0; item < MainCommands::rollupItemCount(group); ++item) {
            auto* button = new QToolButton(page);
            // For example group 1, item 3 becomes 卷帘项1_3, the same name itemButton builds for its
            // lookup.
            button->setObjectName(QStringLiteral("卷帘项%1_%2").arg(group).arg(item));
            button->setText(MainCommands::rollupItemCaption(group, item));
            button->setIcon(Pictures::rollupIcon(MainCommands::rollupItemImage(group, item)));
            button->setIconSize(QSize(32, 32));
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            button->setAutoRaise(true);
            // Items give up their padding before the page would need a scroll
            // bar: five of them fit the main window at its design size.
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // Picture height plus one text line plus 2: with a 17-pixel line that is 32 + 17 + 2 =
            // 51 pixels.
            button->setMinimumHeight(button->iconSize().height() + button->fontMetrics().height() + 2);
            connect(button, &QToolButton::clicked, this, [this, group, item] { emit itemChosen(group, item); });
            layout->addWidget(button);
        }
        // Keeps the buttons packed at the top when the page is taller than they need.
        layout->addStretch(1);
        addItem(page, MainCommands::rollupGroupCaption(group));
    }
}

void RollUpMenu::addPanelGroup(QWidget* panel) {
    // addItem appends, so this page is third only when called after the constructor.
    addItem(panel, MainCommands::rollupGroupCaption(2));
}

QToolButton* RollUpMenu::itemButton(int group, int item) const {
    // findChild searches all descendants; a pair that was never built, including any in group 2,
    // gives nullptr.
    return findChild<QToolButton*>(QStringLiteral("卷帘项%1_%2").arg(group).arg(item));
}
