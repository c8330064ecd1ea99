#pragma once

// Driving real windows from tests: finding controls by name and typing text.

#include <QTest>
#include <QWidget>

namespace WindowDriving {

// keyClicks sends Latin-1 only; Chinese arrives as key events carrying the
// text, as from an input method.
inline void typeText(QWidget* w, const QString& text) {
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The control of that name; a missing control ends the test program at once.
template <typename T = QWidget>
T* child(QWidget* w, const char* name) {
    T* c = w->findChild<T*>(QString::fromUtf8(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

} // namespace WindowDriving
