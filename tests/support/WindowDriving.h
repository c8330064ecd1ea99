#pragma once

// Driving real windows from tests: finding controls by name and typing text.

#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

namespace WindowDriving {

// keyClicks sends Latin-1 only; Chinese arrives as key events carrying the
// text, as from an input method.
inline void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The control of that name; a missing control ends the test program at once.
template <typename T = QWidget> T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Puts the focus into the box and types text over whatever it held.
inline void replaceText(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    typeText(e, text);
}

// Clicks the button of that name.
inline void click(QWidget* w, const char* name) {
    QTest::mouseClick(child<QPushButton>(w, name), Qt::LeftButton);
}

// Where the style draws the check box of a row, in the list's viewport.
inline QPoint checkBoxCenter(QTreeWidget* list, int row) {
    QStyleOptionViewItem opt;
    opt.initFrom(list->viewport());
    opt.rect = list->visualItemRect(list->topLevelItem(row));
    opt.rect.setWidth(list->columnWidth(0));
    opt.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    opt.decorationSize = list->iconSize();
    return list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, list).center();
}

// A double-click on a row, after the press that picks it, as a mouse does it.
inline void doubleClickRow(QTreeWidget* list, int row) {
    const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

} // namespace WindowDriving
