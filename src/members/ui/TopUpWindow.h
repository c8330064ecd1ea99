#pragma once

#include "members/MemberAccounts.h"

#include <QWidget>

#include <memory>

class AppContext;

namespace Ui {
class TopUpWindow;
}

// 会员充值: books one top-up or refund of a member's account, then closes.
// Not modal: the member window stays usable beside it.
class TopUpWindow : public QWidget {
    Q_OBJECT

public:
    // The window deletes itself when closed; it is owned by parent meanwhile.
    // While one is open for the member, that one is raised and returned.
    static TopUpWindow* open(AppContext& ctx, QWidget* parent, const QString& memberNumber, AccountDirection direction);
    ~TopUpWindow() override;

    QString memberNumber() const { return m_number; }
    AccountDirection direction() const { return m_direction; }

signals:
    // Closed, booked or not: the member window reads the balance again.
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    TopUpWindow(AppContext& ctx, QWidget* parent, const QString& memberNumber, AccountDirection direction);
    void book();

    AppContext& m_ctx;
    QString m_number;
    AccountDirection m_direction;
    std::unique_ptr<Ui::TopUpWindow> m_ui;
};
