/*
 * Base fixture for window tests: scripted messages and dialogs are switched on once per program,
 * their queues cleared before each test function, and the opened windows and the shop torn down
 * after each.
 */
#include "WindowTest.h"

#include "common/ui/FileDialogs.h"
#include "common/ui/Messages.h"
#include "common/ui/PrintDialogs.h"

#include <QTest>

WindowTest::WindowTest(const QString& operatorName) : m_operatorName(operatorName) {}

TestShop& WindowTest::shop() {
    // The shop is made on first use, so a test that never asks for one builds no database.
    if (!m_shop) {
        m_shop = std::make_unique<TestShop>();
        if (!m_operatorName.isEmpty())
            m_shop->ctx().setOperatorName(m_operatorName);
    }
    return *m_shop;
}

void WindowTest::keep(QWidget* window) {
    if (!window)
        return;
    m_windows.append(window);
    if (!QTest::qWaitForWindowActive(window))
        qWarning("%s not active", qPrintable(window->objectName()));
}

void WindowTest::initTestCase() {
    Messages::setScripted(true);
    FileDialogs::setScripted(true);
    PrintDialogs::setScripted(true);
}

void WindowTest::init() {
    Messages::clear();
    FileDialogs::clear();
    PrintDialogs::clear();
}

void WindowTest::cleanup() {
    // The windows first: some write to the shop's settings as they go.
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        delete window.data();
    m_windows.clear();
    m_shop.reset();
}
