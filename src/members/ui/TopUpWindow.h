#pragma once

#include "members/MemberAccounts.h"

#include <QWidget>

class AppContext;
class QLineEdit;
class QPushButton;

// 会员充值: books one top-up or refund of a member's account, then closes.
// Not modal: the member window stays usable beside it.
class TopUpWindow : public QWidget {
    Q_OBJECT

public:
    // The window deletes itself when closed; it is owned by parent meanwhile.
    static TopUpWindow* open(AppContext& ctx, QWidget* parent, const QString& memberNumber, AccountDirection direction);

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
    QLineEdit* m_amount = nullptr;
    QPushButton* m_book = nullptr;
};
