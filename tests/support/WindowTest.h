#pragma once

#include "TestShop.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

// The base of every test program that drives windows. Message boxes and file
// dialogs are scripted for the whole program; each test function starts with
// no answers queued and nothing recorded, gets a shop folder of its own with
// the delivered database on first use, and leaves no window behind.
class WindowTest : public QObject {
    Q_OBJECT

protected:
    // The operator the shop's context carries (the windows show it).
    explicit WindowTest(const QString& operatorName = QString());

    TestShop& shop();

    // A window the code under test opened: waits until it is the active one
    // and deletes it after the test function, if it is still there.
    template <typename W> W* opened(W* window) {
        keep(window);
        return window;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

private:
    void keep(QWidget* window);

    QString m_operatorName;
    std::unique_ptr<TestShop> m_shop;
    QList<QPointer<QWidget>> m_windows;
};
